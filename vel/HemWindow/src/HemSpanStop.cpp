/*
 * Enters, edits and deletes a train's stop on a span between two stations. In the thread a stop is
 * three events in a row: begin, end, and an info event whose Moment holds the reason and whose
 * Waynum holds the comment's block. A stop with a comment also gets a note in the warnings table,
 * tied to the thread by a mark thread. RunSpanStopSheet opens a sheet with one page; the page
 * finds the stop, or the two events around the press, from the graph's last click. Apply and
 * CmDelete find those events again before calling HemWriteSpanStop or HemDeleteSpanStopAt. A set
 * failed flag makes the page close its sheet.
 */
#include "HemWindow/HemSpanStop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "Se/StationIdentity.h"
#include "WarningInput/WarningEntry.h"
#include "platform/codepage.h"
#include "platform/local_fields.h"
#include "wl/geometry.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/rangevalidatorrus.h"
#include "wl/updown.h"

namespace {

// The page base's controls.
constexpr int kSpanList = 101, kKilometres = 108, kDurationStep = 201, kDuration = 202, kComment = 105;
// The page's own.
constexpr int kKm = 102, kKmStep = 103, kHundreds = 104, kHundredsStep = 116, kTrack = 110, kTrackStep = 111,
              kStartPicker = 106, kEndPicker = 113, kReasonGiven = 107, kReasons = 114, kCountFrom = 117,
              kDeleteStop = 109;
// The sheet's buttons.
constexpr int kApplyStop = 901, kCloseStop = 108;
constexpr int32_t kLongestStop = 360;  // minutes
// Put into an info event whose reason is not in the list; it lies outside 7101..7120, so
// HemSpanStopNote does not take it for a known reason.
constexpr int32_t kNoReasonFound = 0x7FFFFFFF;
// The reasons' texts 7101..7120; 7111 the reason of a comment alone.
constexpr uint32_t kTextSpanStopReasonFirst = 7101, kTextSpanStopReasonLast = 7120, kTextSpanStopReasonComment = 7111;
constexpr uint32_t kTextErrorCaption = kTextOrderTemplateErrorCaption;
constexpr unsigned kCbnSelChange = wl::CBN_SELCHANGE, kEnChange = wl::EN_CHANGE, kBnClicked = wl::BN_CLICKED;

// Two categories open a stop and ha_SPANSTOP_END closes both. HemWriteSpanStop writes ha_SPANSTOP,
// also over a stop that began with the other one.
bool IsStopBegin(uint32_t cat) { return cat == ha_SPANSTOP || cat == ha_SPANSEMASTOP; }
bool IsStopEvent(uint32_t cat) { return IsStopBegin(cat) || cat == ha_SPANSTOP_END; }

time_t Now() { return GameClock::Instance().CurrentGameTime(); }

// A pack text that takes only "%s" conversions, `count` of them ("%%"
// aside); an empty text otherwise, so that names never meet a format they
// were not written for.
std::string TextWithNames(uint32_t id, int count, const std::string& a, const std::string& b = {}) {
  const char* text = ResourceText(id).narrow;
  if (!text) return {};
  int found = 0;
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // One conversion too many or of another kind, or a lone percent sign at the end, empties the
    // whole text; fewer than `count` are accepted.
    if (p[1] != 's' || found >= count) return {};
    out += found == 0 ? a : b;
    ++found;
    ++p;
  }
  return out;
}

// A pack text with two "%d" and nothing else, or none.
const char* RangeMessage(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  if (!text) return nullptr;
  int found = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // The count goes up inside the test, so a third "%d" is refused as well as any other
    // conversion, such as "%5d".
    if (p[1] != 'd' || ++found > 2) return nullptr;
    ++p;
  }
  return found == 2 ? text : nullptr;
}

// Reads the leading number only: "12ab" gives 12, an empty or wordy field 0.
int32_t EditNumber(const wl::TEdit* edit) {
  if (!edit) return 0;
  const std::string text = edit->GetText();
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void SetNumber(wl::TEdit* edit, int32_t value) {
  if (edit) edit->SetText(std::to_string(value).c_str());
}

// A note is found by its comment's block, and block 0 means there is no comment and so nothing to
// cancel.
void ClearNote(uint32_t block, CommandRoad* road) {
  if (block == 0) return;
  if (std::optional<WarningRecord> note = HemStoredNoteOfBlock(block)) RoadCancelWarning(*note, road);
}

// The info event of a stop names its note's mark thread while the thread
// owns a note and that thread is a context mark of vReal. (The second
// place holds the span's second station otherwise, so its sign tells
// nothing.)
bool InfoNamesNote(THemGlobal& g, const HemThread& t, const HemEvent& info) {
  // The range is checked before the cast, because a station code cut to 16 bits could hit a real
  // thread number: 70000 would become 4464.
  if (!(t.flags_data & TF_OWNER_THREAD) || info.Park <= 0 || info.Park > 0xFFFF) return false;
  const HemThread* mark = g.vReal.FindById(static_cast<uint16_t>(info.Park));
  return mark && mark->IsContextInfoMark();
}

}  // namespace

// Reads at most four characters of the first line as minutes. "25" gives 1500 seconds and "12345"
// is cut to 1234, giving 74040; an empty text, "0" or "abc" gives the default of 600. The limit of
// kLongestStop is not applied here.
int32_t HemSpanStopSeconds(std::string_view text) {
  const size_t line = text.find_first_of("\r\n");
  std::string first(text.substr(0, std::min<size_t>(line == std::string_view::npos ? text.size() : line, 4)));
  char* end = nullptr;
  const long minutes = std::strtol(first.c_str(), &end, 10);
  return end != first.c_str() && minutes > 0 ? static_cast<int32_t>(minutes) * 60 : 600;
}

// Puts 7107, 7110 and 7108 first and the rest in ascending order, each once. The page recognises a
// reason by its item data, not by its position, so the order can change freely.
std::vector<uint32_t> HemSpanStopReasons() {
  const uint32_t first[3] = {kTextSpanStopReasonFirst + 6, kTextSpanStopReasonFirst + 9, kTextSpanStopReasonFirst + 7};
  std::vector<uint32_t> out(std::begin(first), std::end(first));
  for (uint32_t id = kTextSpanStopReasonFirst; id <= kTextSpanStopReasonLast; ++id)
    if (std::find(std::begin(first), std::end(first), id) == std::end(first)) out.push_back(id);
  return out;
}

// Finds the thread that owns a stop whose info event holds the comment block `key`. The hinted
// thread is tried first, then the whole list; 0 means that none has it. Threads without the owner
// flag are passed over.
uint16_t HemSpanStopThreadOf(const THemGlobal& g, uint16_t first, int32_t key) {
  const auto names = [key](const HemThread* t) {
    if (!t || !(t->flags_data & TF_OWNER_THREAD) || !t->ArrayBody) return false;
    for (int32_t i = 0; i < t->UsedEvents(); i += t->ArrayBody[i].Cat == ha_SPANSTOP_END ? 1 : 2) {
      // An end event is stepped over alone, any other with the event after it.
      if (t->ArrayBody[i].Cat == ha_SPANSTOP_INFO && t->ArrayBody[i].Waynum == key) return true;
      // Looking one event ahead covers the event that a step of two skips.
      if (i + 1 < t->UsedEvents() && t->ArrayBody[i + 1].Cat == ha_SPANSTOP_INFO && t->ArrayBody[i + 1].Waynum == key)
        return true;
    }
    return false;
  };
  // FindById and At are called through a non-const reference; nothing is changed here.
  auto& real = const_cast<Vect_thread&>(g.vReal);
  if (first != 0 && names(real.FindById(first))) return first;
  for (int32_t i = 0; i < real.Count(); ++i)
    if (const HemThread* t = real.At(i); names(t)) return t->ThId;
  return 0;
}

// The page recognises its events by this comparison, so an event changed in a single one of these
// fields, even by a second, counts as a different one.
bool HemSameEvent(const HemEvent& a, const HemEvent& b) {
  return a.Cat == b.Cat && a.Ops == b.Ops && a.Moment == b.Moment && a.ESR == b.ESR && a.Park == b.Park &&
         a.Waynum == b.Waynum && a.Spanway == b.Spanway && a.Deviation == b.Deviation;
}

// Builds the note that belongs to a stop. The same function serves for entering a note and for
// finding the stop of a stored one, so a change to the fields that HemStoredNoteMatches compares
// would cut stored notes off from their stops.
WarningRecord HemSpanStopNote(const HemEvent& stop, const HemEvent& end, const HemEvent& info, uint16_t thId) {
  WarningRecord note = FreshWarningRecord();
  note.Type = 4;
  note.EsrOne = stop.ESR;
  note.EsrTwo = stop.Park;
  note.Way = stop.Spanway;
  // The note stands at the middle of the stop: 1000 to 1600 gives 1300.
  note.TimeStart = static_cast<int32_t>(stop.Moment + (end.Moment - stop.Moment) / 2);
  note.TimeEnd = kWarningUntilCancelled;
  note.DistanceFrom = stop.Waynum;
  note.Park = thId;
  SetWarningCommentBlock(note, static_cast<uint32_t>(info.Waynum));
  const int32_t reason = static_cast<int32_t>(info.Moment);
  const bool known = reason >= int32_t(kTextSpanStopReasonFirst) && reason <= int32_t(kTextSpanStopReasonLast);
  // A reason outside 7101..7120, such as -1, becomes 7111 when there is a comment and 0 when there
  // is none.
  note.Org = known ? reason : (info.Waynum != 0 ? int32_t(kTextSpanStopReasonComment) : 0);
  return note;
}

// Returns the first note of type 4 with this block, by value, so the record stays usable while the
// table entry is being cancelled.
std::optional<WarningRecord> HemStoredNoteOfBlock(uint32_t block) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i)
    if (e.record.Type == 4 && WarningCommentBlock(e.record) == block) return e.record;
  return std::nullopt;
}

// Compares type, reason, middle time, both stations and distance. Track, thread and comment block
// are left out, so a note with another comment still matches.
bool HemStoredNoteMatches(const WarningRecord& note) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    const WarningRecord& r = e.record;
    if (r.Type == 4 && r.Org == note.Org && r.TimeStart == note.TimeStart && r.EsrOne == note.EsrOne &&
        r.EsrTwo == note.EsrTwo && r.DistanceFrom == note.DistanceFrom)
      return true;
  }
  return false;
}

// Writes a stop and returns the index of its begin event, or -1. For a new stop `at` is the slot
// before which three events are opened, and it may equal UsedEvents() to append; for an existing
// one it is the begin event, which must be followed directly by its end. A call refused by these
// first checks changes nothing.
int32_t HemWriteSpanStop(THemGlobal& g, uint16_t thId, int32_t at, bool existing, const HemSpanStopValues& v,
                         CommandRoad* road) {
  int32_t index = g.vReal.IndexOf(thId);
  HemThread* t = g.vReal.FindById(thId);
  if (index < 0 || !t || at < 0 || at > t->UsedEvents()) return -1;
  if (existing && (!t->IsEventIndex(at + 1) || !IsStopBegin(t->ArrayBody[at].Cat) ||
                   t->ArrayBody[at + 1].Cat != ha_SPANSTOP_END))
    return -1;
  if (!existing) {
    g.vReal.EnsureEventReserve(index, 3);
    // Making room can move the thread's storage, so the pointer is fetched again before it is
    // used.
    t = g.vReal.FindById(thId);
    // Three slots opened at one index lie next to each other; all three are overwritten below.
    for (int i = 0; i < 3; ++i) HemInsertEventSlot(*t, at);
  } else {
    const bool hasInfo = t->IsEventIndex(at + 2) && t->ArrayBody[at + 2].Cat == ha_SPANSTOP_INFO;
    // A stop stored without an info event gets an empty one, so that at + 2 can be written below
    // like the others.
    if (!hasInfo) {
      g.vReal.EnsureEventReserve(index, 1);
      t = g.vReal.FindById(thId);
      HemInsertEventSlot(*t, at + 2);
      t->ArrayBody[at + 2] = HemEvent{};
      t->ArrayBody[at + 2].Cat = ha_SPANSTOP_INFO;
    }
    // A copy, because the thread's pointer is fetched anew once the mark thread is removed.
    const HemEvent info = t->ArrayBody[at + 2];
    if (InfoNamesNote(g, *t, info)) {
      // The old note goes: its mark thread and its table entry.
      t->flags_data &= ~TF_OWNER_THREAD;
      const uint16_t mark = static_cast<uint16_t>(info.Park);
      ClearNote(static_cast<uint32_t>(info.Waynum), road);
      g.vReal.RemoveById(mark);
      // Removing a thread from the list can move the others, so the pointer is looked up again.
      t = g.vReal.FindById(thId);
      if (!t) return -1;
    } else if (info.Waynum != 0 && !HemStoredNoteOfBlock(uint32_t(info.Waynum))) {
      // No stored note holds this block, so the stop was its only user and has to give it back
      // before it takes a new one.
      ReleaseWarningComment(static_cast<uint32_t>(info.Waynum));
    }
  }
  // The begin, end and info events share stations, distance and track; Locate later refuses a stop
  // whose begin and end disagree in them. The info event then gets its own meaning in Moment and
  // Waynum.
  HemEvent base{};
  base.ESR = v.stationA;
  base.Park = v.stationB;
  base.Waynum = v.distance;
  base.Spanway = v.track;
  HemEvent stop = base, end = base, info = base;
  stop.Cat = ha_SPANSTOP;
  stop.Moment = v.start;
  end.Cat = ha_SPANSTOP_END;
  end.Moment = v.end;
  info.Cat = ha_SPANSTOP_INFO;
  info.Moment = v.reason;
  const std::string comment = v.comment.substr(0, kHemSpanStopCommentLimit);
  // Each write takes a new block for the comment, cut to the limit; 0 stands for no comment.
  info.Waynum = comment.empty() ? 0 : static_cast<int32_t>(NewWarningComment(comment));
  t->ArrayBody[at] = stop;
  t->ArrayBody[at + 1] = end;
  t->ArrayBody[at + 2] = info;
  HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);

  WarningRecord note = HemSpanStopNote(stop, end, info, thId);
  // Without a comment there is no note, even when a reason is given, and a note already in the
  // table is not entered twice.
  if (info.Waynum == 0 || HemStoredNoteMatches(note)) return at;
  // The note takes the comment's block; the road may refuse it (and then
  // releases the block), and the stop keeps no reference to it.
  if (!RoadEnterWarning(note, road)) {
    // The thread is looked up again by number, since entering the note may have changed the list.
    if (HemThread* again = g.vReal.FindById(thId); again && again->IsEventIndex(at + 2))
      again->ArrayBody[at + 2].Waynum = 0;
    return at;
  }
  // The mark thread is found by the note's number, so this has to come after the note was entered.
  const int32_t markIndex = g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{note.Id});
  t = g.vReal.FindById(thId);
  if (!t) return -1;
  t->flags_data |= TF_OWNER_THREAD;
  if (HemThread* mark = markIndex >= 0 ? g.vReal.At(markIndex) : nullptr) {
    mark->flags_data |= TF_CHILD_THREAD;
    // Replaces the second station in the info event with the mark's thread number. InfoNamesNote
    // needs both this and the owner flag to find the note again when the stop is rewritten or
    // deleted.
    t->ArrayBody[at + 2].Park = mark->ThId;
  }
  // Refreshed a second time because the flags and the info event changed after the first.
  HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
  return at;
}

// Removes a stop together with its note or comment. It returns false and changes nothing unless
// `start` is a begin event followed directly by its end.
bool HemDeleteSpanStopAt(THemGlobal& g, uint16_t thId, int32_t start, CommandRoad* road) {
  HemThread* t = g.vReal.FindById(thId);
  if (!t || !t->IsEventIndex(start + 1) || !IsStopBegin(t->ArrayBody[start].Cat) ||
      t->ArrayBody[start + 1].Cat != ha_SPANSTOP_END)
    return false;
  if (t->IsEventIndex(start + 2) && t->ArrayBody[start + 2].Cat == ha_SPANSTOP_INFO) {
    // The note and the comment are reached only through the info event, so they are dealt with
    // before the events go.
    const HemEvent info = t->ArrayBody[start + 2];
    if (InfoNamesNote(g, *t, info)) {
      t->flags_data &= ~TF_OWNER_THREAD;
      // Cancelling the note removes its mark thread.
      ClearNote(static_cast<uint32_t>(info.Waynum), road);
      g.vReal.RemoveById(static_cast<uint16_t>(info.Park));
    } else if (info.Waynum != 0 && !HemStoredNoteOfBlock(uint32_t(info.Waynum))) {
      ReleaseWarningComment(static_cast<uint32_t>(info.Waynum));
    }
    // The mark thread may have been removed from the list above, so the old pointer is not used
    // any further.
    t = g.vReal.FindById(thId);
    if (!t) return false;
  }
  HemRemoveEvents(*t, start, 2);
  // With the begin and end gone, the info event has moved down to their place: of events 4, 5 and
  // 6 the last is now 4. It is removed here only while it lies in the executed part.
  if (start < t->fact && t->IsEventIndex(start) && t->ArrayBody[start].Cat == ha_SPANSTOP_INFO)
    HemRemoveEvents(*t, start, 1);
  int32_t spanStop = -1;
  HemNormalize(*t, nullptr, spanStop, Now());
  HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
  return true;
}

// ---- the page base ------------------------------------------------------------

TSpanStopWin::TSpanStopWin(THemGlobal& hem_, WarningRecord* stop, wl::TPropertySheet* sheet, unsigned resId,
                           wl::TModule* module)
    : TPropertyPageLng(sheet, wl::TResId(resId), nullptr, wl::TResId(), module), hem(hem_) {
  record = FreshWarningRecord();
  if (stop) {
    hasRecord = true;
    record = *stop;
    const uint16_t named = record.Park > 0 && record.Park <= 0xFFFF ? static_cast<uint16_t>(record.Park) : 0;
    // The thread number in the note is only a hint; the thread whose info event holds the note's
    // comment block counts. The result is written back to the caller's record as well as to the
    // copy.
    thread_id = HemSpanStopThreadOf(hem, named, static_cast<int32_t>(WarningCommentBlock(record)));
    stop->Park = thread_id;
    record.Park = thread_id;
  } else {
    thread_id = hem.markedThreadId;
  }
  if (THemGraph* graph = GraphWindow()) {
    // The press is kept from the moment the page is built, so a later click on the graph does not
    // move the stop being edited.
    click = graph->DownPoint();
    clickTime = graph->Geometry().XToTime(click.x);
  }
  if (thread_id == 0) {
    // Without a thread no controls are made; the derived page checks this flag in its constructor
    // and before it fills anything.
    failed = 1;
    return;
  }
  span_ = new wl::TComboBox(this, kSpanList);
  kilometres_ = new wl::TStatic(this, kKilometres, 40);
  duration_ = new wl::TEdit(this, kDuration, 5);
  durationStep_ = new wl::TUpDown(this, kDurationStep);
  durationStep_->SetBuddy(duration_);
  commentEdit_ = new wl::TEdit(this, kComment, unsigned(kHemSpanStopCommentLimit + 1));
}

TSpanStopWin::~TSpanStopWin() = default;

THemGraph* TSpanStopWin::GraphWindow() const { return dynamic_cast<THemGraph*>(hem.graphWindow); }

void TSpanStopWin::SetupWindow() {
  TPropertyPageLng::SetupWindow();
  if (failed) return;
  Locate();
  // Locked until the derived page has filled in its values, and unlocked at the end of its
  // SetupWindow.
  if (commentEdit_) commentEdit_->EnableWindow(false);
}

// Posts the close instead of destroying the sheet at once, so that the page method that asked for
// it can finish while the page still exists.
void TSpanStopWin::CloseSheet() {
  if (wl::TPropertySheet* sheet = Sheet(); sheet && sheet->IsWindow()) sheet->PostMessage(wl::WM_CLOSE);
}

// Brings names and kilometres in line with the two station codes, so it has to follow each change
// of them. When the span has no kilometres it shows a message, sets failed and returns false.
bool TSpanStopWin::StationsChanged() {
  station_a.name = StationDisplayName(station_a.code).substr(0, 50);
  station_b.name = StationDisplayName(station_b.code).substr(0, 50);
  // a and b go in as station codes and come back as positions in metres: 12300 is shown as 12.3.
  int32_t a = station_a.code, b = station_b.code;
  if (!SpanEndsByStations(a, b)) {
    const std::string text = TextWithNames(kTextSpanStopNoKilometres, 2, station_a.name, station_b.name);
    wl::MessageBox(GetHandle(), text.c_str(), ResourceText(kTextErrorCaption).narrow,
                   wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    failed = 1;
    return false;
  }
  station_a.km = a;
  station_b.km = b;
  if (kilometres_) {
    char text[40];
    std::snprintf(text, sizeof text, "%.1f-%.1f", a * 0.001, b * 0.001);
    kilometres_->SetText(text);
  }
  return true;
}

void TSpanStopWin::ShowSpan() {
  if (span_) {
    const std::string pair = station_a.name + "-" + station_b.name;
    // Inserted at the front, so the span in use stands before a second candidate that Locate has
    // already added. Two entries in the list therefore mean that the user can choose.
    span_->SetSelIndex(span_->InsertString(pair.c_str(), 0));
  }
  if (duration_) {
    duration_->SetValidator(new wl::TRangeValidatorRus(1, kLongestStop, RangeMessage(kTextSpanStopDurationRange)));
  }
  if (durationStep_) durationStep_->SetRange(1, kLongestStop);
}

// Works out from the press what the page edits. On a stop it takes the stop's begin and end
// (stop_kind 1); elsewhere it takes two events around the pressed time, between which a new stop
// will go (stop_kind 0). Each way of failing sets failed, and the page then closes its sheet.
void TSpanStopWin::Locate() {
  if (span_) span_->ClearList();
  row = hem.StationRowAt(click.y);
  if (row < 0 || row >= int32_t(hem.stationRows.size())) {
    failed = 1;
    return;
  }
  HemThread* t = hem.vReal.FindById(thread_id);
  THemGraph* graph = GraphWindow();
  if (!t || !t->ArrayBody || !graph) {
    failed = 1;
    return;
  }
  index_a = graph->PickEventAt(thread_id, click);
  if (!t->IsEventIndex(index_a)) {
    failed = 1;
    return;
  }
  event_a = t->ArrayBody[index_a];
  const int32_t count = t->UsedEvents();
  const uint32_t cat = event_a.Cat;
  if (cat == ha_SPANSTOP_END && index_a > 0) PrepareBeforeEnd(index_a - 1);
  if (IsStopEvent(cat)) {
    stop_kind = 1;
    // Goes back from an end event to its begin and no further, so two stops side by side stay
    // apart: with begin 0, end 1, begin 2, end 3, a press on 3 stops at 2.
    int32_t k = index_a;
    while (k > 0 && IsStopEvent(t->ArrayBody[k - 1].Cat) && !IsStopBegin(t->ArrayBody[k].Cat)) --k;
    // The stop's own events follow from its first one.
    if (count - k < 2) {
      failed = 1;
      return;
    }
    index_a = k;
    index_b = k + 1;
    event_a = t->ArrayBody[index_a];
    event_b = t->ArrayBody[index_b];
    // A begin and an end that differ in stations, distance or track are not one stop.
    if (!IsStopBegin(event_a.Cat) || event_b.Cat != ha_SPANSTOP_END || event_a.ESR != event_b.ESR ||
        event_a.Park != event_b.Park || event_a.Waynum != event_b.Waynum || event_a.Spanway != event_b.Spanway) {
      failed = 1;
      return;
    }
    station_a.code = event_a.ESR;
    station_b.code = event_a.Park;
    if (!StationsChanged()) return;
    ShowSpan();
    SetNumber(duration_, static_cast<int32_t>((event_b.Moment - event_a.Moment) / 60));
    return;
  }
  stop_kind = 0;
  // From the picked event the search goes back to one before T, or forward to one not before T,
  // stopping at the ends of the thread. With moments 100, 200, 300, T = 150 and the first event
  // picked, the pair is 100 and 200.
  const time_t T = clickTime;
  if (event_a.Moment >= T && index_a > 0) {
    index_b = index_a;
    event_b = event_a;
    int32_t k = index_a - 1;
    while (k > 0 && t->ArrayBody[k].Moment >= T) --k;
    index_a = k;
    event_a = t->ArrayBody[k];
  } else {
    int32_t k = index_a + 1;
    while (k < count - 1 && t->ArrayBody[k].Moment < T) ++k;
    // The last event was picked and nothing follows it, so there is no gap for a stop.
    if (k >= count) {
      failed = 1;
      return;
    }
    index_b = k;
    event_b = t->ArrayBody[k];
  }
  const bool aStation = event_a.IsStationEvent(), bStation = event_b.IsStationEvent();
  int32_t A = 0, B = 0;
  // A station event names its station in ESR, a run names both ends of its span in ESR and Park.
  // From station 10 and a run 10-20 follows B = 20; from a run 10-20 and station 20 follows A =
  // 10.
  if (aStation) {
    A = event_a.ESR;
    B = !bStation && event_b.ESR == A ? event_b.Park : event_b.ESR;
  } else {
    B = event_b.ESR;
    A = event_a.ESR == B ? event_a.Park : event_a.ESR;
  }
  const auto isStationRow = [this](int32_t r) {
    return r >= 0 && r < int32_t(hem.stationRows.size()) && hem.stationRows[size_t(r)].SecondESR == 0;
  };
  if (aStation && bStation && event_a.ESR == event_b.ESR) {
    // The thread stands at one station: the spans come from the rows
    // around the press.
    if (!isStationRow(row)) {
      const HemStationRow& r = hem.stationRows[size_t(row)];
      // A press on a span row goes over to the nearer station row: with y = 100 and height 20, a
      // press at 105 takes the row above and one at 115 the row below.
      row += click.y - r.y < r.y + r.height - click.y ? -1 : 1;
    }
    // The candidates are the rows on both sides of the station, so alt_row has to be taken before
    // row is changed.
    alt_row = row + 1;
    row = row - 1;
    const auto usable = [this, &isStationRow](int32_t r) {
      return r >= 0 && r < int32_t(hem.stationRows.size()) && !isStationRow(r) &&
             !(hem.stationRows[size_t(r)].flags & (kRowAfterBreak | kRowEndsRange));
    };
    if (!usable(row)) row = -1;
    if (!usable(alt_row)) alt_row = -1;
    // A single usable span always ends up in row, with alt_row at -1; with two, the row above is
    // used first and the one below is offered in the list.
    if (row == -1) std::swap(row, alt_row);
    if (row < 0) {
      failed = 1;
      return;
    }
    if (alt_row > 0 && span_) {
      const HemStationRow& r = hem.stationRows[size_t(alt_row)];
      if (const char* pair = StationPairText(r.FirstESR, r.SecondESR)) span_->AddString(pair);
    }
    A = hem.stationRows[size_t(row)].FirstESR;
    B = hem.stationRows[size_t(row)].SecondESR;
  } else {
    // A moving train must have been pressed in the row of the very span it runs on, whichever way
    // round the row names the two stations.
    const HemStationRow& r = hem.stationRows[size_t(row)];
    const auto inRow = [&r](int32_t code) { return code != 0 && (code == r.FirstESR || code == r.SecondESR); };
    if (!inRow(A) || !inRow(B) || A == B) {
      failed = 1;
      return;
    }
  }
  station_a.code = A;
  station_b.code = B;
  if (!StationsChanged()) return;
  ShowSpan();
}

// Makes sure the held indexes still point at the remembered events. If the thread has shifted, the
// events are searched for by value; if either is gone, both indexes become -1 and the caller must
// not write.
bool TSpanStopWin::SpanStopRefind() {
  HemThread* t = hem.vReal.FindById(thread_id);
  const auto at = [t](int32_t i, const HemEvent& e) { return t && t->IsEventIndex(i) && HemSameEvent(t->ArrayBody[i], e); };
  if (at(index_a, event_a) && at(index_b, event_b)) return true;
  const auto find = [t](const HemEvent& e) {
    for (int32_t i = 0; t && i < t->UsedEvents(); ++i)
      if (HemSameEvent(t->ArrayBody[i], e)) return i;
    return int32_t{-1};
  };
  index_a = find(event_a);
  index_b = find(event_b);
  if (index_a < 0 || index_b < 0) {
    index_a = index_b = -1;
    return false;
  }
  return true;
}

// Exchanges the two candidate spans, so a second call returns to the first. Without a second
// candidate it returns false.
bool TSpanStopWin::SpanStopSwapRow() {
  if (alt_row < 0 || alt_row >= int32_t(hem.stationRows.size())) return false;
  std::swap(row, alt_row);
  station_a.code = hem.stationRows[size_t(row)].FirstESR;
  station_b.code = hem.stationRows[size_t(row)].SecondESR;
  return StationsChanged();
}

int32_t TSpanStopWin::SpanStopDuration() const { return HemSpanStopSeconds(duration_ ? duration_->GetText() : ""); }

bool TSpanStopWin::SpanStopIsCurrent() const { return Sheet() && Sheet()->ActivePage() == this; }

// Reads the field into `comment`, cut to the limit; an empty field gives no value, not an empty
// string.
const std::optional<std::string>& TSpanStopWin::SpanStopGetComment() {
  std::string text = commentEdit_ ? commentEdit_->GetText() : std::string();
  if (text.size() > kHemSpanStopCommentLimit) text.resize(kHemSpanStopCommentLimit);
  if (text.empty())
    comment.reset();
  else
    comment = std::move(text);
  return comment;
}

void TSpanStopWin::SpanStopSetComment(std::optional<std::string> block) {
  comment = std::move(block);
  if (comment && comment->size() > kHemSpanStopCommentLimit) comment->resize(kHemSpanStopCommentLimit);
  if (!commentEdit_) return;
  commentEdit_->SetText("");
  if (comment) commentEdit_->SetText(comment->c_str());
}

// ---- the page -------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(THemSpanStopWin, TPropertyPageLng,
  wl::EvChildNotify(kReasonGiven, kBnClicked, &THemSpanStopWin::CmReasonGiven),
  wl::EvChildNotify(kCountFrom, kBnClicked, &THemSpanStopWin::CmCountFrom),
  wl::EvChildNotify(kDuration, kEnChange, &THemSpanStopWin::CmDurationChanged),
  wl::EvChildNotify(kSpanList, kCbnSelChange, &THemSpanStopWin::CmSpanChosen),
  wl::EvCommand(kDeleteStop, &THemSpanStopWin::CmDelete))

THemSpanStopWin::THemSpanStopWin(THemGlobal& hem_, WarningRecord* stop, wl::TPropertySheet* sheet, unsigned resId,
                                 wl::TModule* module)
    : TSpanStopWin(hem_, stop, sheet, resId, module) {
  // A failed base page gets no controls here either, and SetupWindow returns before it would use
  // them.
  if (failed) return;
  km_ = new wl::TEdit(this, kKm, 5);
  kmStep_ = new wl::TUpDown(this, kKmStep);
  kmStep_->SetBuddy(km_);
  hundreds_ = new wl::TEdit(this, kHundreds, 2);
  hundredsStep_ = new wl::TUpDown(this, kHundredsStep);
  hundredsStep_->SetBuddy(hundreds_);
  track_ = new wl::TEdit(this, kTrack, 3);
  trackStep_ = new wl::TUpDown(this, kTrackStep);
  trackStep_->SetBuddy(track_);
  start_ = new wl::TDateTimePicker(this, kStartPicker);
  end_ = new wl::TDateTimePicker(this, kEndPicker);
  countFrom_ = new wl::TCheckBox(this, kCountFrom);
  reasons_ = new wl::TComboBox(this, kReasons);
  reasonGiven_ = new wl::TCheckBox(this, kReasonGiven);
  delete_ = new wl::TButton(this, kDeleteStop);
}

// Position on the line in metres, in steps of a hundred: kilometre 12 and hundreds 3 give 12300.
int32_t THemSpanStopWin::Position() const { return 1000 * EditNumber(km_) + 100 * EditNumber(hundreds_); }

time_t THemSpanStopWin::StartShown() const {
  SYSTEMTIME s{};
  if (start_) start_->GetTime(s);
  return plat::MomentOfLocalFields(s);
}

time_t THemSpanStopWin::EndShown() const {
  SYSTEMTIME s{};
  if (end_) end_->GetTime(s);
  return plat::MomentOfLocalFields(s);
}

void THemSpanStopWin::SetTimes(time_t start, time_t end) {
  if (start_) start_->SetTime(plat::LocalFields(start));
  if (end_) end_->SetTime(plat::LocalFields(end));
}

// Each end is rounded to the minute by itself: 12:00:40 to 12:05:20 counts as 12:01 to 12:05 and
// shows 4.
void THemSpanStopWin::ShowDurationOf(time_t start, time_t end) {
  SetNumber(duration_, static_cast<int32_t>((end + 30) / 60 - (start + 30) / 60));
}

// Sets the limits and first values of position and track for the span in row. It runs at the start
// and again after each change of span, and closes the sheet when row is not a span.
void THemSpanStopWin::Ranges() {
  if (row < 0 || row >= int32_t(hem.stationRows.size()) || hem.stationRows[size_t(row)].SecondESR == 0) {
    CloseSheet();
    return;
  }
  const HemStationRow& r = hem.stationRows[size_t(row)];
  const int32_t kA = station_a.km, kB = station_b.km;
  const int32_t length = std::abs(kB - kA);
  // With one candidate span, the height of the press gives the place: 30 pixels into a row of 120
  // on a span of 8000 metres is 2000. With two candidates the press was not on the span itself, so
  // the middle is offered. The product is taken in 64 bits so that it cannot overflow.
  int32_t f = span_ && span_->GetCount() < 2 && r.height > 0
                  ? static_cast<int32_t>(int64_t{click.y - r.y} * length / r.height)
                  : length / 2;
  // f is counted from the first station, so it is subtracted where the kilometres fall: from 20000
  // towards 12000, 2000 gives 18000.
  if (kB / 1000 < kA / 1000) f = -f;
  const int32_t low = std::min(kA, kB) / 1000, high = std::max(kA, kB) / 1000;
  km_->SetValidator(new wl::TRangeValidatorRus(low, high));
  kmStep_->SetRange(low, high);
  hundreds_->SetValidator(new wl::TRangeValidatorRus(0, 9, RangeMessage(kTextSpanStopHundredsRange)));
  hundredsStep_->SetRange(0, 9);
  SetNumber(km_, (kA + f) / 1000);
  SetNumber(hundreds_, ((kA + f) % 1000) / 100);
  const int tracks = CountSpanRecords(station_a.code, station_b.code);
  // With fewer than two tracks there is nothing to choose: the field is fixed at 1.
  if (tracks < 2) {
    track_->SetText("1");
    track_->EnableWindow(false);
    trackStep_->EnableWindow(false);
  } else {
    track_->EnableWindow(true);
    trackStep_->EnableWindow(true);
    SetNumber(track_, event_a.Spanway == 0 ? 1 : event_a.Spanway);
    track_->SetValidator(new wl::TRangeValidatorRus(1, tracks, RangeMessage(kTextHemEventTrackRange)));
    trackStep_->SetRange(1, tracks);
  }
}

void THemSpanStopWin::FillReasons() {
  reasons_->ClearList();
  for (const uint32_t id : HemSpanStopReasons()) {
    const char* text = ResourceText(id).narrow;
    const int i = reasons_->AddString(text ? text : "");
    // The text's number travels with the entry; Apply and the search for a stored reason use it
    // instead of the position in the list.
    reasons_->SetItemData(i, static_cast<intptr_t>(id));
  }
}

// Fills the page in a fixed order: the base finds the events, Ranges and FillReasons set limits
// and defaults, and only then do the values of an existing stop overwrite them.
void THemSpanStopWin::SetupWindow() {
  TSpanStopWin::SetupWindow();
  if (failed) {
    CloseSheet();
    return;
  }
  Ranges();
  // Only hours and minutes are shown, but the pickers keep the date they are given, so a stop
  // across midnight stays in order.
  for (wl::TDateTimePicker* p : {start_, end_}) p->SetFormat("HH':'mm");
  FillReasons();
  HemThread* t = hem.vReal.FindById(thread_id);
  if (hasRecord && t && t->ArrayBody) {
    // The stop whose note the page was given.
    for (int32_t i = 0; i + 2 < t->UsedEvents(); ++i) {
      // The loop ends two events early because the note is rebuilt from three events in a row.
      if (t->ArrayBody[i].Cat != ha_SPANSTOP || t->ArrayBody[i + 1].Cat != ha_SPANSTOP_END) continue;
      const WarningRecord note = HemSpanStopNote(t->ArrayBody[i], t->ArrayBody[i + 1], t->ArrayBody[i + 2], thread_id);
      if (!HemStoredNoteMatches(note)) continue;
      stop_kind = 1;
      // These replace the events that Locate found from the press, so the page edits the stop of
      // the note even if the last click was elsewhere.
      index_a = i;
      index_b = i + 1;
      event_a = t->ArrayBody[i];
      event_b = t->ArrayBody[i + 1];
      break;
    }
  }
  existing_ = stop_kind == 1;
  const auto reasonOff = [this] {
    reasonGiven_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
    reasons_->EnableWindow(false);
    reasons_->SetSelIndex(-1);
  };
  if (existing_) {
    const int32_t kA = station_a.km, kB = station_b.km, d = event_a.Waynum;
    // The reverse of the distance Apply stores: from stations at 20000 and 12000 and a distance of
    // 2000 comes 18000, shown as 18 and 0.
    const int32_t kilometre = kB < kA ? kA - d : kA + d;
    SetNumber(km_, kilometre / 1000);
    SetNumber(hundreds_, (kilometre % 1000) / 100);
    SetNumber(track_, event_a.Spanway == 0 ? 1 : event_a.Spanway);
    SetTimes(event_a.Moment, event_b.Moment);
    ShowDurationOf(event_a.Moment, event_b.Moment);
    if (t && t->IsEventIndex(index_b + 1) && t->ArrayBody[index_b + 1].Cat == ha_SPANSTOP_INFO) {
      HemEvent& info = t->ArrayBody[index_b + 1];
      if (info.Waynum != 0) {
        // An empty record that only carries the block, since the text is read through a record.
        WarningRecord holder{};
        SetWarningCommentBlock(holder, static_cast<uint32_t>(info.Waynum));
        const std::string text = WarningCommentText(holder);
        SpanStopSetComment(text.empty() ? std::nullopt : std::optional<std::string>(text));
      }
      int found = -1;
      for (int i = 0; i < reasons_->GetCount(); ++i)
        if (reasons_->GetItemData(i) == static_cast<intptr_t>(info.Moment)) found = i;
      if (found >= 0) {
        reasonGiven_->SetCheck(wl::TCheckBox::BF_CHECKED);
        reasons_->EnableWindow(true);
        reasons_->SetSelIndex(found);
      } else {
        // info is a reference, so this changes the event in the thread itself, without waiting for
        // Apply.
        info.Moment = kNoReasonFound;
        reasonOff();
      }
    } else {
      reasonOff();
    }
    countFrom_->EnableWindow(true);
  } else {
    // A new stop is offered five minutes each way around the press, cut to the events beside it. A
    // press at 12:00 between events at 11:57 and 12:30 gives 11:57 to 12:05, 8 minutes.
    time_t start = clickTime - 300, end = clickTime + 300;
    start = std::max(start, event_a.Moment);
    end = std::min(end, event_b.Moment);
    // Can happen when the pressed time lies far outside the two events; the stop then starts with
    // no length.
    if (end < start) end = start;
    SetTimes(start, end);
    ShowDurationOf(start, end);
    reasonOff();
    countFrom_->EnableWindow(false);
  }
  if (commentEdit_) commentEdit_->EnableWindow(true);
  if (span_ && span_->GetCount() < 2) {
    countFrom_->SetCaption(TextWithNames(kTextSpanStopFromSecond, 1, station_b.name).c_str());
  } else {
    countFrom_->SetCaption(TextWithNames(kTextSpanStopFromFirst, 1, station_a.name).c_str());
  }
  // Set last: filling the fields above raises the same notifications as typing, and the handlers
  // ignore them until now.
  ready_ = true;
}

void THemSpanStopWin::CmReasonGiven() {
  const bool on = reasonGiven_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  reasons_->EnableWindow(on);
  // The selection is cleared too, so a reason chosen earlier does not come back when the box is
  // ticked again.
  if (!on) reasons_->SetSelIndex(-1);
}

void THemSpanStopWin::CmCountFrom() {
  const bool on = countFrom_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  countFrom_->SetCaption(on ? TextWithNames(kTextSpanStopFromFirst, 1, station_a.name).c_str()
                         : TextWithNames(kTextSpanStopFromSecond, 1, station_b.name).c_str());
}

void THemSpanStopWin::CmDurationChanged() {
  if (!ready_) return;
  const int32_t minutes = EditNumber(duration_);
  // The start stays and the end follows: 10:00 and 25 minutes give 10:25. An empty field counts as
  // 0 and puts the end on the start.
  if (end_) end_->SetTime(plat::LocalFields(StartShown() + 60 * time_t{minutes}));
}

void THemSpanStopWin::CmSpanChosen() {
  // The selected entry is not read: the list holds at most two spans, so a change means the other
  // one.
  if (SpanStopSwapRow())
    Ranges();
  else
    CloseSheet();
}

// Lets the base handle the message first, then brings the duration in line after a change in
// either picker. Other notifications pass through unchanged.
wl::LRESULT THemSpanStopWin::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  const wl::LRESULT result = TSpanStopWin::WindowProc(msg, wParam, lParam);
  if (msg != wl::WM_NOTIFY || !lParam || !ready_) return result;
  const auto* info = reinterpret_cast<const wl::NMHDR*>(lParam);
  if (info->code != wl::DTN_DATETIMECHANGE) return result;
  const time_t start = StartShown();
  time_t end = EndShown();
  if (info->idFrom == static_cast<uintptr_t>(kStartPicker) && start > end) {
    // A start moved past the end takes the end along; the length is then 0 and the focus goes to
    // the duration field.
    end = start;
    end_->SetTime(plat::LocalFields(end));
  } else if (info->idFrom != static_cast<uintptr_t>(kEndPicker) && info->idFrom != static_cast<uintptr_t>(kStartPicker)) {
    return result;
  }
  const bool wasReady = ready_;
  ready_ = false;  // the duration shown follows the pickers, not the other way
  const int32_t minutes = static_cast<int32_t>((end - start) / 60);
  SetNumber(duration_, minutes);
  ready_ = wasReady;
  if (minutes == 0 && duration_) duration_->SetFocus();
  return result;
}

// Collects the fields and writes the stop. It does nothing on a failed page or one that is not
// shown, and closes the sheet when its events are no longer in the thread. Every path returns
// PSNRET_NOERROR.
int THemSpanStopWin::Apply() {
  if (failed || !SpanStopIsCurrent()) return wl::TPropertySheet::PSNRET_NOERROR;
  if (!SpanStopRefind() || index_a < 0 || index_b < 0) {
    CloseSheet();
    return wl::TPropertySheet::PSNRET_NOERROR;
  }
  HemSpanStopValues v;
  v.stationA = station_a.code;
  v.stationB = station_b.code;
  const int32_t p = Position();
  // Stored as a plain distance in metres from the first station, whichever way the kilometres run:
  // 20000 and 18000 give 2000.
  v.distance = std::abs(station_a.km - p);
  v.track = static_cast<uint8_t>(EditNumber(track_) & 0xFF);
  if (v.track == 0) v.track = 1;
  v.start = StartShown();
  // The end comes from the duration field, not from the end picker, so an empty duration gives a
  // stop of ten minutes.
  v.end = v.start + SpanStopDuration();
  const int sel = reasonGiven_->GetCheck() == wl::TCheckBox::BF_CHECKED ? reasons_->GetSelIndex() : -1;
  // -1 stands for no reason; with a comment, the note then gets the reason for a comment alone.
  v.reason = sel >= 0 ? static_cast<int32_t>(reasons_->GetItemData(sel)) : -1;
  if (const std::optional<std::string>& text = SpanStopGetComment()) v.comment = *text;
  // A new stop goes in before the later of the two events, so between them; an existing one is
  // rewritten from its begin event.
  const int32_t at = HemWriteSpanStop(hem, thread_id, existing_ ? index_a : index_b, existing_, v);
  if (at >= 0) {
    // The page now edits the stop it wrote.
    if (HemThread* t = hem.vReal.FindById(thread_id); t && t->IsEventIndex(at + 1)) {
      // Without this, a second Apply would insert another stop instead of changing the first.
      existing_ = true;
      stop_kind = 1;
      index_a = at;
      index_b = at + 1;
      event_a = t->ArrayBody[at];
      event_b = t->ArrayBody[at + 1];
    }
    if (THemGraph* graph = GraphWindow()) graph->QueueThreadRedraw(thread_id, true);
  }
  return wl::TPropertySheet::PSNRET_NOERROR;
}

// A stop not yet written has nothing to delete, so the sheet just closes. If the events cannot be
// found again, nothing happens and the sheet stays open.
void THemSpanStopWin::CmDelete() {
  if (!SpanStopRefind()) return;
  if (existing_ && HemDeleteSpanStopAt(hem, thread_id, index_a))
    if (THemGraph* graph = GraphWindow()) graph->QueueThreadRedraw(thread_id, true);
  CloseSheet();
}

// ---- the sheet ------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(THemSpanStopDlg, wl::TPropertySheet,
  wl::EvCommand(kApplyStop, &THemSpanStopDlg::CmApplyStop),
  wl::EvCommand(kCloseStop, &THemSpanStopDlg::CmCloseStop))

THemSpanStopDlg::THemSpanStopDlg(wl::TWindow* parent, const std::string& captionUtf8)
    : wl::TPropertySheet(parent, captionUtf8) {}

void THemSpanStopDlg::SetupWindow() {
  wl::TPropertySheet::SetupWindow();
  KeepWindowOnScreen(this);
}

bool THemSpanStopDlg::CreateButtons() {
  const struct {
    int id;
    uint32_t text;
  } buttons[] = {{kApplyStop, kTextSpanStopApply}, {kCloseStop, kTextSpanStopClose}};
  for (const auto& b : buttons) {
    const char* text = ResourceText(b.text).narrow;
    auto* button = new wl::TButton(this, b.id, text ? text : "", 0, 0, 51, 15, b.id == kApplyStop);
    if (!button->Create()) return false;
  }
  return true;
}

void THemSpanStopDlg::LayoutButtons() {
  // Bottom right: 901 at the right, 108 61 pixels further left.
  const wl::TRect client = GetClientRect();
  // In a client area 400 wide the buttons start at 339 and 278, each 51 wide with a gap of 10.
  int left = client.right - 61;
  for (const int id : {kApplyStop, kCloseStop}) {
    if (wl::TWindow* b = ChildWithId(id)) b->MoveWindow(wl::TRect(left, client.bottom - 20, left + 51, client.bottom - 5));
    left -= 61;
  }
}

void THemSpanStopDlg::CmApplyStop() {
  // The sheet closes only when the pages accept; otherwise it stays open with its values.
  if (ApplyPages()) Destroy(wl::IDOK);
}

void THemSpanStopDlg::CmCloseStop() { Destroy(wl::IDCANCEL); }

// Runs the sheet and returns its result. `stop` may be null, and the page then works on the thread
// marked in the graph; a given record gets its Park set to the number of the thread found. The
// page is declared after the sheet it points to, so it is destroyed first.
int RunSpanStopSheet(wl::TWindow* parent, THemGlobal& g, WarningRecord* stop) {
  const char* title = ResourceText(kTextSpanStopTitle).narrow;
  THemSpanStopDlg sheet(parent, plat::ToUtf8(title ? title : ""));
  THemSpanStopWin page(g, stop, &sheet, kDialogSpanStop);
  return sheet.Execute();
}
