/*
 * Edits the regime of each forecast station as a table with one bullet per row. The cells
 * themselves hold the state: SetRowRegime writes the bullet and RowRegime reads it back, with no
 * separate copy of the regimes. Nothing reaches the station way lists until Apply, so closing the
 * window drops the edits. stations_ runs parallel to the rows, which means the rows must not be
 * sorted or removed on their own.
 */
#include "Prd/RegimMainWayDlg.h"

#include <algorithm>
#include <string>

#include "Prd/ForecastServices.h"
#include "Prd/StationWays.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

// Column 1 holds regime 2, column 2 regime 1, column 3 regime 0.
constexpr int kRegimeColumns = 3;
// Valid for regimes 0 to 2; regime 3 would give column 0, which holds the station name.
int ColumnOfRegime(int regime) { return 3 - regime; }
int RegimeOfColumn(int column) { return 3 - column; }
// The mark of the regime's cell (a bullet).
const std::string kMark = "\xE2\x97\x8F";

std::string Utf8Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return plat::ToUtf8(text ? text : "");
}

// A column is as wide as its default or as half its caption's width plus
// 20 pixels, whichever is larger (a caption character taken as 7 pixels).
int ColumnWidth(int defaultWidth, const std::string& caption1251) {
  // The size must be that of the single-byte text, where a byte is a character; in UTF-8 Cyrillic
  // letters would count twice. A caption of 20 characters gives 20 * 7 / 2 + 20 = 90 pixels.
  return std::max(defaultWidth, static_cast<int>(caption1251.size()) * 7 / 2 + 20);
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TRegimMainWayDlg, TRpcDialog,
  wl::EvCommand(kRegimMainWayApply, &TRegimMainWayDlg::Apply),
  wl::EvCommand(kRegimMainWayClose, &TRegimMainWayDlg::CmCancel))

TRegimMainWayDlg::TRegimMainWayDlg(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kRegimMainWayTemplate), module) {
  list_ = new wl::TListWindowEx(this, kRegimMainWayList, module, "TRegimMainWayDlg", kRegimeColumns + 1);
}

void TRegimMainWayDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  std::string station = Utf8Text(kTextRegimStationColumn);
  station.erase(std::remove(station.begin(), station.end(), '&'), station.end());
  list_->InsertColumn(0, station, 120);
  for (int c = 1; c <= kRegimeColumns; ++c) {
    const uint32_t caption = kTextRegimCaptionFirst + static_cast<uint32_t>(c - 1);
    const char* text = ResourceText(caption).narrow;
    list_->InsertColumn(c, Utf8Text(caption), ColumnWidth(60, text ? text : ""));
  }
  list_->SetMultipleSelection(true);
  if (ForecastStationList().empty()) ForecastStationListReset();
  const StationWayLists& ways = ForecastStationWays();
  for (const ForecastStationEntry& s : ForecastStationList()) {
    const int row = list_->InsertItem(-1, plat::ToUtf8(s.name));
    if (row < 0) continue;
    list_->SetItemData(row, s.station);
    // Added only after the row was inserted, so a failed insertion does not shift the stations
    // against the rows.
    stations_.push_back(s.station);
    const StationWays* w = ways.Find(s.station);
    // A station without way lists is shown with regime 0.
    SetRowRegime(row, w ? static_cast<int>(w->regime) : 0);
  }
  list_->LoadColumns();
}

void TRegimMainWayDlg::Destroy(int retVal) {
  list_->SaveColumns();
  TRpcDialog::Destroy(retVal);
}

int32_t TRegimMainWayDlg::RowStation(int row) const {
  return row >= 0 && static_cast<size_t>(row) < stations_.size() ? stations_[static_cast<size_t>(row)] : 0;
}

// Reads the regime from the first regime column that has text. A row without a bullet counts as
// regime 0.
int TRegimMainWayDlg::RowRegime(int row) const {
  for (int c = 1; c <= kRegimeColumns; ++c)
    if (!list_->GetItemText(row, c).empty()) return RegimeOfColumn(c);
  return 0;
}

// Rewrites all three cells, which keeps exactly one bullet in the row. A regime out of range is
// taken as 0.
void TRegimMainWayDlg::SetRowRegime(int row, int regime) {
  if (regime < 0 || regime > 2) regime = 0;
  for (int c = 1; c <= kRegimeColumns; ++c) list_->SetItemText(row, c, c == ColumnOfRegime(regime) ? kMark : "");
}

// The topmost selected row is the source and the other selected rows receive its regime, so at
// least two rows are needed.
void TRegimMainWayDlg::CopyRegimeToSelection() {
  if (list_->GetSelectedCount() < 2) return;
  int first = -1;
  for (int row = 0; row < list_->GetItemCount(); ++row)
    if (list_->IsItemSelected(row)) {
      if (first < 0) first = row;
      else SetRowRegime(row, RowRegime(first));
    }
}

wl::LRESULT TRegimMainWayDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kRegimMainWayList && control != wl::kNoHandle) {
    if (notifyCode == wl::LVN_CLICK) {
      const int row = list_->ClickedRow(), column = list_->ClickedColumn();
      // The station column and clicks outside the rows change nothing. A click in column 1 sets
      // regime 2.
      if (row >= 0 && row < list_->GetItemCount() && column >= 1 && column <= kRegimeColumns)
        SetRowRegime(row, RegimeOfColumn(column));
      return 0;
    }
    if (notifyCode == wl::LVN_KEYDOWN && list_->PressedKey() == ' ') {
      CopyRegimeToSelection();
      return 1;
    }
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TRegimMainWayDlg::Apply() {
  // A reference to the shared lists, so each SetRegime below takes effect at once.
  StationWayLists& ways = ForecastStationWays();
  for (int row = 0; row < list_->GetItemCount(); ++row) {
    const int32_t station = RowStation(row);
    // A station without way lists has nowhere to keep its regime.
    if (ways.Find(station)) ways.SetRegime(station, static_cast<uint32_t>(RowRegime(row)));
  }
  CloseWindow(kRegimMainWayApply);
}

int RunRegimMainWayDialog(wl::TWindow* parent) {
  TRegimMainWayDlg dialog(parent);
  return dialog.Execute();
}
