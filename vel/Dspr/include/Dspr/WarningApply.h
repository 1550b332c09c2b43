#pragma once
// The one door of the warnings table: every entry, change and cancellation
// of a warning goes through ApplyWarning, which validates the record, places
// it on its station, span or train, marks the station objects of its zone
// and reruns the timed pass. The pass itself (WarningsTimedPass) brings the
// zone marks up to date as warnings approach, start and end; the cycle step
// calls it when NextWarningMoment is due. Refusals leave their code in
// WarningLastError (Dspr/WarningRecord.h). GUI thread, or the exchange
// handler of the train graph.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Dspr/WarningRecord.h"

// Modes of an application: 0 a new warning; 1 and 2 a change of the entry
// with the record's Id; 3 that change, or the entry's removal when the
// record is cancelled.
enum WarningMode : uint8_t { kWarningNew = 0, kWarningChange1 = 1, kWarningChange2 = 2, kWarningChangeOrCancel = 3 };

// Enters, changes or removes the warning; the record receives what the
// table now holds (a new Id, a located zone). A refused record's comment
// block is released and its Comment left none.
bool ApplyWarning(WarningRecord& record, uint8_t mode);

// The base names of the objects the table's warning of that Id marks (the
// track sections of a span warning's zone, a station warning's object),
// joined by ","; empty when the table has no such warning or it marks none.
std::string WarningZoneNames(uint16_t id);

// The rolling unit of a train warning takes its new limit at once
// (procedure 81; the value is the passenger speed of a new warning, -1 for
// a change). The movement stands above this library: the start-up installs
// it. Called in a simulating game only.
using TrainWarningUnitUpdate = int32_t (*)(int32_t unit, int32_t value);
void SetTrainWarningUnitUpdate(TrainWarningUnitUpdate update);

// The moment the timed pass is next due; 0x7FFFFFFF nothing pending.
int32_t NextWarningMoment();
void SetNextWarningMoment(int32_t moment);
// Re-marks every restriction still in force at the moment the pass fell due
// (so a late pass still clears one that ended meanwhile) and computes the
// next moment.
void WarningsTimedPass();

// The zone state of a restriction at the game time now, for the upper four
// bits of its objects' OBJ_BROKED: 0x80 within the hour before its start,
// 0x40 in force; with 0x10 a track-work window, 0x20 a speed warning; 0
// cancelled, ended or further ahead.
uint8_t WarningStateByte(const WarningEntry& entry);
// The next moment the entry's state changes, when it comes before `running`.
int32_t NextWarningMomentOf(const WarningEntry& entry, int32_t running);

// The entry's place handlers and the table change they end in.
bool InstallWarning(WarningEntry& entry, uint8_t mode);
bool ApplyStationWarning(WarningEntry& entry, uint8_t mode);
bool ApplyTrainWarning(WarningEntry& entry, uint8_t mode);
bool ApplySpanWarning(WarningEntry& entry, uint8_t mode);

// Marks a station warning's object with the entry's state.
bool MarkStationZone(WarningEntry& entry);
// Marks the track sections of a span warning's zone; with `ends` given only
// the coordinates of the span's ends (at CodeOne, at CodeTwo) are answered.
bool MarkSpanZone(WarningEntry& entry, int32_t* ends = nullptr);
// Writes the state into the upper four bits of OBJ_BROKED of each object
// and of every object sharing its state byte; the lower four stay.
void SetZoneState(const std::vector<uint32_t>& objects, uint8_t state);
void SetObjectWarningState(uint8_t state, uint32_t object);

// The zone's distance from its reference end (high 16 bits) and its length
// (low 16 bits), the zone first clamped into the span; 0 when the span is
// unknown. A half past 16 bits saturates (logged).
uint32_t WarningZoneExtent(WarningEntry& entry);
// The coordinates of station a's and station b's ends of their span on the
// way; each station's axis coordinate when the table has no such span.
void SpanEndCoordinates(int32_t out[2], int32_t a, int32_t b, int32_t way);
int32_t SpanLengthOfEntry(const WarningEntry& entry);
// The positions of station a and station b on their span: the span
// table's ends of their span, else each station's own axis position; (0, 0)
// when either station is not in the station table. The two show in which
// direction positions grow from a to b.
std::pair<int32_t, int32_t> WarningStationPair(int32_t a, int32_t b);

// Puts a span record's stations in the graph's order: when the graph has a
// span row of the two whose first station is the record's second, the two
// are swapped (a graph mark's position is then measured from the new first
// station). True when nothing was swapped.
bool OrientWarningByGraph(WarningRecord& record);
// A graph mark's thread takes the entry's start and position and is
// redrawn; nothing for another entry or without the thread.
void UpdateGraphMarkThread(const WarningEntry& entry);
// The warnings in force that the graph does not show yet (entered while it
// was off, as at the loading before the graph starts) are put on it as the
// appliers put a new warning: marks, row marks and unit links; a warning
// whose mark exists is left alone. Nothing while the graph is off.
void ProjectWarningsOnGraph();

// One trace line per entry of the table: its Id, stations, way, zone,
// speeds, period and the state its zone shows now (the end of an unattended
// run lists them).
void TraceWarningsTable();
