#pragma once
// Special stations: a special section stands for a station's inner tracks
// and lists the ways that lead to it. A unit that comes in from a way stops
// on the special section; one that leaves takes a way by its direction,
// and one that cannot leave is deleted after a while. Reception-departure
// sections report their arrivals and departures shifted by a number of
// seconds. Both come from the settings section "спец_станция".
#include <cstdint>
#include <string>

#include "Spy/SpyBase.h"
#include "recstore/engine.h"

// One item of the settings: "name:N", optionally "(M)" or "-word" after
// it. False when the item has no colon or no station number.
struct SpyStationItem {
  std::string name;  // without the station suffix byte
  int32_t station = 0;
  int32_t extra = 0;  // M, 0 when absent
  std::string word;   // after '-', "" when absent
};
bool SpyParseStationItem(const std::string& item, SpyStationItem& out);

// Reads both configurations into the game's table (the observers' settings
// call it). An item naming an object that does not exist is logged and
// skipped.
void SpyReadSpecialStations();
// The special station of a section, nullptr when it is none.
SpySpecialStation* SpySpecialOf(recstore::DbAddr section);

// Results: 0 handled, 1 not handled here, 2 and 4 to 6 handled with a
// status set (2 the section shows free under a unit, 4 a unit confirmed,
// 6 vacated).
int SpySpecialOccupied(recstore::DbAddr section);
int SpySpecialFreed(recstore::DbAddr section);
// A way whose name ends in "#" before its station byte (for freeing, a
// '#' anywhere in the name): units go between it and the special sections
// that list it. Occupied: 1 when not handled here; freed: 0 when handled.
int SpyMarkedWayOccupied(recstore::DbAddr section);
int SpyMarkedWayFreed(recstore::DbAddr section);
// Reports the kind at a reception-departure section: ha_START at the
// section's last occupation minus its shift, any other kind at its last
// freeing plus the shift (the current second when not stamped). False,
// with nothing reported, when the section has no record or no unit is
// given.
bool SpyReportShifted(uint32_t kind, recstore::DbAddr unit, recstore::DbAddr section);
