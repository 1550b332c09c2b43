#pragma once
// The commands that enter a speed warning (a span, a station object, a
// train), write a comment on the train graph and open a warning to view,
// change or cancel it; the confirmations; the train rights of this
// workstation. Each prepares the record, runs its dialog and, on OK,
// enters or changes the warning on the game's command road (after the
// dialog has closed, on the GUI thread, which holds the model lock). GUI
// thread only.
#include <cstdint>

#include "Dspr/WarningRecord.h"

namespace wl {
class TWindow;
}
class CommandRoad;
class HemThread;

// The commands go on `road` (a station window's own), or on the game's
// road when none is given.

// Results of the entries besides WarningLastError's codes.
inline constexpr int kWarnEntryCancelled = 0;
inline constexpr int kWarnEntryNoPosition = 2;
inline constexpr int kWarnEntryNoObject = 6;
inline constexpr int kWarnEntryWrongKind = 7;

// A warning on the span of a block section (or of the two stations).
int EnterSpanWarning(wl::TWindow* owner, uint32_t object, int32_t esrA, int32_t esrB, CommandRoad* road = nullptr);
// A warning on the span of the record the caller prepared (its two
// stations, its place and start): the span dialog shows the record's
// place, and unless it is cancelled the warning is entered. 6 when a
// station is not in the station table.
int EnterSpanWarningWith(wl::TWindow* owner, WarningRecord& record, CommandRoad* road = nullptr);
// A warning at a station object (track, signal, switch, station).
int EnterStationWarning(wl::TWindow* owner, uint32_t object, CommandRoad* road = nullptr);
// A warning at the track of a way and park of the record's station (the
// first track element of that way in name order): the record takes the
// element and its name, and the station dialog enters it. 6 when the
// station or the track is not found.
int EnterStationWarningForWay(wl::TWindow* owner, WarningRecord& record, int32_t way, int32_t park,
                              CommandRoad* road = nullptr);
// A speed limit for the train of a rolling unit.
int EnterTrainWarning(wl::TWindow* owner, uint32_t unit, CommandRoad* road = nullptr);
// The comment on the train graph of a span or station (or a mark given by
// `existing`); the object passed in.
uint32_t CommentOnGraph(wl::TWindow* owner, uint32_t object, int32_t esrA, int32_t esrB,
                        const WarningRecord* existing, int32_t service, CommandRoad* road = nullptr);
// Views a warning in force; its changes and cancellation go on the road.
void OpenWarningWindow(wl::TWindow* owner, WarningRecord& record, CommandRoad* road = nullptr);

// The Yes/No questions (IDYES 6, IDNO 7).
int ConfirmCancelWarning(wl::TWindow* owner);
int ConfirmDeleteWarning(wl::TWindow* owner, bool window);

// The active warning of `type` on a station object (the record cleared
// first).
bool WarningRecordForObject(uint32_t object, uint8_t type, WarningRecord& record);
// The warning of `type` of the unit's train (the record cleared first).
bool WarningRecordQuery(uint32_t unit, int32_t number, uint8_t type, WarningRecord& record);
bool TrainWarningOfUnit(uint32_t unit, WarningRecord& record);

// Whether this workstation may operate the unit (remote procedure 65).
bool WorkstationMayOperatePe(uint32_t unit);
// It may, and the unit's train has no speed warning yet.
bool TrainMayGetWarning(uint32_t unit);
// Procedure 65 as this workstation answers it for a named workstation:
// false on a pupil's workstation, for 0 and for an address that is no
// rolling unit's record; true against field equipment; otherwise the
// unit's own access test. The name is taken up to its field's width.
bool rpccheckPeAccess(uint32_t unit, const char* workstation);
// The section a number board stands for; any other object itself.
uint32_t BoardOwnerObject(uint32_t object);

// Installs the train rights beneath WarningWithinRights (the start-up).
void InstallWarningEntry();

// The warning on the game's command road: entered (mode 0), changed or
// cancelled (mode 3); whether the road took it. The record receives what
// the table holds; a refusal of the road itself releases a comment block
// the record got from a dialog (`ownBlock`, 0 none).
bool RoadEnterWarning(WarningRecord& record, CommandRoad* road = nullptr);
bool RoadChangeWarning(WarningRecord& record, uint32_t ownBlock, CommandRoad* road = nullptr);
bool RoadCancelWarning(WarningRecord& record, CommandRoad* road = nullptr);

// The warnings a train-graph thread stands for (a unit's train warnings, a
// mark's own record), on the road like every other change. Its passage
// records 1 and 2 (ThreadPassRecord) each changed in mode 3 where the
// graph gives one; how many the road took.
int ReapplyThreadWarnings(const HemThread& thread, CommandRoad* road = nullptr);
// Its first passage record cancelled on the road (ended now and applied in
// mode 3); false when the graph gives none or the road refuses it. A thread
// with fewer events than a graph thread of its kind has (2 for a context
// mark, 3 for any other) is refused with an error-log line, nothing changed.
bool CancelThreadWarning(const HemThread& thread, CommandRoad* road = nullptr);
