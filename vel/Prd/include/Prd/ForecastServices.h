#pragma once
// The forecast's small services: the district's station list, the
// lateness of a train, the cut of a thread's predicted part, the reason and
// moment texts and the path tests that the run, the graph and its window
// share (vel/Prd/README.md, "Forecast services").
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;

// The marker event's station: it separates a forecast train's fact part
// from its predicted part.
constexpr int32_t kForecastMarkerStation = 999999;
// Minutes of lateness when none can be told (one more than a day's).
constexpr int32_t kLatenessUnknown = 1441;
// The forecast looks this far past its start (the start itself lies
// [прогноз] "НачалоПрогнозирования" before now).
constexpr int32_t kForecastLead = 1800;

struct ForecastStationEntry {
  std::string name;  // 1251 text
  int32_t station = 0;
};

// The district's stations in the order of the graph's station rows, each
// once. Built on the GUI thread; a build asked for while a forecast runs
// waits until the run's results are applied (the run reads the list).
// The shell's ForecastInputsReset and ForecastInputsFree (Dspr/ForecastShell.h)
// come here.
void ForecastStationListReset();
void ForecastStationListReset(const THemGlobal& g);
void ForecastStationListFree();
// A copy of the list as it stands.
std::vector<ForecastStationEntry> ForecastStationList();
bool ForecastStationListed(int32_t station);
// Whether a rebuild waits for the run in progress to end.
bool ForecastInputsResetPending();
// The rebuild that waited (none: nothing); called once the run is over.
void ForecastInputsResetIfPending();

// Train kind: 0 freight and other (or no unit), 1 passenger 1..999, 2
// suburban 6001..6999.
int ForecastTrainKind(const HemThread& t);
bool ForecastPassengerPath(const HemThread& t);
// The running time of `part` (3 running plus addition, 4 acceleration, 8
// deceleration) from `from` to `to` for train kind `kind` (0 freight, else
// passenger values), or `fallback` when the norms give none above 0.
int32_t ForecastRunTime(int kind, int part, int32_t from, int32_t to, int32_t fallback = 60);
constexpr int kRunPart = 3, kAccelerationPart = 4, kDecelerationPart = 8;
// Movement kinds the forecast counts as a position: the station events and
// the span kinds 5, 6, 7, 11, 12, 13.
bool ForecastPositionKind(uint32_t kind);
bool ForecastMovementKind(const HemEvent& e);
// The last significant event of the used (or fact) events, scanning back;
// the first event is taken without a test; -1 for an empty part.
int32_t ForecastLastEvent(const HemThread& t, bool factOnly);
// The first event at or after the fact part without the planned flag 0x100.
int32_t ForecastFirstFreeEvent(const HemThread& t);
bool ForecastFirstPredictedPlanned(const HemThread& t);

int ForecastEventReason(const HemEvent& e);
void ForecastSetEventReason(HemEvent& e, int reason);
// The language text of reason 1..7; empty for any other code.
std::string ForecastReasonText(int reason);
// "hh:mm:ss dd.mm.yyyy" of a game moment on the real calendar.
std::string ForecastTimeText(int64_t moment);

// Lateness in minutes at fact event `index`, or 1441.
int32_t ForecastLatenessAt(const HemThread& t, int32_t index);
// Lateness at the thread's last station event; stored in ComingLate unless
// unknown.
int32_t ForecastComingLate(HemThread& t);
// Removes the predicted events from predicted position `k` on (0: all, the
// marker included); nothing when k is at or past their number.
void ForecastTruncatePredicted(HemThread& t, int32_t k);

// Whether the dispatcher may move predicted event `index` of `t` from this
// workstation: always without a peer of the graph exchange; with peers
// only an event at a station this workstation controls (role flag 8),
// whose train's last fact event lies where this workstation may edit.
bool ForecastEventMovable(const HemThread& t, int32_t index);

namespace wl {
class TListBox;
}

// The destination list of the graph window's pop-up menu: the stations
// offered (name and station code), the train it was filled for, the item
// shown selected and the remembered selection the menu offers first. The
// game's; read and written on the GUI thread.
struct ForecastPopupDestinations {
  std::vector<ForecastStationEntry> items;
  uint16_t thId = 0;
  int32_t selected = -1;
  int32_t selection = -1;
};
ForecastPopupDestinations& ForecastPopupDestinationList();

// Fills `list` (or, for none, the pop-up's list) with the stations that
// train `t` (or, for none, any train) may still be forecast to, each with
// its station code as item data, and selects the default: the station
// next on the train's way. Nothing without running-time pairs; an empty
// list for a train of fewer than two events. GUI thread.
void ForecastFillDestinations(const HemThread* t, wl::TListBox* list);
