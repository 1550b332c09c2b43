// The station timetable from the normative train graph.
#include "Operator/TrnScheduleDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Hem/HemGlobal.h"
#include "Lgk/ListPrint.h"
#include "Operator/ApproachDirectory.h"
#include "Operator/ApproachTrainList.h"
#include "Operator/OperatorDialogs.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/listview.h"

namespace {

// Seconds in a day; the times in the rows are kept as seconds from midnight.
constexpr int32_t kDay = 86400;
// The graph's event kinds at a station: arrival, departure, passage.
constexpr uint32_t kArrival = 0x22;
constexpr uint32_t kDeparture = 0x23;
constexpr uint32_t kPassage = 0x24;
constexpr int kColumnCount = 4;
constexpr uint32_t kHiddenThread = 1;

// In C++ the remainder keeps the sign of the dividend, so the day is added and the remainder taken
// again: -60 gives -60, then 86340, which is 23:59 of the day before.
int32_t OfDay(int64_t time) { return static_cast<int32_t>(((time % kDay) + kDay) % kDay); }

// Both ends of each range count as inside: 999 and 6001 pass, 1000 and 6000 do not.
bool InRanges(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

}  // namespace

// Copies the global graph into plain records, so that BuildScheduleRows needs no access to it.
// Hidden threads are copied too, with their flag, and dropped there.
std::vector<ScheduleThread> NormativeScheduleThreads() {
  std::vector<ScheduleThread> threads;
  Vect_thread& graph = HEM_global().vNorm;
  for (int32_t i = 0; i < graph.Count(); ++i) {
    const HemThread* t = graph.At(i);
    ScheduleThread s;
    s.hidden = (t->flags_data & kHiddenThread) != 0;
    s.number = t->TrainNumber();
    for (const HemEvent& e : graph.Events(i)) s.events.push_back({e.Cat, e.ESR, static_cast<int64_t>(e.Moment)});
    threads.push_back(std::move(s));
  }
  return threads;
}

// Gives at most one row per thread, in the order of the threads. A train must pass one box of each
// pair: 6002 needs both the ranged and the even box, 1001 the other and the odd box.
std::vector<ScheduleRow> BuildScheduleRows(const std::vector<ScheduleThread>& threads, int32_t station,
                                           const ScheduleFilter& filter) {
  std::vector<ScheduleRow> rows;
  for (const ScheduleThread& t : threads) {
    if (t.hidden) continue;
    const bool rangeBox = InRanges(t.number) ? filter.ranged : filter.other;
    const bool parityBox = (static_cast<uint32_t>(t.number) & 1) == 0 ? filter.even : filter.odd;
    if (!rangeBox || !parityBox) continue;
    ScheduleRow row;
    row.train = t.number;
    bool found = false;
    // The bound can only shrink. An arrival at index 3 of 10 events sets it to 5, so index 4 is
    // the last one looked at; a departure there completes the row, and a later return to the
    // station adds nothing.
    size_t end = t.events.size();
    for (size_t i = 0; i < end; ++i) {
      const ScheduleEvent& e = t.events[i];
      if (e.station != station) continue;
      if (e.type == kArrival || e.type == kDeparture) {
        (e.type == kArrival ? row.arrival : row.departure) = OfDay(e.time);
        found = true;
        // The walk goes on only while this station's arrivals and
        // departures follow one another.
        end = std::min(end, i + 2);
      } else if (e.type == kPassage) {
        // A passage fills both times with the same second, so the dwell below comes out as 0,
        // which ShowRows leaves blank.
        row.arrival = row.departure = OfDay(e.time);
        found = true;
        break;
      }
    }
    if (!found) continue;
    // A dwell needs both times. Wrapping the difference handles a stop over midnight: arrival
    // 86100 (23:55) and departure 300 (00:05) differ by -85800, which becomes 600, ten minutes.
    if (row.arrival != kNoScheduleTime && row.departure != kNoScheduleTime)
      row.dwell = OfDay(static_cast<int64_t>(row.departure) - row.arrival);
    rows.push_back(row);
  }
  return rows;
}

// Returns -1, 0 or 1 multiplied by the direction, which is 1 for ascending and -1 for descending.
// Trains 12 and 40 with direction -1 give 1, so 40 comes first. The subtraction is done in 64 bits
// so that extreme values cannot overflow, and an unknown column makes all rows equal.
int ScheduleComparator(const ScheduleRow& a, const ScheduleRow& b, int column, int direction) {
  int64_t d = 0;
  switch (column) {
    case 0: d = static_cast<int64_t>(a.train) - b.train; break;
    case 1: d = static_cast<int64_t>(a.arrival) - b.arrival; break;
    case 2: d = static_cast<int64_t>(a.departure) - b.departure; break;
    case 3: d = static_cast<int64_t>(a.dwell) - b.dwell; break;
    default: return 0;
  }
  return (d > 0) - (d < 0) ? ((d > 0) - (d < 0)) * direction : 0;
}

// Returns an index into the rows as given, or -1 when there are none. An arrival counts one second
// further away than a departure at the same distance. With now at 36000, an arrival at 36000 and a
// departure at 36001 both measure 1.
int NearestScheduleRow(const std::vector<ScheduleRow>& rows, int32_t now) {
  int best = -1;
  int64_t bestDistance = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int64_t d = std::min<int64_t>(std::llabs(static_cast<int64_t>(rows[i].departure) - now),
                                        std::llabs(static_cast<int64_t>(rows[i].arrival) - now) + 1);
    // With equal distances the later row wins, so the result depends on the order in which the
    // rows are passed.
    if (best < 0 || d <= bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

// Seconds are cut off, not rounded: 3725 gives 01:02. The dwell is printed with it too, so 600
// seconds read 00:10.
std::string ScheduleClockText(int32_t second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", OfDay(second) / 3600, OfDay(second) / 60 % 60);
  return text;
}

// ------------------------------------------------------------ the dialog

DEFINE_RESPONSE_TABLE1(TTrnScheduleDlg, TRpcDialog, wl::EvCommand(TTrnScheduleDlg::kClose, &TTrnScheduleDlg::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &TTrnScheduleDlg::CmClose),
                       wl::EvCommand(TTrnScheduleDlg::kEven, &TTrnScheduleDlg::CmEven),
                       wl::EvCommand(TTrnScheduleDlg::kOdd, &TTrnScheduleDlg::CmOdd),
                       wl::EvCommand(TTrnScheduleDlg::kRanged, &TTrnScheduleDlg::CmRanged),
                       wl::EvCommand(TTrnScheduleDlg::kOther, &TTrnScheduleDlg::CmOther),
                       wl::EvCommand(TTrnScheduleDlg::kPrint, &TTrnScheduleDlg::CmPrint),
                       wl::EvCommand(TTrnScheduleDlg::kApproach, &TTrnScheduleDlg::CmApproach),
                       wl::EvChildNotify(TTrnScheduleDlg::kList, wl::LVN_COLUMNCLICK, &TTrnScheduleDlg::ColumnClicked),
                       wl::EvSizeMsg())

TTrnScheduleDlg::TTrnScheduleDlg(wl::TWindow* parent, const StationRecord& station)
    : TRpcDialog(parent, wl::TResId(kTrnScheduleDialog)), stationCode_(station.EsrCode) {
  list_ = new wl::TListWindowEx(this, kList, nullptr, "\\TrnScheduleList", kColumnCount);
  neighbourBox_ = new wl::TComboBox(this, kNeighbours);
  // Rebuild reads the boxes by position, so this order must stay even, odd, ranged, other.
  const int ids[4] = {kEven, kOdd, kRanged, kOther};
  for (int i = 0; i < 4; ++i) boxes_[i] = new wl::TCheckBox(this, ids[i]);
  // No pointer to the buttons is kept, as a parent window deletes its children; Destroy takes the
  // same rule into account for the dialog itself.
  new wl::TButtonBorl(this, kClose);
  new wl::TButtonBorl(this, kPrint);
  new wl::TButtonBorl(this, kApproach);
}

// Serves as the window's caption and as the title of the printed list. The cut at 255 counts
// bytes, not letters.
std::string TTrnScheduleDlg::Caption() const {
  return ("Расписание движения для ст. " + StationDisplayName(stationCode_)).substr(0, 255);
}

void TTrnScheduleDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  resize_.SetWindow(this);
  resize_.AddControl(kList, wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                                wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows);
  for (int id : {int(kClose), int(kEven), int(kOdd), int(kRanged), int(kOther), int(kPrint), int(kNeighbours), int(kApproach)})
    resize_.AddControl(id, wl::CCtrlResize::kBottomFollows);
  resize_.Remember();
  SetCaption(Caption().c_str());
  // A client width of 500 gives a unit of 100: three columns of 100 and a last one of 175, leaving
  // 25 free. The floor of 20 keeps the last column's width positive at 15 in a very narrow list.
  const int w = std::max(list_->GetClientRect().Width() / 5, 20);
  const char* titles[kColumnCount] = {"№ поезда", "Приб. ст.", "Отпр. ст.", "Стоянка"};
  for (int c = 0; c < kColumnCount; ++c) list_->InsertColumn(c, plat::ToUtf8(titles[c]), c == 3 ? 2 * w - 25 : w);
  // The columns must exist before their saved settings are loaded; Destroy saves them again.
  list_->LoadColumns();
  // Rebuild reads the boxes, so they are checked before it runs; the first list then holds every
  // visible train that has an event at the station.
  for (wl::TCheckBox* b : boxes_) b->SetCheck(wl::TCheckBox::BF_CHECKED);
  // CmApproach uses the box's selected index directly in this vector, so the names must stand in
  // the box in the same order as the codes.
  neighbours_ = ApproachNeighbourCodes(stationCode_);
  for (int32_t code : neighbours_) neighbourBox_->AddString(StationDisplayName(code).substr(0, 200).c_str());
  if (neighbours_.empty()) {
    neighbourBox_->EnableWindow(false);
    if (wl::TWindow* b = ChildWithId(kApproach)) b->EnableWindow(false);
  } else {
    neighbourBox_->SetSelIndex(0);
  }
  Rebuild();
}

// Unchecking a box checks its partner, since with both off no train could pass that pair and the
// list would be empty.
void TTrnScheduleDlg::Filtered(int box, int partner) {
  auto* b = dynamic_cast<wl::TCheckBox*>(ChildWithId(box));
  auto* p = dynamic_cast<wl::TCheckBox*>(ChildWithId(partner));
  // Each pair keeps one box checked.
  if (b && p && b->GetCheck() != wl::TCheckBox::BF_CHECKED) p->SetCheck(wl::TCheckBox::BF_CHECKED);
  Rebuild();
}

// Reads the graph anew, so a change of filter also picks up changes in the graph. Sorting goes
// through ShowRows alone and reuses the rows already built.
void TTrnScheduleDlg::Rebuild() {
  ScheduleFilter f;
  f.even = boxes_[0]->GetCheck() == wl::TCheckBox::BF_CHECKED;
  f.odd = boxes_[1]->GetCheck() == wl::TCheckBox::BF_CHECKED;
  f.ranged = boxes_[2]->GetCheck() == wl::TCheckBox::BF_CHECKED;
  f.other = boxes_[3]->GetCheck() == wl::TCheckBox::BF_CHECKED;
  rows_ = BuildScheduleRows(NormativeScheduleThreads(), stationCode_, f);
  ShowRows();
}

// Sorts indices and leaves rows_ in graph order. The sort is stable, so rows equal in the chosen
// column keep that order in either direction.
void TTrnScheduleDlg::ShowRows() {
  std::vector<size_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return ScheduleComparator(rows_[a], rows_[b], sortColumn_, direction_) < 0;
  });
  list_->DeleteAllItems();
  // Holds the rows in display order, so that the index found by NearestScheduleRow is also the
  // list's item index.
  std::vector<ScheduleRow> shown;
  for (size_t i : order) {
    const ScheduleRow& r = rows_[i];
    const int item = list_->InsertItem(-1, std::to_string(r.train));
    if (r.arrival != kNoScheduleTime) list_->SetItemText(item, 1, ScheduleClockText(r.arrival));
    if (r.departure != kNoScheduleTime) list_->SetItemText(item, 2, ScheduleClockText(r.departure));
    if (r.dwell != 0 && r.dwell != kNoScheduleTime) list_->SetItemText(item, 3, ScheduleClockText(r.dwell));
    // Links the item to its place in rows_, which ShownRows reads back. The link holds only until
    // rows_ is replaced, so a rebuild must be followed by ShowRows.
    list_->SetItemData(item, static_cast<intptr_t>(i));
    shown.push_back(r);
  }
  list_->SetSortDescending(direction_ < 0);
  list_->SetSortImage(sortColumn_, true);
  const int nearest = NearestScheduleRow(shown, static_cast<int32_t>(GameClock::Instance().Now() % kDay));
  if (nearest >= 0) list_->SetSelectedIndex(nearest);
}

std::vector<ScheduleRow> TTrnScheduleDlg::ShownRows() const {
  std::vector<ScheduleRow> shown;
  for (int i = 0; i < list_->GetItemCount(); ++i) shown.push_back(rows_[static_cast<size_t>(list_->GetItemData(i))]);
  return shown;
}

int TTrnScheduleDlg::Selected() const { return list_->GetSelectedIndex(); }

void TTrnScheduleDlg::ColumnClicked() { SortBy(list_->ClickedColumn()); }

// A repeated column reverses the direction; a new one starts ascending after the old sort marks
// are cleared. A column outside 0 to 3 changes nothing.
void TTrnScheduleDlg::SortBy(int column) {
  if (column < 0 || column >= kColumnCount) return;
  if (column == sortColumn_) {
    direction_ = -direction_;
  } else {
    list_->ClearSortImages();
    sortColumn_ = column;
    direction_ = 1;
  }
  ShowRows();
}

void TTrnScheduleDlg::CmPrint() { PrintListWindow(*list_, kColumnCount, "", Caption().c_str()); }

void TTrnScheduleDlg::CmApproach() {
  const int i = neighbourBox_->GetSelIndex();
  // Covers a box with no selection, as when the station has no neighbours.
  if (i < 0 || static_cast<size_t>(i) >= neighbours_.size()) return;
  OpenApproachTrainListByCode(stationCode_, neighbours_[static_cast<size_t>(i)]);
}

void TTrnScheduleDlg::Destroy(int retVal) {
  // Asked before the base call, which takes the window away; the columns too can be saved only
  // while the list still exists. Without a window no deletion is posted, so OpenTrnScheduleDlg can
  // delete a dialog whose creation failed.
  const bool hadWindow = IsWindow();
  if (hadWindow) list_->SaveColumns();
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || deletePosted_) return;
  // Deleted once the call that closed it has returned, out of its parent's
  // children so that a parent going first does not delete it twice.
  deletePosted_ = true;
  SetParent(nullptr);
  wl::PostCall([this] { delete this; });
}

void TTrnScheduleDlg::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

// Returns null for a missing station or a failed creation. Otherwise the dialog deletes itself
// after it is closed, so the caller must not delete the result or use it after that.
wl::TWindow* OpenTrnScheduleDlg(wl::TWindow* parent, const StationRecord* station) {
  if (station == nullptr) return nullptr;
  auto* d = new TTrnScheduleDlg(parent, *station);
  if (!d->Create()) {
    delete d;
    return nullptr;
  }
  d->Show(wl::SW_SHOW);
  return d;
}
