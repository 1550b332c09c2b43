#pragma once
// The simulated units kept in step with a physical layout: where a track
// section is bound to a layout element, a unit's head enters it (or passes
// one of its sensor boundaries) only when the layout reports the piece
// beyond occupied, and its tail leaves a piece only when the layout reports
// it free. Meanwhile the unit is frozen; a confirmation that does not come
// within 40 real seconds is given up with an error line and the unit stops.
// The CPe members are declared in movement/CPe.h.
#include <string>
#include <vector>

#include "movement/Places.h"

// Registers, with every head or tail step, boundary event and freeze
// scheduled, the wait markers of the places the unit's ends await on the
// layout (the movement-event queue's types 24 and 26). Once at start-up.
void InstallWaitMarkers();

// A section bound to a layout element (never with no layout hardware).
bool IsLayoutBoundSection(recstore::DbAddr section);
// The layout's pieces from a unit's end (on `section`, seen from `from`, at
// `distance` from the joint it heads for) up to and with `stop`, over at
// most two sections, joined with ", ".
std::string PlacesText(recstore::DbAddr from, recstore::DbAddr section, int32_t distance, const TrackPlace& stop);

// The units that matter for the layout, in record order: those with a head
// or tail section bound to it, and those taken off the track.
std::vector<recstore::DbAddr> LayoutRelevantUnits();
// The game's loose locomotives and wagons (records of no unit), in the
// order they came in: taken off the model, they wait to be set into a
// train again.
struct LooseStock {
  std::vector<recstore::DbAddr> locomotives, wagons;
};
LooseStock& RollingStockLists();
bool RollingStockListsNotEmpty();
// Takes the unit off the model: its locomotives and wagons go to the
// rolling-stock lists (their records stay in the store) and the unit is
// removed. With `dryRun` nothing changes. Whether the unit was (would be)
// taken off: false for an address that is no unit.
bool TakeUnitOffModel(recstore::DbAddr unit, bool dryRun = false);
std::vector<recstore::DbAddr> LooseLocomotives();

// The distances of a unit's ends over an occupied span (metres from the
// entry side: first piece a0..a4 on the head section, `gap` metres between
// the pieces, last piece b0..b4 on the tail section); only the ends whose
// distance is below 0 are set.
void ApplyOccupiedSpan(int32_t& head, int32_t& tail, int32_t length, int32_t a0, int32_t a4, int32_t gap, int32_t b0,
                       int32_t b4);
