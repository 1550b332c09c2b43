/*
 * Shows the trains that can be forecast and lets the user mark which normative threads are
 * predicted. BuildNormTrainRecords takes a snapshot of the graph when the window opens, and Fill
 * shows the part of it that passes the even and odd boxes. Each row carries the index of its
 * record, so sorting and filtering never disturb the records. Marks flipped in the list change
 * just the records until Apply hands them to ApplyNormTrainMarks, which alters the graph. Sort
 * column and direction are globals shared by successive openings of the dialog.
 */
#include "Prd/NormForecastDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemNorm.h"
#include "Hem/HemProperties.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastServices.h"
#include "Prd/PredictedThreads.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"

namespace {

enum : int { kNumberColumn, kStationColumn, kTimeColumn, kDeviationColumn, kColumns };
// An executed train of the number seen this recently keeps the normative
// train out of the list; a normative train is listed from this long before
// now to this long after it.
constexpr int32_t kRecentTrain = 43200;
// Both are in seconds: with now at 100000 a normative train is listed when its planned moment lies
// from 98200 to 143200, that is 30 minutes back and 12 hours ahead.
constexpr int32_t kListedBefore = 1800, kListedAfter = 43200;
constexpr size_t kStationNameLimit = 39;
constexpr uint32_t kImageMask = 0xFF00FF;
// The icon of a row: marked or not, and whether the number has a calendar.
constexpr int kImageMarked = 1, kImageNoCalendar = 2;
// The icon takes the first pixels of a row.
constexpr int kIconWidth = 20;

// The sort column and its direction stay for the program's run.
int g_sortColumn = kNumberColumn;
int g_sortDirection = 1;

// Both ranges include their ends, so 999 and 6001 pass while 0, 1000 and 6000 do not.
bool ForecastNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

bool CalendarFlag(int32_t number) {
  bool found = false;
  return HemNormCalendar(number, found).has;
}

// An executed train of `number`, not predicted, whose last fact event lies
// within the last 12 hours.
bool RecentlyRun(THemGlobal& g, int32_t number, int32_t now) {
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    const HemThread* t = g.vReal.At(i);
    if ((t->flags_data & TF_PREDICT) || t->ident.numberTrain != number || t->fact <= 0 || !t->ArrayBody) continue;
    // fact counts the events that have happened, so the last of them is at fact - 1; the test
    // above keeps fact at 1 or more. The subtraction is done in 64 bits so that it cannot
    // overflow.
    if (t->ArrayBody[t->fact - 1].Moment >= int64_t{now} - kRecentTrain) return true;
  }
  return false;
}

// The first event of `t` at a station of the forecast's list; -1 for none.
int32_t FirstListedEvent(const HemThread& t) {
  if (!t.ArrayBody) return -1;
  for (int32_t i = 0; i < t.UsedEvents(); ++i)
    if (t.ArrayBody[i].IsStationEvent() && ForecastStationListed(t.ArrayBody[i].ESR)) return i;
  return -1;
}

// The two flags add up to an index into the image strip: 0 is unmarked with a calendar, 1 marked
// with a calendar, 2 unmarked without one, 3 marked without one. The strip's pictures must keep
// this order.
int ImageOf(const NormTrainRecord& r) {
  return (r.mark ? kImageMarked : 0) + (r.calendar == 0 ? kImageNoCalendar : 0);
}

std::string MomentText(int32_t moment) {
  const time_t t = moment;
  struct tm parts {};
  char text[32] = "";
  // A moment that cannot be converted leaves the text empty.
  if (localtime_r(&t, &parts) != nullptr) std::strftime(text, sizeof text, "%H:%M %d.%m", &parts);
  return text;
}

// Returns the name in the list's own code page, cut to the limit before Fill converts it to UTF-8,
// so the cut cannot split a UTF-8 character. An unknown station or station 0 gives an empty name.
std::string StationName(int32_t station) {
  if (station == 0) return {};
  for (const ForecastStationEntry& s : ForecastStationList())
    if (s.station == station) return s.name.substr(0, kStationNameLimit);
  return {};
}

int Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

std::string Utf8Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  std::string s = plat::ToUtf8(text ? text : "");
  // Drops the accelerator marks of the resource text. The character is ASCII, so removing it from
  // UTF-8 leaves the other characters whole.
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

}  // namespace

// Works in two passes: the predicted threads of vReal come first, then the normative threads of
// vNorm that no record of the same number already points to. The order matters, because the second
// pass looks through the first one's records to avoid listing a train twice.
std::vector<NormTrainRecord> BuildNormTrainRecords(THemGlobal& g, int32_t now) {
  // FirstListedEvent and StationName both search this list; while it is empty no event would count
  // as listed and the normative pass would add nothing.
  if (ForecastStationList().empty()) ForecastStationListReset(g);
  std::vector<NormTrainRecord> records;
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    const HemThread* p = g.vReal.At(i);
    const int32_t number = p->ident.numberTrain;
    if (!(p->flags_data & TF_PREDICT) || !ForecastNumber(number) || RecentlyRun(g, number, now)) continue;
    NormTrainRecord r{};
    r.realId = p->ThId;
    r.number = number;
    r.row = i;
    r.calendar = CalendarFlag(number) ? 1 : 0;
    // A predicted thread already exists for this record, so it starts marked whatever the flag of
    // its normative thread says.
    r.mark = 1;
    const int32_t at = FirstListedEvent(*p);
    // A predicted thread that touches no listed station still gets a record, with station and
    // forecast time left at 0. In the normative pass such a thread is skipped.
    if (at >= 0) {
      r.station = p->ArrayBody[at].ESR;
      r.forecastTime = static_cast<int32_t>(p->ArrayBody[at].Moment);
    }
    NormativeMatch match;
    // Without a match normId stays 0, and ApplyNormTrainMarks then works on the predicted thread
    // itself.
    if (FindNormativeThread(*p, g.vNorm, match)) {
      r.normId = match.thId;
      r.plannedTime = match.moment;
    }
    records.push_back(r);
  }
  for (int32_t k = 0; k < g.vNorm.Count(); ++k) {
    const HemThread* n = g.vNorm.At(k);
    const int32_t number = n->ident.numberTrain;
    if (!ForecastNumber(number) || RecentlyRun(g, number, now)) continue;
    const int32_t at = FirstListedEvent(*n);
    if (at < 0) continue;
    const int64_t planned = n->ArrayBody[at].Moment;
    if (planned < int64_t{now} - kListedBefore || planned > int64_t{now} + kListedAfter) continue;
    // The number alone is not enough: two normative threads may share it, and the second must
    // still be listed when a record is tied to the first.
    const bool known = std::any_of(records.begin(), records.end(), [&](const NormTrainRecord& r) {
      return r.number == number && r.normId == n->ThId;
    });
    if (known) continue;
    NormTrainRecord r{};
    r.normId = n->ThId;
    r.number = number;
    r.station = n->ArrayBody[at].ESR;
    r.plannedTime = static_cast<int32_t>(planned);
    // Here row is an index into vNorm, while in the records of the first pass it is an index into
    // vReal; realId, left at 0, tells the two apart.
    r.row = k;
    r.calendar = CalendarFlag(number) ? 1 : 0;
    r.mark = (n->flags_data & TF_PREDICT) ? 1 : 0;
    records.push_back(r);
  }
  return records;
}

// Gives forecast minus plan as hours and minutes, with seconds dropped: -3725 seconds is 62 whole
// minutes and reads -01:02. A time of 0 counts as missing; dashes mean there is a plan but no
// forecast, asterisks mean there is no plan.
std::string NormTrainDeviationText(const NormTrainRecord& r) {
  const int32_t forecast = r.forecastTime, planned = r.plannedTime;
  if (forecast != 0 && planned != 0) {
    const int64_t d = int64_t{forecast} - planned;
    const int64_t minutes = std::llabs(d) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld", d < 0 ? "-" : "", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
  }
  return planned != 0 ? "  ---" : "  ***";
}

// Brings the graph into line with the marks, record by record. A record with a normative thread is
// settled through that thread's flag.
void ApplyNormTrainMarks(THemGlobal& g, const std::vector<NormTrainRecord>& records) {
  for (const NormTrainRecord& r : records) {
    const uint16_t normId = static_cast<uint16_t>(r.normId), realId = static_cast<uint16_t>(r.realId);
    HemThread* n = r.normId != 0 ? g.vNorm.FindById(normId) : nullptr;
    if (n == nullptr) {
      // A predicted train without its normative thread goes when unmarked.
      if (!r.mark && r.realId != 0) {
        if (const HemThread* p = g.vReal.FindById(realId); p && (p->flags_data & TF_PREDICT)) g.vReal.RemoveById(realId);
      }
      continue;
    }
    // The flag is read afresh for each record because TogglePredict inverts it. When two unmarked
    // records name the same normative thread, the first clears the flag and the second finds
    // nothing to do; an unconditional call would set it again.
    const bool marked = (n->flags_data & TF_PREDICT) != 0;
    if (marked != (r.mark != 0)) TogglePredict(g, normId);
  }
}

// ------------------------------------------------------------ comparator

int myTLwComparator::Compare(const NormTrainRecord& a, const NormTrainRecord& b) const {
  int result = 0;
  switch (column_) {
    case kNumberColumn: result = Sign(int64_t{a.number} - b.number); break;
    case kStationColumn: {
      const std::string x = StationName(a.station), y = StationName(b.station);
      result = Sign(x.compare(y));
      break;
    }
    case kTimeColumn: {
      // Uses the same choice as the time cell in Fill, forecast first and plan otherwise, so the
      // order matches what is shown.
      auto shown = [](const NormTrainRecord& r) -> int64_t { return r.forecastTime != 0 ? r.forecastTime : r.plannedTime; };
      result = Sign(shown(a) - shown(b));
      break;
    }
    case kDeviationColumn: {
      auto deviation = [](const NormTrainRecord& r) -> int64_t {
        const int32_t f = r.forecastTime, p = r.plannedTime;
        // A train lacking either time counts as deviation 0 and sorts together with the trains
        // that run to plan.
        return f != 0 && p != 0 ? int64_t{f} - p : 0;
      };
      result = Sign(deviation(a) - deviation(b));
      break;
    }
    default: break;
  }
  return direction_ * result;
}

// The item data are indices into the records, not row numbers. An index outside the records
// compares as equal instead of reading past the end.
int myTLwComparator::Compare(intptr_t itemData1, intptr_t itemData2, intptr_t) const {
  const auto in = [this](intptr_t d) { return d >= 0 && static_cast<size_t>(d) < records_.size(); };
  if (!in(itemData1) || !in(itemData2)) return 0;
  return Compare(records_[static_cast<size_t>(itemData1)], records_[static_cast<size_t>(itemData2)]);
}

// ------------------------------------------------------------ TNormForecastDlg

DEFINE_RESPONSE_TABLE1(TNormForecastDlg, TRpcDialog,
  wl::EvCommand(kNormForecastApply, &TNormForecastDlg::Apply),
  wl::EvCommand(kNormForecastClose, &TNormForecastDlg::CmCancel),
  wl::EvCommand(kNormForecastEven, &TNormForecastDlg::CmRefill),
  wl::EvCommand(kNormForecastOdd, &TNormForecastDlg::CmRefill))

TNormForecastDlg::TNormForecastDlg(wl::TWindow* parent, THemGlobal& graph, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kNormForecastTemplate), module), TRegPosSaveWindow("TNormForecastDlg"),
      graph_(graph) {
  list_ = new wl::TListWindowEx(this, kNormForecastList, module, "TNormForecastDlg", kColumns);
  even_ = new wl::TCheckBox(this, kNormForecastEven);
  odd_ = new wl::TCheckBox(this, kNormForecastOdd);
}

void TNormForecastDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const uint32_t titles[kColumns] = {kTextNormForecastTrain, kTextNormForecastStation, kTextNormForecastTime,
                                     kTextNormForecastDeviation};
  const int defaults[kColumns] = {44, 120, 80, 80};
  for (int c = 0; c < kColumns; ++c) {
    // A title character taken as 6 pixels.
    const char* narrow = ResourceText(titles[c]).narrow;
    // A title of 12 bytes needs 12 * 6 + 20 = 92 pixels and so widens a column whose default is
    // 80, while a short title leaves the default.
    const int width = std::max(defaults[c], static_cast<int>(narrow ? std::strlen(narrow) : 0) * 6 + 20);
    list_->InsertColumn(c, Utf8Text(titles[c]), width);
  }
  using R = wl::CCtrlResize;
  resize_.SetWindow(this);
  resize_.AddControl(kNormForecastList, R::kTopStays | R::kLeftStays | R::kRightFollows | R::kBottomFollows);
  for (const int id : {kNormForecastApply, kNormForecastClose, kNormForecastEven, kNormForecastOdd})
    resize_.AddControl(id, R::kRightFollows | R::kBottomFollows);
  resize_.Remember();
  // Both boxes must be checked before Fill runs, since it reads them and would show no train with
  // both clear.
  even_->SetCheck(wl::TCheckBox::BF_CHECKED);
  odd_->SetCheck(wl::TCheckBox::BF_CHECKED);
  list_->SetMultipleSelection(true);
  if (const wl::TModule* m = LanguageModule(); m && m->Pack())
    list_->SetImageStrip(m->Pack()->BitmapPath(kHemCheckImages), kHemCheckImageWidth, kImageMask);
  // Comes after the columns exist, so that the saved layout can replace the default widths.
  list_->LoadColumns();
  records_ = BuildNormTrainRecords(graph_, static_cast<int32_t>(GameClock::Instance().CurrentGameTime()));
  Fill();
  // The remembered rectangle, when one is kept.
  TRegPosSaveWindow::SetupWindow();
}

// The columns are saved first, while the list window still exists.
void TNormForecastDlg::Destroy(int retVal) {
  list_->SaveColumns();
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

void TNormForecastDlg::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

// Returns null for a row that does not exist or whose data is no valid index. The pointer leads
// into records_ and must not be kept across a rebuild of that vector.
const NormTrainRecord* TNormForecastDlg::RowRecord(int row) const {
  intptr_t data = -1;
  if (row < 0 || !list_->GetItemDataOf(row, data) || data < 0 || static_cast<size_t>(data) >= records_.size())
    return nullptr;
  return &records_[static_cast<size_t>(data)];
}

// Rebuilds the rows from records_ without reading the graph again, so marks the user has flipped
// survive a change of the filter.
void TNormForecastDlg::Fill() {
  list_->DeleteAllItems();
  const bool even = even_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  const bool odd = odd_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  for (size_t i = 0; i < records_.size(); ++i) {
    const NormTrainRecord& r = records_[i];
    const int32_t number = r.number;
    if (!((number % 2 != 0 && odd) || (number % 2 == 0 && even))) continue;
    const int row = list_->InsertItem(-1, std::to_string(number), ImageOf(r));
    if (row < 0) continue;
    // The index of the record travels with the row when the list is sorted; RowRecord, FlipRow and
    // the comparator all rely on it.
    list_->SetItemData(row, static_cast<intptr_t>(i));
    list_->SetItemText(row, kStationColumn, plat::ToUtf8(StationName(r.station)));
    const int32_t shown = r.forecastTime != 0 ? r.forecastTime : r.plannedTime;
    list_->SetItemText(row, kTimeColumn, shown != 0 ? MomentText(shown) : std::string());
    list_->SetItemText(row, kDeviationColumn, NormTrainDeviationText(r));
  }
  SortRows();
}

void TNormForecastDlg::SortRows() {
  list_->SetSortDescending(g_sortDirection < 0);
  list_->ClearSortImages();
  list_->SetSortImage(g_sortColumn, true);
  list_->SortItems(myTLwComparator(records_, g_sortColumn, g_sortDirection), 0);
}

// A click on the current sort column reverses the direction. A click on another column keeps the
// direction: after numbers in descending order, a click on the time column sorts times in
// descending order too.
void TNormForecastDlg::SortByColumn(int column) {
  if (column < 0 || column >= kColumns) return;
  if (column == g_sortColumn)
    g_sortDirection = -g_sortDirection;
  else
    g_sortColumn = column;
  SortRows();
}

// Changes the record and the row's icon, then tells the parent window, if there is one. The row is
// neither refilled nor moved, which lets a caller walk over rows by index while flipping them.
void TNormForecastDlg::FlipRow(int row) {
  intptr_t data = -1;
  if (row < 0 || !list_->GetItemDataOf(row, data) || data < 0 || static_cast<size_t>(data) >= records_.size()) return;
  NormTrainRecord& r = records_[static_cast<size_t>(data)];
  r.mark = r.mark ? 0 : 1;
  list_->SetItemImage(row, ImageOf(r));
  if (wl::TWindow* parent = GetParent(); parent && parent->IsWindow())
    parent->SendMessage(kNormForecastMarkChanged, static_cast<wl::WPARAM>(GetHandle()), 0);
}

wl::LRESULT TNormForecastDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kNormForecastList && control != wl::kNoHandle) {
    switch (notifyCode) {
      case wl::LVN_COLUMNCLICK: SortByColumn(list_->ClickedColumn()); return 0;
      case wl::LVN_CLICK: {
        const int row = list_->ClickedRow();
        // Only a click on the row's icon flips it.
        if (row >= 0 && list_->ClickedColumn() == kNumberColumn && list_->ClickedX() >= 0 &&
            list_->ClickedX() < kIconWidth)
          FlipRow(row);
        return 0;
      }
      case wl::LVN_KEYDOWN:
        if (list_->PressedKey() != ' ') return 0;
        // Each selected row is inverted on its own, so a selection of marked and unmarked rows
        // stays mixed.
        for (int row = 0; row < list_->GetItemCount(); ++row)
          if (list_->IsItemSelected(row)) FlipRow(row);
        return 1;
      default: return 0;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

// Closing the dialog by the other button skips this step and the flipped marks are lost with
// records_.
void TNormForecastDlg::Apply() {
  ApplyNormTrainMarks(graph_, records_);
  CloseWindow(wl::IDCANCEL);
}

int RunNormForecastDialog(wl::TWindow* parent) {
  TNormForecastDlg dialog(parent, HEM_global());
  return dialog.Execute();
}
