// The speed ratio list of the train graph.
#include "HemWindow/SpeedList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Hem/HemGlobal.h"
#include "Hem/HemSums.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/RatioCategoriesDialog.h"
#include "Lgk/ListPrint.h"
#include "platform/codepage.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/langpack.h"

namespace {

constexpr int kList = 101;
constexpr int kCategories = 102;
constexpr int kEven = 103;
constexpr int kOdd = 105;
constexpr int kPrint = 909;
constexpr int kOk = 901;
constexpr int kColumnCount = 7;
// The titled columns are 0 to 5, so index 6 is the column without a heading that holds just the
// mark image. SortByColumn refuses it and EvCommand takes a click on it as a toggle.
constexpr int kMarkColumn = 6;
// The image index doubles as the state of a row: ToggleInclusion reads it back from the list to
// decide which way to switch.
constexpr int kImageExcluded = 0;
constexpr int kImageIncluded = 1;
constexpr unsigned kMarkImages = 20;
constexpr int kMarkImageWidth = 14;
constexpr uint32_t kMarkImageMask = 0xFF00FF;  // magenta, see through

// Saturates instead of wrapping, so a result too large for 32 bits keeps its sign: 3000000000
// becomes 2147483647, not a negative number.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The item data is the address of an element of rows_ and is dereferenced unchecked, so callers
// must rule out 0 first.
const SpeedListRow& RowOf(intptr_t data) { return *reinterpret_cast<const SpeedListRow*>(data); }

}  // namespace

// Works from the sums the thread holds at the moment, so Fill and ToggleInclusion must store new
// sums in the thread before they call it. Example: length 60000, stop 600 and move 3000 give time
// 3600, section 60, running 72 and ratio 0.83.
SpeedListRow MakeSpeedListRow(const HemThread& t) {
  SpeedListRow row{};
  row.threadId = t.ThId;
  row.flags = static_cast<int32_t>(t.flags_data);
  row.number = t.IsUnitBound() ? t.ident.numberTrain : 0;
  // Widened before the addition, so that two large 32-bit sums cannot overflow; the clamp comes
  // afterwards.
  const int64_t time = int64_t(t.sum_T_stop) + t.sum_T_move;
  row.time = Clamp32(time);
  row.length = t.sum_L;
  // A zero time gives 0, never a division by zero.
  row.section = time == 0 ? 0.0 : double(t.sum_L) * 3.6 / double(time);
  row.running = t.sum_T_move == 0 ? 0.0 : double(t.sum_L) * 3.6 / double(t.sum_T_move);
  // Running is 0 when the moving time or the length is 0, and the check then avoids 0 / 0.
  // Otherwise the length cancels out and the ratio is moving time over whole time, 3000 / 3600 in
  // the example above.
  row.ratio = row.running == 0.0 ? 0.0 : row.section / row.running;
  return row;
}

// Gives the texts of columns 1 to 5; the train number in column 0 is not among them, hence the
// shift by one in ShowRow.
std::vector<std::string> SpeedListColumnTexts(const SpeedListRow& row) {
  std::vector<std::string> texts(5);
  // A zero time returns five empty texts rather than an empty vector, because TraceRows reads
  // indexes 0 to 4 without a check. A row just excluded by ToggleInclusion looks like this.
  if (row.time == 0) return texts;
  char text[64];
  const int32_t time = row.time;
  // 3725 becomes "01:02:05". Hours do not wrap at a day: 90000 gives "25:00:00".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time / 3600, time / 60 % 60, time % 60);
  texts[0] = text;
  // Up to 1000 the length is printed as it is; above that it is split at the thousands, with the
  // zeros of the remainder kept: 12045 becomes "12.045".
  if (row.length <= 1000)
    std::snprintf(text, sizeof text, "%d", row.length);
  else
    std::snprintf(text, sizeof text, "%d.%03d", row.length / 1000, row.length % 1000);
  texts[1] = text;
  const double speeds[3] = {row.section, row.running, row.ratio};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(text, sizeof text, "%.2f", std::isfinite(speeds[i]) ? speeds[i] : 0.0);
    texts[size_t(2 + i)] = text;
  }
  return texts;
}

// Packs both values into one sort parameter, direction in the high half and column in the low
// half. The casts to uint32_t stop a negative value from spreading its sign bits into the other
// half: column 2 with direction -1 gives 0xFFFFFFFF00000002.
intptr_t SpeedRatioComparator::Param(int32_t column, int32_t direction) {
  return static_cast<intptr_t>((uint64_t(uint32_t(direction)) << 32) | uint32_t(column));
}

int SpeedRatioComparator::Compare(const SpeedListRow& a, const SpeedListRow& b, int32_t column, int32_t direction) const {
  // The direction is only its sign.
  const int32_t d = direction < 0 ? -1 : 1;
  // The difference is taken in 64 bits and then clamped. In 32 bits, 2000000000 against
  // -2000000000 would overflow and could reverse the order.
  const auto integers = [d](int32_t x, int32_t y) { return Clamp32((int64_t(x) - y) * d); };
  const auto reals = [d](double x, double y) { return x == y ? 0 : x > y ? d : -d; };
  switch (column) {
    case 0:
      return integers(a.number, b.number);
    case 1:
      return integers(a.time, b.time);
    case 2:
      return integers(a.length, b.length);
    case 3:
      return reals(a.section, b.section);
    case 4:
      return reals(a.running, b.running);
    case 5:
      return reals(a.ratio, b.ratio);
    // Other columns, the mark column included, make any two rows equal.
    default:
      return 0;
  }
}

// The callback form for the list: it undoes the packing of Param and compares the rows behind the
// two item data values. An item without data counts as equal to any other.
int SpeedRatioComparator::Compare(intptr_t itemData1, intptr_t itemData2, intptr_t lParam) const {
  if (!itemData1 || !itemData2) return 0;
  const auto column = static_cast<int32_t>(uint64_t(lParam) & 0xFFFFFFFFu);
  // The shift is done unsigned, and the cast to int32_t brings back the sign, so 0xFFFFFFFF is -1
  // again.
  const auto direction = static_cast<int32_t>(uint64_t(lParam) >> 32);
  return Compare(RowOf(itemData1), RowOf(itemData2), column, direction);
}

DEFINE_RESPONSE_TABLE1(TRecalcSpeedList, TRpcDialog,
  wl::EvCommand(kEven, &TRecalcSpeedList::CmRefill),
  wl::EvCommand(kOdd, &TRecalcSpeedList::CmRefill),
  wl::EvCommand(kCategories, &TRecalcSpeedList::CmCategories),
  wl::EvCommand(kPrint, &TRecalcSpeedList::CmPrint),
  wl::EvCommand(kSpeedListClosed, &TRecalcSpeedList::CmClose),
  wl::EvCommand(kOk, &TRecalcSpeedList::CmNothing))

TRecalcSpeedList::TRecalcSpeedList(THemGlobal& graph, wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), TRegPosSaveWindow("\\HEM\\TrainSpeedList"), HEM_global_(graph) {
  even_ = new wl::TCheckBox(this, kEven);
  odd_ = new wl::TCheckBox(this, kOdd);
  list_ = new wl::TListWindowEx(this, kList, module, "\\TrainSpeedList", kColumnCount);
  // Fill reads this copy, taken once here, and not the graph's current threads. Measured sums and
  // exclusion flags are written into it, which is why an excluded train stays excluded across
  // refills.
  copy_.CopyFrom(graph.vReal);
}

TRecalcSpeedList::~TRecalcSpeedList() { copy_.Clear(false); }

void TRecalcSpeedList::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  const uint32_t titles[6] = {kTextSpeedListNumber,  kTextSpeedListTime,    kTextSpeedListLength,
                              kTextSpeedListSection, kTextSpeedListRunning, kTextSpeedListRatio};
  const int widths[kColumnCount] = {50, 70, 50, 50, 50, 50, 15};
  for (int c = 0; c < kColumnCount; ++c)
    list_->InsertColumn(c, c < 6 ? plat::ToUtf8(ResourceText(titles[c]).narrow) : std::string(), widths[c]);
  // Both boxes must be checked before the Fill below, since Listed reads them and would otherwise
  // turn down all trains.
  even_->SetCheck(wl::TCheckBox::BF_CHECKED);
  odd_->SetCheck(wl::TCheckBox::BF_CHECKED);
  if (const wl::TModule* m = LanguageModule(); m && m->Pack())
    list_->SetImageStrip(m->Pack()->BitmapPath(kMarkImages), kMarkImageWidth, kMarkImageMask);
  Fill();
  if (HEM_global_.categories.indicators.Empty())
    if (wl::TWindow* b = ChildWithId(kCategories)) b->EnableWindow(false);
  KeepOnScreen();
}

void TRecalcSpeedList::Destroy(int retVal) {
  // The TRegPosSaveWindow part runs before TRpcDialog takes the window down, the reverse of the
  // order in SetupWindow.
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

// A thread is listed when it is bound to a unit with a nonzero number, its category is not 254 or
// 255, its number falls in a counted row of the category table, and the check box for its parity
// is on.
bool TRecalcSpeedList::Listed(const HemThread& t) const {
  if (!t.IsUnitBound() || t.ident.numberTrain == 0) return false;
  if (t.uCategory == 255 || t.uCategory == 254) return false;
  const int32_t number = t.ident.numberTrain;
  const TrainCategoryTable& table = HEM_global_.categories.indicators;
  const int32_t i = table.FindByNumber(number);
  if (i < 0) return false;
  const TrainCategoryRow& row = table.rows[size_t(i)];
  bool counted = row.flags & kCategoryCounted;
  // A row that is not counted itself can still count through its parent. The search goes one level
  // up; the parent's own parent is not looked at.
  if (!counted && row.parentKey != 0) {
    const int32_t parent = table.Find(row.parentKey);
    counted = parent >= 0 && (table.rows[size_t(parent)].flags & kCategoryCounted);
  }
  if (!counted) return false;
  // Comparing the remainder with 0 also sorts negative odd numbers correctly, as their remainder
  // is -1 and not 1.
  const bool even = number % 2 == 0;
  return even ? even_->GetCheck() == wl::TCheckBox::BF_CHECKED : odd_->GetCheck() == wl::TCheckBox::BF_CHECKED;
}

void TRecalcSpeedList::ShowRow(int item, const SpeedListRow& row) {
  const std::vector<std::string> texts = SpeedListColumnTexts(row);
  for (size_t c = 0; c < texts.size(); ++c) list_->SetItemText(item, int(c) + 1, texts[c]);
  list_->SetSubItemImage(item, kMarkColumn, (uint32_t(row.flags) & kSpeedRowExcluded) ? kImageExcluded : kImageIncluded);
}

// Rebuilds the rows from copy_ in three steps: choose and measure the threads, insert the items,
// then sort and restore the selection. The check boxes, the categories dialog and SetupWindow all
// lead here.
void TRecalcSpeedList::Fill() {
  if (!list_->IsWindow()) return;
  const int selected = list_->GetSelectedIndex();
  // The id must be read before the items and rows_ are cleared, since the item data points into
  // rows_. An id of 0 means there is no selection to restore.
  const uint16_t selectedId = selected >= 0 && list_->GetItemData(selected) ? RowOf(list_->GetItemData(selected)).threadId : 0;
  list_->DeleteAllItems();
  rows_.clear();
  if (wl::TWindow* b = ChildWithId(kPrint)) b->EnableWindow(false);
  std::vector<SpeedListRow> rows;
  for (int32_t i = 0; i < copy_.Count(); ++i) {
    HemThread& t = *copy_.At(i);
    if (!Listed(t)) continue;
    const bool excluded = t.flags_data & kSpeedRowExcluded;
    // Tests the sums held from before this fill's measurement. Excluded threads skip the test,
    // because their sums may be 0 and they must stay in the list to be included again.
    if (!excluded && (t.sum_T_move == 0 || t.sum_L == 0)) continue;
    if (!excluded) {
      // The sums over the graph's calculation period, measured on the copy
      // only (the graph's category totals stay as they are).
      const HemSums sums = HemMeasureSums(t, HEM_global_.accountFrom, HEM_global_.accountTo, HEM_global_);
      t.sum_T_stop = sums.stop;
      t.sum_T_move = sums.move;
      t.sum_L = sums.length;
    }
    rows.push_back(MakeSpeedListRow(t));
  }
  rows_ = std::move(rows);
  // The items point into rows_, which stays as it is until the next fill.
  int reselect = -1;
  for (size_t k = 0; k < rows_.size(); ++k) {
    const int item = list_->InsertItem(-1, std::to_string(rows_[k].number));
    list_->SetItemData(item, reinterpret_cast<intptr_t>(&rows_[k]));
    ShowRow(item, rows_[k]);
    if (selectedId != 0 && rows_[k].threadId == selectedId) reselect = item;
  }
  // Sorting changes the item positions, so afterwards reselect tells just that the selected thread
  // is still listed. The loop below finds its new position by thread id.
  Sort();
  if (reselect >= 0)
    for (int i = 0; i < list_->GetItemCount(); ++i)
      if (RowOf(list_->GetItemData(i)).threadId == selectedId) list_->SetSelectedIndex(i);
  if (wl::TWindow* b = ChildWithId(kPrint)) b->EnableWindow(list_->GetItemCount() > 0);
  TraceRows();
}

// Writes the rows in the order of rows_, which sorting the list does not change.
void TRecalcSpeedList::TraceRows() const {
  for (const SpeedListRow& row : rows_) {
    const std::vector<std::string> t = SpeedListColumnTexts(row);
    DebugTrace().PrintFmt("Speed list: %d %s %s %s %s %s", int(row.number), t[0].c_str(), t[1].c_str(), t[2].c_str(),
                          t[3].c_str(), t[4].c_str());
  }
}

void TRecalcSpeedList::Sort() { list_->SortItems(SpeedRatioComparator(), SpeedRatioComparator::Param(sort_column, descending_ ? -1 : 1)); }

// Switches a train between included and excluded in two places: the thread in copy_, which the
// next Fill reads, and the row in rows_, which the list shows now. The list is not sorted again
// here, so the row keeps its place even if its value in the sort column changes.
void TRecalcSpeedList::ToggleInclusion(int item) {
  if (item < 0 || item >= list_->GetItemCount()) return;
  const int image = list_->GetSubItemImage(item, kMarkColumn);
  // An item without one of the two mark images has no state to switch.
  if (image < 0 || image > 1) return;
  const intptr_t data = list_->GetItemData(item);
  if (!data) return;
  auto* row = reinterpret_cast<SpeedListRow*>(data);
  const int32_t index = copy_.IndexOf(row->threadId);
  if (index < 0) return;
  HemThread& t = *copy_.At(index);
  if (image == kImageExcluded) {
    t.flags_data &= ~kSpeedRowExcluded;
    // Excluding set the sums to 0, so they have to be measured again before the row is made.
    const HemSums sums = HemMeasureSums(t, HEM_global_.accountFrom, HEM_global_.accountTo, HEM_global_);
    t.sum_T_stop = sums.stop;
    t.sum_T_move = sums.move;
    t.sum_L = sums.length;
  } else {
    t.flags_data |= kSpeedRowExcluded;
    // Zero sums give a zero time, and that blanks columns 1 to 5 of the row.
    t.sum_T_stop = t.sum_T_move = t.sum_L = 0;
  }
  *row = MakeSpeedListRow(t);
  ShowRow(item, *row);
}

// A click on the current sort column reverses the order; a click on another starts ascending.
// Clicking column 3 twice and then column 1 sorts by 3 ascending, 3 descending, then 1 ascending.
void TRecalcSpeedList::SortByColumn(int column) {
  if (column < 0 || column > 5) return;
  if (column == sort_column) {
    descending_ = !descending_;
  } else {
    // The old column's image is taken off before sort_column is overwritten. A negative
    // sort_column means no column has been sorted by yet.
    if (sort_column >= 0)
      list_->SetSortImage(sort_column, false);
    else
      list_->ClearSortImages();
    sort_column = column;
    descending_ = false;
  }
  list_->SetSortDescending(descending_);
  list_->SetSortImage(sort_column, true);
  Sort();
}

// Notifications of the list end here, handled or not; all other commands go on to the base class.
wl::LRESULT TRecalcSpeedList::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kList && control != wl::kNoHandle) {
    switch (notifyCode) {
      case wl::LVN_CLICK:
        if (list_->ClickedColumn() == kMarkColumn) ToggleInclusion(list_->ClickedRow());
        return 0;
      case wl::LVN_COLUMNCLICK:
        SortByColumn(list_->ClickedColumn());
        return 0;
      default:
        return 0;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TRecalcSpeedList::CmRefill() {
  Fill();
  list_->Invalidate(true);
}

void TRecalcSpeedList::CmCategories() {
  // Listed reads the counted flags from the graph's categories, so the list is filled again once
  // this returns.
  RunRatioCategories(HEM_global_, this);
  CmRefill();
}

void TRecalcSpeedList::CmPrint() { PrintListWindow(*list_, kColumnCount, ResourceText(kTextSpeedListPrintTitle).narrow, ""); }

void TRecalcSpeedList::CmClose() { Destroy(kSpeedListClosed); }

void RunSpeedRatioList(THemGlobal& graph, wl::TWindow* parent) {
  TRecalcSpeedList dialog(graph, parent);
  dialog.Execute();
}
