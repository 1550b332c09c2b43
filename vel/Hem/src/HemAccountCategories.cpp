// The accounting categories page of the train graph's property sheet.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Hem/HemProperties.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/listview.h"

namespace {
// Lists the train categories with check images and lets the user choose which ones are counted.
// FillList builds the rows and items_ in step, so a row's index is also its index in items_. A
// click, a double click and the space key all lead to Toggle, which changes only the page's copy.
// The graph sees the choice when Apply replaces its list, saves it and refreshes the accounting.
constexpr unsigned kCategoriesTemplate = 57;
constexpr unsigned kCategoriesIcon = 9;
constexpr int kList = 101;
// A single click toggles only on the check image at the row's left.
constexpr int kCheckImageEdge = 20;
// Bit 0 of the image index means "counted", and Toggle flips just that bit: 3 becomes 2, and 0
// becomes 1. Apply tests the bit, so it counts images 3 and 1.
constexpr int kImageCounted = 3;
constexpr int kImageNotCounted = 0;
// A rough width of a character of the list's font, for the columns.
constexpr int kCharWidth = 7;
}  // namespace

TAccountCategories::TAccountCategories(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kCategoriesTemplate, kCategoriesIcon) {
  list_ = new wl::TListView(this, kList);
}

void TAccountCategories::SetupWindow() {
  HemSheetPage::SetupWindow();
  if (const wl::TModule* m = LanguageModule(); m && m->Pack())
    list_->SetImageStrip(m->Pack()->BitmapPath(kHemCheckImages), kHemCheckImageWidth, kHemCheckImageMask);
  FillList();
  SetReady();
}

void TAccountCategories::FillList() {
  items_.clear();
  if (!list_->IsWindow()) return;
  list_->DeleteAllItems();
  list_->DeleteColumnsFrom(0);
  list_->InsertColumn(0, "", 10);
  list_->InsertColumn(1, "", 10);
  size_t widestRange = 0, widestName = 0;
  for (const TrainCategoryRow& row : g_.categories.indicators.rows) {
    // Skipped rows make the list's index differ from the row's index in the table, which is why
    // each item keeps its key.
    if (row.low == 0) continue;
    Item item;
    item.key = row.Key();
    item.image = InAccounting(item.key) ? kImageCounted : kImageNotCounted;
    char range[32];
    std::snprintf(range, sizeof range, "%d-%d", int(row.low), int(row.high));
    const std::string name = plat::ToUtf8(row.name);
    // The item is added to items_ only afterwards, so ItemCount() is still the index the new row
    // must get.
    const int at = list_->InsertItem(ItemCount(), range, item.image);
    list_->SetItemText(at, 1, name);
    list_->SetItemData(at, static_cast<intptr_t>(item.key));
    items_.push_back(item);
    widestRange = std::max(widestRange, std::strlen(range));
    // Measured before the conversion to UTF-8, where a Cyrillic letter takes two bytes and would
    // widen the column.
    widestName = std::max(widestName, row.name.size());
  }
  // A range of nine characters such as "1001-1998" gives 9 * 7 + 20 = 83 pixels.
  list_->SetColumnWidth(0, static_cast<int>(widestRange) * kCharWidth + kCheckImageEdge);
  list_->SetColumnWidth(1, std::max<int>(10, static_cast<int>(widestName) * kCharWidth));
}

// An index outside the list, such as -1 for no row, changes nothing and does not mark the page
// modified.
void TAccountCategories::Toggle(int item) {
  if (item < 0 || item >= ItemCount()) return;
  Item& i = items_[size_t(item)];
  i.image ^= 1;
  if (list_->IsWindow()) list_->SetItemImage(item, i.image);
  MarkModified();
}

bool TAccountCategories::InAccounting(uint32_t key) const {
  const std::vector<uint32_t>& list = g_.AccountingCategories();
  return std::find(list.begin(), list.end(), key) != list.end();
}

void TAccountCategories::OnClick(int row, int x) {
  if (x >= 0 && x <= kCheckImageEdge) Toggle(row);
}

void TAccountCategories::OnDblClick(int row) { Toggle(row); }

// Returns 1 for a key it has used and 0 otherwise; space works only with exactly one row selected.
int TAccountCategories::OnKeyDown(int key) {
  if (key != ' ' || !list_->IsWindow() || list_->GetSelectedCount() != 1) return 0;
  Toggle(list_->GetSelectedIndex());
  return 1;
}

wl::LRESULT TAccountCategories::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kList && control != wl::kNoHandle) {
    if (notifyCode == wl::LVN_DBLCLK) OnDblClick(list_->ClickedRow());
    if (notifyCode == wl::LVN_CLICK) OnClick(list_->ClickedRow(), list_->ClickedX());
    if (notifyCode == wl::LVN_KEYDOWN) return OnKeyDown(list_->PressedKey());
    return 0;
  }
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

int TAccountCategories::Apply() {
  if (Modified()) {
    // The list is kept where the graph reads it at its start ([Учет]
    // "Категория%d"): the keys of the old list go, the counted ones are
    // written from index 0 on.
    g_.ClearAccountingCategories();
    for (const Item& i : items_)
      if (i.image & 1) g_.AddAccountingCategory(i.key);
    g_.SaveAccountingCategories();
    // Refreshed after the new list is complete, as the accounting depends on it.
    g_.RefreshAccounting(GameClock::Instance().CurrentGameTime());
    if (facts_.refreshWindows && g_.layoutWindow) facts_.refreshWindows();
  }
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}
