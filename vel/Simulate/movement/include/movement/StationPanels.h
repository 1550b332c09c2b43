#pragma once
// The per-station refresh flags of the control-panel extensions: the redraw
// pass builds them before it draws, marks the station of every object it
// redraws, and afterwards has the station windows whose route objects
// changed refresh the extension they show.
#include <cstdint>
#include <vector>

#include "recstore/schema.h"

// Bits of a station's flag word.
inline constexpr int32_t kPanelObjectChanged = 1;
inline constexpr int32_t kPanelRouteChanged = 2;
inline constexpr int32_t kPanelHasExtension = 4;

struct StationPanelFlag {
  int32_t index = 0;  // the station's place in the station table, from 0
  int32_t flags = 0;
};

// The game's flags, in station order; empty until built.
std::vector<StationPanelFlag>& StationPanelFlags();
// Once per game, when the extension table holds entries and there are
// stations: word 1 for every station, 5 in a simulating mode (local, pupil,
// server) for a station that has an extension for its number and roles.
void BuildStationPanelFlags();
// In a simulating mode, for an object bound to a record: its station (by
// the station suffix of its name) changed, and its route objects changed
// when the object belongs to a route or is a route's control ("route_can",
// "___СУ_", "___ОСУ_", "РУ_", in any case).
void MarkStationPanelFlags(recstore::DbAddr object);
// Each station with an open window, an extension and changed route objects
// has the window refresh its extension; the station's change bits are then
// cleared.
void RefreshStationPanels();
