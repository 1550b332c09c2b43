#pragma once
// The texts of the thread debug information and of the thread history: the
// record dump, the identification block, the rows of the event list, the
// threads of one train within twelve hours, the history's times and
// deviations and its list of stations and spans with their running-time
// norms.
//
// The windows that show them find their thread by ThId at every refresh;
// these functions read a thread only through the vector that holds it.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class Vect_thread;
struct PvhPairRecord;

// Whole minutes from b to a, each rounded to the minute, folded into
// -720..719 (a positive difference of more than 720 minutes is a day
// early): 1430 gives -10.
int32_t HemMinutesBetween(time_t a, time_t b);

// A deviation of `minutes`: "+ 01:15" late, "- 00:05" early, "---" none.
std::string HemDeviationText(int32_t minutes);
// "%H:%M" of the moment rounded to the minute.
std::string HemHistoryTime(time_t moment);

// The event kind's name ("ha_STOP"), "????" for a code without one.
const char* HemActionName(uint32_t cat);
// Empty for 0, else "0x%02X " and the names of the set TE_ bits, each
// followed by a blank.
std::string HemEventFlagsText(int32_t ops);
// The train number and locomotive numbers as a caption gives them: the
// first "%4d", each further non-zero one "/%4d", stopping at the first zero.
std::string HemLocoNumbersText(const int32_t (&numLoc)[3]);
// The identification block's text (edit 103 of the debug window): its
// fixed-width texts are read within their fields.
std::string HemThreadIdentText(const HemThread& t);

// One row of the debug window's event list: the event's index, the kind's
// name, its flags, moment, ESR, park, way, span track and deviation.
struct HemDebugEventRow {
  int32_t index = 0;
  bool fact = true;
  std::string columns[9];
};
// Fact events, then predicted ones; `events` are the thread's used events.
std::vector<HemDebugEventRow> HemDebugEventRows(const HemThread& t, const HemEvent* events);

// The threads of vReal with fact events and the index text `index` whose
// first fact event, or else last, lies less than 12 hours from `reference`,
// by the moment of their first fact event (of two at one moment the first
// found); their ThIds.
std::vector<uint16_t> HemHistoryThreads(Vect_thread& v, const char* index, time_t reference);

// The flags of a span's running-time norm in the history: 0x100 for a
// passenger train (1..999, 6001..6999), else 0x200; the running time; the
// acceleration after a departure; the deceleration before an arrival.
int HemHistorySpanFlags(int32_t trainNumber, uint32_t previousCat, uint32_t thisCat);

// The history's second tab over one thread: a station row for each station
// event at another station than the one before, and from the second such
// station a span row from the previous station event to this one.
struct HemHistoryStation {
  std::string name;
  int32_t esr = 0;
};
struct HemHistorySpan {
  uint32_t itemData = 0;  // (this event's index << 16) | the previous one's
  int32_t laterEsr = 0, earlierEsr = 0;
  std::string norm, actual, deviation;
};
struct HemHistorySpans {
  std::vector<HemHistoryStation> stations;
  std::vector<HemHistorySpan> spans;
};
// Nothing for a thread with fewer than two fact events.
HemHistorySpans HemHistorySpanRows(const HemThread& t, const HemEvent* events,
                                   const std::vector<PvhPairRecord>& norms);
// The stations of the two events a span row's item data names, each only
// when it is an index of the thread's events (0 for one that is not): the
// station rows to select with the span.
struct HemSpanStations {
  int32_t later = 0, earlier = 0;
};
HemSpanStations HemSpanStationsOfItem(const HemThread& t, const HemEvent* events, uint32_t itemData);

// The history's timetable over one thread's fact events, in time order:
// station, park, way, normative arrival and departure, actual arrival and
// departure, deviation at arrival and at departure ("---" an empty cell).
// A row for each arrival, departure, passing, formation and disbanding
// (temporary events only for a disbanding); a departure or disbanding
// takes the arrival before it into its row. `norm` gives the normative
// time of a train at a station for an operation ('"' arrival, '#'
// departure, '$' passing), -1 for none; `notDeparted` and `formed` fill the
// departure of a disbanding and the arrival of a formation.
using HemNormTimeLookup = std::function<time_t(int32_t number, int32_t station, char operation, time_t reference)>;
struct HemHistoryRow {
  std::string columns[9];
};
std::vector<HemHistoryRow> HemHistoryTimetableRows(const HemThread& t, const HemEvent* events,
                                                   const HemNormTimeLookup& norm, const std::string& notDeparted,
                                                   const std::string& formed);
