// The thread history dialog.
#include "HemWindow/ThreadHistory.h"

#include <cstdio>
#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemNorm.h"
#include "Hem/HemThreadDebug.h"
#include "Hem/VectThread.h"
#include "Lgk/ListPrint.h"
#include "platform/codepage.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

constexpr int kTabs = 101;
constexpr int kTimetable = 102;
constexpr int kStations = 104;
constexpr int kSpans = 105;
constexpr unsigned kClose = 901;
constexpr int kPrint = 909;
constexpr int kCaptionLength = 20;

constexpr uint32_t kTextStationColumn = 35921;
constexpr uint32_t kTextActualRunColumn = 35922;
constexpr uint32_t kTextParkColumn = kTextSpecWayPark, kTextWayColumn = kTextSpecWayWay, kTextArrivalColumn = 13237,
                   kTextDepartureColumn = 13238, kTextArrivalDeviation = 13239, kTextDepartureDeviation = 13240,
                   kTextNormRunColumn = 13241, kTextDeviationColumn = 13242, kTextHistoryCaption = 13245,
                   kTextNotDeparted = 13246, kTextFormed = 13247, kTextTimetableTab = 13248, kTextSpansTab = 13249,
                   kTextHistoryTitle = 13250;

std::string Text(uint32_t id) { return plat::ToUtf8(ResourceText(id).narrow); }

// The index is a fixed-size array that may be full without a terminating zero, so its length is
// limited to the array size.
std::string IndexOf(const HemThread& t) { return std::string(t.ident.index, strnlen(t.ident.index, sizeof t.ident.index)); }

// The moment of the last event counted by fact: with fact 3 it is events[2]. 0 means there is no
// such event.
time_t LastFact(const HemThread& t, const HemEvent* events) { return t.fact > 0 && events ? events[t.fact - 1].Moment : 0; }

// The caption text with the thread's caption in its one "%s".
std::string Caption(const std::string& threadCaption) {
  const std::string f = ResourceText(kTextHistoryCaption).narrow;
  const size_t at = f.find("%s");
  // The text is used only if its single '%' is the one of "%s"; otherwise the thread's caption
  // stands alone. "History %s" with "2014" gives "History 2014", while "100% %s" gives just
  // "2014". Joining the parts by hand keeps the resource text from being run as a printf format.
  if (at == std::string::npos || f.find('%', at + 2) != std::string::npos || f.find('%') != at) return threadCaption;
  return f.substr(0, at) + threadCaption + f.substr(at + 2);
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TThreadHistory, TRpcDialog,
  wl::EvCommand(kClose, &TThreadHistory::CmClose),
  wl::EvCommand(kPrint, &TThreadHistory::CmPrint),
  wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &TThreadHistory::ShowTab))

TThreadHistory::TThreadHistory(wl::TWindow* parent, THemGlobal& graph, uint16_t threadId, unsigned resId,
                               wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module),
      TrainInfoWnd([&] {
        const HemThread* t = graph.vReal.FindById(threadId);
        return t ? IndexOf(*t) : std::string();
      }(), TrainInfoWnd::kThreadHistory),
      graph_(graph),
      id_(threadId) {
  tabs_ = new wl::TTabControl(this, kTabs);
  timetable_ = new wl::TListView(this, kTimetable);
  stations_ = new wl::TListView(this, kStations);
  spans_ = new wl::TListView(this, kSpans);
}

TThreadHistory::~TThreadHistory() = default;

void TThreadHistory::SetupWindow() {
  TRpcDialog::SetupWindow();
  tabs_->Add(Text(kTextTimetableTab));
  tabs_->Add(Text(kTextSpansTab));
  tabs_->SetSel(0);
  const struct {
    uint32_t text;
    int width;
  } columns[] = {{kTextStationColumn, 76},    {kTextParkColumn, 10},       {kTextWayColumn, 10},
                 {kTextArrivalColumn, 64},    {kTextDepartureColumn, 79},  {kTextArrivalColumn, 64},
                 {kTextDepartureColumn, 79},  {kTextArrivalDeviation, 63}, {kTextDepartureDeviation, 61}};
  int c = 0;
  // The nine columns must keep the order of HemHistoryRow::columns, which Rebuild copies by
  // position. Arrival and departure appear twice, at 3 and 4 and at 5 and 6; the trace takes the
  // second pair as the actual times.
  for (const auto& col : columns) timetable_->InsertColumn(c++, Text(col.text), col.width);
  stations_->InsertColumn(0, Text(kTextStationColumn), stations_->GetClientRect().Width());
  // Column 0 has no width or text; Rebuild puts the norm, the actual run and the deviation in
  // columns 1 to 3.
  spans_->InsertColumn(0, "", 0);
  spans_->InsertColumn(1, Text(kTextNormRunColumn), 80);
  spans_->InsertColumn(2, Text(kTextActualRunColumn), 80);
  spans_->InsertColumn(3, Text(kTextDeviationColumn), 80);
  stations_->SetMultipleSelection(true);
  spans_->SetMultipleSelection(true);
  if (wl::TWindow* print = ChildWithId(kPrint)) print->EnableWindow(false);
  // Fills the lists at once, so that the window does not stay empty until the first timer tick.
  ShowThread(id_);
  timer_ = SetTimer(kThreadHistoryTimer, kThreadHistoryPeriodMs);
}

void TThreadHistory::Destroy(int retVal) {
  // The timer is stopped while the window still exists, and clearing the flag keeps a second call
  // from stopping it again.
  if (timer_ && IsWindow()) KillTimer(kThreadHistoryTimer);
  timer_ = false;
  TRpcDialog::Destroy(retVal);
}

// Points the window at a thread, where 0 means the one it already shows. SetupWindow uses it for
// the first fill and OpenThreadHistory to switch a window that is already open.
void TThreadHistory::ShowThread(uint16_t threadId) {
  const int32_t index = graph_.vReal.IndexOf(threadId ? threadId : id_);
  const HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
  // A thread that is gone or has no fact events leaves the id, caption and rows as they were.
  if (t && t->fact > 0) {
    id_ = t->ThId;
    SetCaption(Caption(t->GetCaption(kCaptionLength, false, false)).c_str());
    index_ = IndexOf(*t);
    // Index and reference moment are stored here, and the timer's rebuilds search with the same
    // pair until ShowThread next accepts a thread.
    reference_ = LastFact(*t, graph_.vReal.Events(index).data());
    Rebuild();
  }
  ShowTab();
  KeepOnScreen();
}

// Runs on each timer tick as well as from ShowThread. It gathers the threads that belong to the
// stored index and reference and puts the rows of all of them into the same three lists.
void TThreadHistory::Rebuild() {
  if (!IsWindow()) return;
  ++rebuilds_;
  const std::vector<uint16_t> ids = HemHistoryThreads(graph_.vReal, index_.c_str(), reference_);
  // When no threads are found, the method returns before clearing, so the last known history stays
  // on screen.
  if (ids.empty()) return;
  timetable_->DeleteAllItems();
  stations_->DeleteAllItems();
  spans_->DeleteAllItems();
  // The entries hold row numbers of the spans list and must be dropped together with its rows.
  spanEntries_.clear();
  const std::string notDeparted = ResourceText(kTextNotDeparted).narrow;
  const std::string formed = ResourceText(kTextFormed).narrow;
  // The trace keeps what the timetable shows whenever it changes: the
  // train, then per row the station, actual arrival and departure and the
  // deviation at departure (at arrival for a row without one).
  std::string trace;
  int32_t number = 0;
  for (uint16_t id : ids) {
    const int32_t index = graph_.vReal.IndexOf(id);
    const HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
    if (!t) continue;
    const HemEvent* events = graph_.vReal.Events(index).data();
    // The first thread that yields a nonzero number names the train in the trace, its
    // TrainNumber() being preferred to the number in ident.
    if (number == 0) number = t->TrainNumber() ? t->TrainNumber() : t->ident.numberTrain;
    for (const HemHistoryRow& row : HemHistoryTimetableRows(*t, events, HemNormTimeAt, notDeparted, formed)) {
      const int item = timetable_->InsertItem(timetable_->GetItemCount(), plat::ToUtf8(row.columns[0]));
      for (int c = 1; c < 9; ++c) timetable_->SetItemText(item, c, plat::ToUtf8(row.columns[c]));
      const std::string& deviation = row.columns[8] != "---" ? row.columns[8] : row.columns[7];
      trace += "\n  " + row.columns[0] + " " + row.columns[5] + " " + row.columns[6] + " " + deviation;
    }
    const HemHistorySpans spans = HemHistorySpanRows(*t, events, graph_.runTimes);
    for (const HemHistoryStation& s : spans.stations) {
      const int item = stations_->InsertItem(stations_->GetItemCount(), plat::ToUtf8(s.name));
      stations_->SetItemData(item, s.esr);
    }
    for (const HemHistorySpan& s : spans.spans) {
      const int item = spans_->InsertItem(spans_->GetItemCount(), "");
      spans_->SetItemText(item, 1, s.norm);
      spans_->SetItemText(item, 2, s.actual);
      spans_->SetItemText(item, 3, s.deviation);
      spans_->SetItemData(item, static_cast<intptr_t>(s.itemData));
      // Ties the list row to its two stations for CoupleStation, and to the thread and item data
      // from which CoupleSpan finds the ends again.
      spanEntries_.push_back({s.laterEsr, s.earlierEsr, item, id, s.itemData});
    }
  }
  if (wl::TWindow* print = ChildWithId(kPrint)) print->EnableWindow(timetable_->GetItemCount() > 0);
  trace = "Thread history: train " + std::to_string(number) + trace;
  // Timer rebuilds mostly repeat the same text, so it is compared with the last one written and
  // unchanged histories add nothing to the trace.
  if (trace != traced_) {
    traced_ = trace;
    DebugTrace().Print(trace);
    DebugTrace().Flush();
  }
}

// Tab 1 shows the stations and spans lists side by side in place of the timetable. Rebuild fills
// all three whichever tab is open, so switching just changes what is visible.
void TThreadHistory::ShowTab() {
  const bool spans = tabs_->GetSel() == 1;
  timetable_->Show(spans ? wl::SW_HIDE : wl::SW_SHOW);
  stations_->Show(spans ? wl::SW_SHOW : wl::SW_HIDE);
  spans_->Show(spans ? wl::SW_SHOW : wl::SW_HIDE);
}

void TThreadHistory::EvTimer(unsigned timerId) {
  if (timerId == kThreadHistoryTimer) {
    Rebuild();
    return;
  }
  TRpcDialog::EvTimer(timerId);
}

// Selects the spans that have the station at either end: station 100 selects both 200-100 and
// 100-50. A row outside the list returns before anything is cleared, so the spans keep their
// selection.
void TThreadHistory::CoupleStation(int row) {
  if (row < 0 || row >= stations_->GetItemCount()) return;
  const int32_t esr = static_cast<int32_t>(stations_->GetItemData(row));
  for (int i = 0; i < spans_->GetItemCount(); ++i) spans_->SetItemSelected(i, false);
  for (const SpanEntry& e : spanEntries_)
    if (e.laterEsr == esr || e.earlierEsr == esr) spans_->SetItemSelected(e.row, true);
}

// The reverse of CoupleStation: selects the stations at the two ends of a span. The old selection
// is cleared first, so a row of -1 leaves no station selected.
void TThreadHistory::CoupleSpan(int row) {
  for (int i = 0; i < stations_->GetItemCount(); ++i) stations_->SetItemSelected(i, false);
  for (const SpanEntry& e : spanEntries_) {
    if (e.row != row) continue;
    // The events the span names are read only when the thread still has them.
    const int32_t index = graph_.vReal.IndexOf(e.threadId);
    const HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
    if (!t) return;
    const HemSpanStations ends = HemSpanStationsOfItem(*t, graph_.vReal.Events(index).data(), e.itemData);
    for (int i = 0; i < stations_->GetItemCount(); ++i) {
      const int32_t esr = static_cast<int32_t>(stations_->GetItemData(i));
      // A station code of 0 is not matched, since it would otherwise be selected for an end that
      // is 0 too.
      if (esr != 0 && (esr == ends.later || esr == ends.earlier)) stations_->SetItemSelected(i, true);
    }
    return;
  }
}

wl::LRESULT TThreadHistory::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if ((id == kStations || id == kSpans) && control != wl::kNoHandle && notifyCode == wl::LVN_SELCHANGE) {
    // Selecting rows in one list makes that list send its own selection change. The flag swallows
    // it; without it the two lists would go on changing each other and the user's own selection
    // would be lost.
    if (coupling_) return 0;
    coupling_ = true;
    if (id == kStations)
      CoupleStation(stations_->GetSelectedIndex());
    else
      CoupleSpan(spans_->GetSelectedIndex());
    coupling_ = false;
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TThreadHistory::CmClose() { Destroy(); }

// Prints the nine timetable columns even when the spans tab is the one shown.
void TThreadHistory::CmPrint() { PrintListWindow(*timetable_, 9, ResourceText(kTextHistoryTitle).narrow, ""); }

// Keeps one history window per train index: an open one is switched to the given thread, otherwise
// a new one is created. Returns null when the thread is unknown or the window cannot be created.
TThreadHistory* OpenThreadHistory(wl::TWindow* parent, THemGlobal& graph, uint16_t threadId) {
  const HemThread* t = graph.vReal.FindById(threadId);
  if (!t) return nullptr;
  const std::string index = IndexOf(*t);
  if (TrainInfoWnd* open = TrainInfoWnd::Find(index, TrainInfoWnd::kThreadHistory)) {
    open->ShowThread(threadId);
    return dynamic_cast<TThreadHistory*>(open);
  }
  // Allocated on the heap because the window stays open after this function returns; it is deleted
  // here just when Create fails.
  auto* dialog = new TThreadHistory(parent, graph, threadId);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  dialog->Show(wl::SW_SHOW);
  return dialog;
}
