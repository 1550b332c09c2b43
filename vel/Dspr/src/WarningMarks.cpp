/*
 * Makes marks, warning records of type 4, from events of a train's thread and finds the warning
 * that a thread was given. Both mark functions check the events, build a record with FreshMark at
 * the middle moment, set its stations and position, compose its text and pass it to EnterMark,
 * which applies it. They return the new mark's number, or 0 when there is nothing to mark or the
 * mark is refused. ThreadPassRecord goes the other way and reads a warning back, by a different
 * route for threads bound to a unit and for the rest.
 */
#include "Dspr/WarningMarks.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Se/StationIdentity.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr int32_t kMarkFlags = 0x8100;
constexpr uint32_t kTextSignalStop = 13453;
constexpr uint32_t kTextAtStation = 13454;
constexpr uint32_t kTextSlowRun = 13455;

// A missing text becomes an empty string, so the callers can join it without a test.
std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// The pack's text as a format of `signature`; empty when it is missing or
// holds other conversions.
std::string Format(uint32_t id, const char* signature) {
  RegisterResourceFormat(id, signature);
  return Text(id);
}

// "%H:%M " of a game time, read as universal time.
std::string ClockText(int32_t moment) {
  const time_t t = moment;
  std::tm tm{};
  // The moment is broken down without a time zone, so the clock in the text does not depend on the
  // settings of the machine.
  gmtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M ", &tm);
  return text;
}

// The train's number and, when it has one, its index.
std::string TrainText(const HemThread& thread) {
  std::string text = std::to_string(thread.TrainNumber());
  // The index is a fixed field that may fill its whole width with no terminator, hence the bounded
  // length. Trailing blanks are padding and are cut off; an index of blanks alone adds nothing.
  const std::string index(thread.ident.index, strnlen(thread.ident.index, sizeof thread.ident.index));
  const size_t last = index.find_last_not_of(' ');
  if (last != std::string::npos) text += ' ' + index.substr(0, last + 1);
  return text;
}

int32_t MiddleOf(time_t first, time_t second) {
  // Adds half the difference and so avoids summing two large times. The half is truncated: 100 and
  // 161 give 130.
  return static_cast<int32_t>(first + (second - first) / 2);
}

// Presets what the marks have in common; the caller still has to set the stations and
// DistanceFrom. A mark is a point, so DistanceTo is the fixed -1, which WarningSamePlace compares
// too.
WarningRecord FreshMark(int32_t start, int32_t way, int32_t org) {
  WarningRecord r = FreshWarningRecord();
  r.Type = 4;
  r.Flags = kMarkFlags;
  r.Cause = kWarningNoCause;
  r.Way = way;
  r.TimeStart = start;
  r.TimeEnd = kNoDueWarning;
  r.DistanceTo = -1;
  r.Vpas = 0;
  r.Id = 0;
  r.Org = org;
  return r;
}

// The mark with its text entered; its Id, or 0 with the text released.
uint16_t EnterMark(WarningRecord& mark, const std::string& text) {
  const uint32_t block = MakeTextBlock(text.c_str());
  if (block == 0) return 0;
  SetWarningCommentBlock(mark, block);
  if (ApplyWarning(mark, kWarningNew)) return mark.Id;
  // A refused new record's text is released by the door already; the
  // number is never given out again, so releasing it once more is harmless.
  ReleaseWarningComment(block);
  SetWarningCommentBlock(mark, 0);
  return 0;
}

bool IsSpanEventKind(uint32_t cat) { return cat != 0 && !HemEvent::IsStationKind(cat); }

}  // namespace

uint32_t MakeTextBlock(const char* text) {
  if (text == nullptr) return 0;
  return NewWarningCommentBlock(text);
}

uint16_t MarkSignalStopOnSpan(const HemThread& thread, int32_t index) {
  // The pair must be followed by at least one more event: with 5 used events the last index
  // accepted is 2. The sum is widened so that a large index cannot overflow.
  if (thread.ArrayBody == nullptr || index < 0 || int64_t{index} + 2 >= thread.UsedEvents()) return 0;
  const HemEvent& e0 = thread.ArrayBody[index];
  const HemEvent& e1 = thread.ArrayBody[index + 1];
  if (e0.Cat != ha_SPANSEMASTOP || e1.Cat != ha_SPANSTOP_END) return 0;
  // Both events must name the same two stations. In these span events ESR and Park hold the ends
  // of the span, and Waynum the position on it.
  if (e0.ESR != e1.ESR || e0.Park != e1.Park) return 0;
  // Stops shorter than a minute get no mark: 59 seconds return 0, 60 are marked.
  if (e1.Moment - e0.Moment < 60) return 0;
  WarningRecord mark = FreshMark(MiddleOf(e0.Moment, e1.Moment), e0.Spanway, kMarkSignalStop);
  mark.EsrOne = e0.ESR;
  mark.EsrTwo = e0.Park;
  mark.DistanceFrom = e0.Waynum;
  std::string text = ClockText(mark.TimeStart);
  if (thread.TrainNumber() != 0) text += TrainText(thread) + ' ';
  text += Text(kTextSignalStop);
  const std::string name = StationDisplayName(mark.EsrOne);
  if (!name.empty()) {
    // Registering the signature matters because the text comes from the language pack and goes to
    // snprintf as its format. If the format is unusable, the mark is entered without the station's
    // name.
    const std::string format = Format(kTextAtStation, "s");
    if (!format.empty()) {
      char formatted[256];
      std::snprintf(formatted, sizeof formatted, format.c_str(), name.c_str());
      text += formatted;
    }
  }
  return EnterMark(mark, text);
}

// Marks the stretch between two events of a unit-bound thread. The second must be a station event
// or have no kind, and both at the same place mean that there was no run to mark.
uint16_t MarkSlowRunOnSpan(const HemThread& thread, const HemEvent& e1, const HemEvent& e2) {
  if (!thread.IsUnitBound()) return 0;
  if (e2.Cat != 0 && !HemEvent::IsStationKind(e2.Cat)) return 0;
  if (HemEventsAtSamePlace(e1, e2, true)) return 0;
  WarningRecord mark = FreshMark(MiddleOf(e1.Moment, e2.Moment), e1.Spanway, kMarkSpanStopNoWarning);
  mark.EsrOne = e1.ESR;
  mark.EsrTwo = e2.ESR;
  const bool fromSpan = IsSpanEventKind(e1.Cat);
  // An event on the span may name the very station the train is heading for. Its other end is then
  // taken from Park, as a mark needs two different stations.
  if (fromSpan && mark.EsrOne == mark.EsrTwo) mark.EsrOne = e1.Park;
  // Comes before the distance and the searches, which must use the stations in the order this call
  // leaves them.
  OrientWarningByGraph(mark);
  const int64_t d = HemStationDistance(mark.EsrOne, mark.EsrTwo);
  mark.DistanceFrom = static_cast<int32_t>(fromSpan ? (d - e1.Waynum) / 2 : d / 2);
  const int32_t t1 = static_cast<int32_t>(e1.Moment), t2 = static_cast<int32_t>(e2.Moment);
  // The mark starts out as a stop with no warning. Either search finding a warning on the span
  // between t1 and t2 changes its origin to a stop under a warning.
  if (FindWarningsOnSpan(mark.EsrOne, mark.EsrTwo, t1, t2, nullptr, 0, true) ||
      FindWarningsOnSpan(mark.EsrOne, mark.EsrTwo, t1, t2, nullptr, mark.Way, false))
    mark.Org = kMarkSpanStopUnderWarning;
  char number[96];
  std::snprintf(number, sizeof number, "№ %d %s ", static_cast<int>(thread.TrainNumber()),
                TrainText(thread).c_str());
  const std::string text = ClockText(mark.TimeStart) + Text(kTextKindTrain) + number + Text(kTextSlowRun);
  return EnterMark(mark, text);
}

bool ThreadPassRecord(const HemThread& thread, int type, WarningRecord& out) {
  // Cleared first, so a thread without a warning leaves an empty record and no remains of an
  // earlier call.
  std::memset(&out, 0, sizeof out);
  if (!thread.IsUnitBound()) {
    if (HemThread::GetPassInfo(thread, out, type) < 0) return false;
    // The graph's copy of a mark carries no text: the table's entry of the
    // same Id lends its block, so that the mark is not taken for cancelled.
    WarningRecord stored{};
    if (out.Id != 0 && FindWarningById(stored, out.Id) >= 0 && WarningCommentBlock(out) == 0)
      SetWarningCommentBlock(out, WarningCommentBlock(stored));
    return true;
  }
  // The flag spares a search of the table for trains that were never warned. The search goes by
  // the thread's address and train number, since there is no unit to ask.
  if ((thread.flags_data & TF_WARNED) == 0) return false;
  return FindTrainWarning(thread.PeDBA, 0, thread.TrainNumber(), static_cast<uint8_t>(type), &out);
}
