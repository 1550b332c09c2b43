#pragma once
// Pockets: two observed sections that are neighbours in the adjacency while
// the track between them is not modelled (typically the last approach of
// one station and the first of the next, a span between). A unit that
// leaves an approach into a pocket is taken off the track and kept pending
// until the section at the far end becomes occupied; the pocket's
// description ([ИВЦ] "<station>-<station>" = "x,shortest,longest") bounds
// how long the transit takes.
#include <cstdint>
#include <string>

#include "Spy/SpyBase.h"
#include "Spy/SpyOccupied.h"
#include "recstore/schema.h"

// The settings key of the pocket between two sections: their station
// numbers, `first`'s first; for two sections of one station the station
// numbers at the ends of `first`'s span.
std::string SpyPocketKey(recstore::DbAddr first, recstore::DbAddr second);
// The shortest and longest transit of the pending unit's pocket (entry
// section first), 0 when absent: 1 when described. An undescribed pocket
// is logged once per key.
int SpyPocketDescription(const SpyPendingPlacement& pending, int32_t& shortest, int32_t& longest);

// The unit on the approach `section`, which it alone held, left it away
// from `neighbour` into the pocket: 0, or 2 when the unit was frozen on
// the section instead.
int SpyLeaveIntoPocket(const SpyNeighbourView& neighbour, recstore::DbAddr section, recstore::DbAddr unit);
// The first pending unit expected at the approach `section`: its index
// and entry, -1 when none.
int SpyPendingIndexFor(recstore::DbAddr section, SpyPendingPlacement& pending);
// Whether the pending unit may arrive now (1). A unit past the longest
// transit is forgotten and the next one pending between the same sections
// is examined instead: `pending` and `index` then name that one.
int SpyPocketTransit(SpyPendingPlacement& pending, int& index);
// The pending unit at `index` arrives on `section` from the pocket,
// heading for `neighbour`.
void SpyPocketArrive(int index, recstore::DbAddr section, recstore::DbAddr neighbour);
// A unit that entered the pocket from `section` less than 90 s ago comes
// back onto it: 0; otherwise 9.
int SpyPocketReturn(recstore::DbAddr section);
// A unit standing alone on `from` with nothing ahead jumps a short gap
// onto `section`, heading for `ahead`: 0; 10 to wait for a queued change
// that frees `from`; 9 otherwise.
int SpyPocketJump(recstore::DbAddr from, recstore::DbAddr section, recstore::DbAddr ahead);
// The unit's pending entry is dropped and its number leaves the exit
// section's board (the unit is forgotten or taken off the list).
void SpyDropPending(recstore::DbAddr unit);
