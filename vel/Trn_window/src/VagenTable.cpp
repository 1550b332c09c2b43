// The wagon table dialog.
#include "Trn_window/VagenTable.h"

#include <algorithm>
#include <cstdlib>

#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

constexpr int kList = 101;
// List column 0 is the station, 1 to 6 are the values and 7, kValueColumns + 1, is the last
// column.
constexpr int kTabs = 104;
constexpr int kTabCount = 4;
constexpr int kValueColumns = 6;
constexpr uint32_t kTextStationColumn = kTextPopupStations;
// The four tab captions take 13419 to 13422, so the last column's text follows directly.
constexpr uint32_t kTextFirstTab = 13419;
constexpr uint32_t kTextLastColumn = 13423;
constexpr int kBorder = 6;  // a cell's border and edge, in pixels

bool LeftOut(int32_t code) { return code >= 700 && code <= 799; }

}  // namespace

std::vector<VagenTableStation> VagenTableStations() {
  std::vector<VagenTableStation> out;
  // Both 0 and StationCount() itself are tried; a number without a short record is passed over, so
  // the result can have fewer entries than numbers tried.
  for (int32_t number = 0; number <= StationCount(); ++number) {
    if (!StationShortRecord(number)) continue;
    const int32_t code = StationCodeByIndex(number);
    out.push_back({code, StationDisplayName(code)});
  }
  return out;
}

DEFINE_RESPONSE_TABLE1(VagenTable, TRpcDialog, wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &VagenTable::TabChanged),
                       wl::EvChildNotify(kList, wl::LVN_CLICK, &VagenTable::ListClicked))

VagenTable::VagenTable(wl::TWindow* parent, std::vector<VagenTableStation> stations, unsigned resId,
                       wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), stations_(std::move(stations)), table_(1, Row{}) {
  list_ = new wl::TListWindowEx(this, kList, module, "\\VagonTable", kValueColumns + 2);
  tabs_ = new wl::TTabControl(this, kTabs);
}

// Row i of the list and row i of table_ must be the same station, so both are filled from the one
// filtered list. The rows have to exist before ShowTab, which writes only into rows the list
// already has.
void VagenTable::SetupWindow() {
  TRpcDialog::SetupWindow();
  list_->DeleteColumnsFrom(0);
  list_->InsertColumn(0, plat::ToUtf8(ResourceText(kTextStationColumn).narrow), 80);
  for (int c = 1; c <= kValueColumns; ++c) list_->InsertColumn(c, std::to_string(11 * c), 30);
  list_->InsertColumn(kValueColumns + 1, plat::ToUtf8(ResourceText(kTextLastColumn).narrow), 60);
  list_->DeleteAllItems();
  for (int t = 0; t < kTabCount; ++t) tabs_->Add(plat::ToUtf8(ResourceText(kTextFirstTab + t).narrow));
  std::vector<VagenTableStation> shown;
  for (const VagenTableStation& s : stations_)
    if (!LeftOut(s.code)) shown.push_back(s);
  if (shown.size() != table_.size()) table_.assign(shown.size(), Row{});
  for (size_t i = 0; i < shown.size(); ++i) {
    // Cell 0 holds the station code; the values of the tabs start at cell 1.
    table_[i][0] = shown[i].code;
    list_->InsertItem(-1, plat::ToUtf8(shown[i].name));
  }
  ShowTab(0);
  tabs_->SetSel(0);
  SizeColumns();
  KeepOnScreen();
}

void VagenTable::ListClicked() {
  const int row = list_->GetSelectedIndex();
  const int column = list_->ClickedColumn();
  // The station name and the last column cannot be edited.
  if (row >= 0 && column >= 1 && column <= kValueColumns) list_->StartCellEdit(row, column);
}

void VagenTable::TabChanged() {
  // The cell being edited goes into the tab it was typed on first.
  if (list_->EditedRow() >= 0) list_->EndCellEdit();
  // The tab control already reports the new tab, so shownTab_ is what still tells where the
  // visible numbers belong. They must be stored before ShowTab overwrites the cells.
  StoreTab(shownTab_);
  const int tab = tabs_->GetSel();
  if (tab >= 0 && tab < kTabCount) ShowTab(tab);
  SizeColumns();
}

// Tab t keeps column c in cell 6 * t + c: tab 0 fills cells 1 to 6, tab 3 fills 19 to 24. An empty
// cell or one that starts with no number is stored as 0.
void VagenTable::StoreTab(int tab) {
  for (int r = 0; r < static_cast<int>(table_.size()) && r < list_->GetItemCount(); ++r)
    for (int c = 1; c <= kValueColumns; ++c)
      table_[r][kValueColumns * tab + c] = std::atoi(list_->GetItemText(r, c).c_str());
}

void VagenTable::ShowTab(int tab) {
  for (int r = 0; r < static_cast<int>(table_.size()) && r < list_->GetItemCount(); ++r)
    for (int c = 1; c <= kValueColumns; ++c) {
      const int32_t v = table_[r][kValueColumns * tab + c];
      // Zero is shown as an empty cell, which StoreTab reads back as 0.
      list_->SetItemText(r, c, v == 0 ? std::string() : std::to_string(v));
    }
  shownTab_ = tab;
}

void VagenTable::SizeColumns() {
  wl::TWindowDC dc(*list_);
  auto width = [&](const std::string& cp) { return dc.GetTextExtent(cp).cx; };
  int first = width(ResourceText(kTextStationColumn).narrow) + kBorder;
  for (const VagenTableStation& s : stations_) first = std::max(first, width(s.name) + kBorder);
  int number = 0;
  // Digits may differ in width, so the widest number from 10 to 99 sets the value columns.
  for (int n = 10; n <= 99; ++n) number = std::max(number, width(std::to_string(n)));
  list_->SetColumnWidth(0, first);
  for (int c = 1; c <= kValueColumns; ++c) list_->SetColumnWidth(c, number + 2 * kBorder);
  list_->SetColumnWidth(kValueColumns + 1, width(ResourceText(kTextLastColumn).narrow) + kBorder);
}
