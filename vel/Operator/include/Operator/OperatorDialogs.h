#pragma once
// What the shell calls of the simulation operator windows and train
// dialogs. They come with their own subsystem; until then each says it is
// not available. The Setun desk's monitor lookups are in SetunMonitors.h.
#include <cstdint>
#include <vector>

#include "Operator/SetunMonitors.h"

namespace wl { class TWindow; }
struct StationRecord;

void RunTrnOnOffTimeDlg(wl::TWindow* parent);
void RunListPEstation(wl::TWindow* parent);
void RunNaturListDlg(wl::TWindow* parent, uint32_t unit);
// The sorting park of the station's hump yard, modal; nothing when the
// station has none (procedure 20).
void RunHumpSortingPark(wl::TWindow* parent, int32_t station);
// The same without a parent, for the openers that hold only a station code
// (the navigator's hump entries).
void OpenHumpSortingPark(int32_t station);
// Whether the station's record says it has a hump yard.
bool StationHasHumpYard(int32_t station);
// Modeless train or shunting-unit dialog for a unit's database address;
// the dialog opened, or none.
wl::TWindow* OpenTrnTrainDlg(wl::TWindow* parent, uint32_t unit);
wl::TWindow* OpenTrnManevrDlg(wl::TWindow* parent, uint32_t unit);
// `TCallRepairTrain`, modal: a recovery train called to the unit of that
// database address (and to its head section, else its tail section).
void RunCallRepairTrain(wl::TWindow* parent, uint32_t unit);
// `TTrnRadioDlg`, modeless: the train radio of a station, for the units
// given by their database addresses (none: the station's own).
void RunTrnRadioDlg(wl::TWindow* parent, int32_t stationNumber, const std::vector<uint32_t>& units);
// The approaching trains list of the station's first to fourth neighbour
// (index 0..3 of ApproachNeighbourCodes), modeless, one per station and
// neighbour; none without such a neighbour.
wl::TWindow* OpenApproachTrainListOfNeighbour(const StationRecord* station, int neighbourIndex, wl::TWindow* parent);
// `TTrnScheduleDlg`, modeless: the station's timetable from the normative
// train graph; none for no station.
wl::TWindow* OpenTrnScheduleDlg(wl::TWindow* parent, const StationRecord* station);
// Empties `SimTextTable` (built again in the new language).
void ClearSimTextTable();
// The operator's list windows by their class (rolling units, locomotives,
// consists, loads, station work, ASOUP messages).
void RunOperatorList(wl::TWindow* parent, const char* listClass);
