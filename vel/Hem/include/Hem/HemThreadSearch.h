#pragma once
// Searches over the events of a train-graph thread for the train dialogs
// (a station where the train stands, the end of its stay there, the
// stations where it stood longer than a minute), and the small record
// predicates the graph's code shares.
#include <cstdint>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;

// A station action: bit 0x20 of the event's kind.
inline constexpr uint32_t kHemStationActionBit = 0x20;

// The first run of at least two consecutive station events at `station`:
// `first` its first event, `last` its last. A lone station event there is
// skipped and the search goes on after it. False when there is no run.
bool FindStationRun(const HemThread& thread, int32_t station, int32_t& first, int32_t& last);

// The end of the stay that event `index` begins: within the station run of
// the event's station, the last event of a stretch that starts at an event
// of the same station, park and way as event `index` and keeps that park and
// way. `end` starts as `index`; true when a stretch ends elsewhere than at
// `index`. False (and `end` == `index`) for an index outside the events, an
// event that is no station action, a station without a run, or a stay that
// ends where it starts.
bool FindStayEnd(const HemThread& thread, int32_t index, int32_t& end);

// The stations at which the thread stood longer than `kLongStopSeconds`:
// from each formation (ha_FORMED) or stop (ha_STOP) the following station
// events at its station are walked; one more than 60 s after the starting
// event puts the station in the list, once for that stay.
inline constexpr time_t kLongStopSeconds = 60;
std::vector<int32_t> StopStationsOfThread(const HemThread& thread);
// The same for the executed thread `threadId` of the graph; empty when no
// thread has that id.
std::vector<int32_t> StopStationsOfThread(THemGlobal& graph, uint16_t threadId);

// The record predicates.
// A record-store address of a rolling unit: 1..0x0FFFFFFF.
constexpr bool IsValidUnitAddress(int32_t address) { return address >= 1 && address <= kHighestUnitAddress; }
inline bool ThreadHasUnit(const HemThread& thread) { return IsValidUnitAddress(thread.PeDBA); }
inline bool IsStationEventAt(const HemEvent& event, int32_t station) {
  return (event.Cat & kHemStationActionBit) != 0 && event.ESR == station;
}
// A line (span) event: a kind that is set and is no station action.
inline bool IsLineEvent(const HemEvent& event) { return event.Cat != 0 && (event.Cat & kHemStationActionBit) == 0; }
// An empty record: its first 32-bit value is 0.
inline bool IsEmptyEvent(const HemEvent& event) { return event.Cat == 0; }
