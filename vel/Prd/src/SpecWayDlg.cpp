/*
 * Lets the user view the ways of the forecast stations and switch some of their categories on or
 * off. SetupWindow copies the shared way lists into rows_ and builds a tree of stations, parks and
 * ways whose nodes carry packed numbers. Selecting a node sends those numbers through EvNotify to
 * ShowNode, which fills the list from the matching rows. A list row carries its index in rows_, so
 * a click finds the row again and changes that copy. The shared lists change when Apply writes the
 * masks back; closing otherwise drops the edits.
 */
#include "Prd/SpecWayDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "Prd/ForecastServices.h"
#include "Prd/StationWays.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/treewindow.h"

namespace {

constexpr int kFirstCategoryColumn = 3;
// These limits are the field widths of the tree node data: 18 bits of station, 6 of park and 8 of
// way fill the 32 bits exactly. They must change together with the shifts and masks in
// PackSpecWayNode and UnpackSpecWayNode.
constexpr uint32_t kEsrLimit = 1u << 18;
constexpr int32_t kParkLimit = 64, kWayLimit = 256;
// A car takes 14.5 m of a way.
constexpr double kCarLength = 14.5;

std::string Pack1251(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}
std::string Utf8(const std::string& text) { return plat::ToUtf8(text); }

// The pack's format with one integer, or the number alone.
std::string FormatNumber(uint32_t id, int value) {
  const std::string format = Pack1251(id);
  std::string signature;
  char text[128];
  // The format comes from the text pack, so it is used just when it takes exactly one %d; with
  // other arguments snprintf would read values that were not passed.
  if (!format.empty() && FormatSignature(format.c_str(), signature) && signature == "d")
    std::snprintf(text, sizeof text, format.c_str(), value);
  else
    std::snprintf(text, sizeof text, "%d", value);
  return text;
}

// The cells' marks, by image code (0..3); no image: no text.
const char* const kCellMarks[] = {"\xE2\x97\x8B", "(\xE2\x97\x8F)", "\xE2\x97\x8F", "\xE2\x97\x89"};

}  // namespace

// Station 1000, park 2, way 5 pack to 1000 + 2 * 262144 + 5 * 16777216 = 84411368. A number
// outside its field is refused, since it would spill into its neighbour, and data then keeps its
// old value.
bool PackSpecWayNode(uint32_t esr, int32_t park, int32_t way, uint32_t& data) {
  if (esr >= kEsrLimit || park < 0 || park >= kParkLimit || way < 0 || way >= kWayLimit) return false;
  data = esr | static_cast<uint32_t>(park) << 18 | static_cast<uint32_t>(way) << 24;
  return true;
}

// A zero park or way means the node is not narrowed that far: a station node has both zero, a park
// node has way zero.
void UnpackSpecWayNode(uint32_t data, uint32_t& esr, int32_t& park, int32_t& way) {
  esr = data & 0x3FFFF;
  park = static_cast<int32_t>((data >> 18) & 0x3F);
  way = static_cast<int32_t>(data >> 24);
}

DEFINE_RESPONSE_TABLE1(TSpecWayDlg, TRpcDialog, wl::EvCommand(kSpecWayApply, &TSpecWayDlg::Apply),
                       wl::EvCommand(kSpecWayClose, &TSpecWayDlg::CmCancel),
                       wl::EvMessage(wl::WM_NOTIFY, &TSpecWayDlg::EvNotify))

TSpecWayDlg::TSpecWayDlg(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kSpecWayTemplate), module) {
  tree_ = new wl::TTreeWindow(this, kSpecWayTree);
  list_ = new wl::TListWindowEx(this, kSpecWayList, module, "TSpecWayDlg", kFirstCategoryColumn + kWayCategoryCount);
}

void TSpecWayDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  for (int c = 0; c < kFirstCategoryColumn; ++c) {
    const uint32_t id = c == 0 ? kTextSpecWayPark : (c == 1 ? kTextSpecWayWay : kTextSpecWayCars);
    const std::string caption = Pack1251(id);
    // The width is taken from the single-byte text, one byte a letter, before the conversion to
    // UTF-8 can lengthen it: four letters give 4 * 7 + 20 = 48.
    list_->InsertColumn(c, Utf8(caption), static_cast<int>(caption.size()) * 7 + 20);
  }
  for (int k = 0; k < kWayCategoryCount; ++k) {
    const std::string name = Pack1251(WaySpecialisation[k].textId);
    list_->InsertColumn(kFirstCategoryColumn + k, Utf8(name), std::max(24, static_cast<int>(name.size()) * 7 / 2));
  }
  list_->LoadColumns();
  if (ForecastStationList().empty()) ForecastStationListReset();
  const StationWayLists& lists = ForecastStationWays();
  for (const ForecastStationEntry& s : ForecastStationList()) {
    const uint32_t esr = static_cast<uint32_t>(s.station);
    uint32_t data = 0;
    if (!PackSpecWayNode(esr, 0, 0, data)) {
      LogError("Специализация путей: станция %u вне дерева", esr);
      continue;
    }
    const wl::HTREEITEM station = tree_->InsertItem(0, Utf8(s.name), data);
    const StationWays* ways = lists.Find(s.station);
    if (ways == nullptr) continue;
    std::vector<int32_t> parks;
    // rows_ holds the ways of all stations; first marks where this one begins, so that the sort
    // and the node loop below leave the others alone.
    const size_t first = rows_.size();
    for (const StationWay& w : ways->ways) {
      // Whole cars that fit: 880 m / 14.5 is 60.7, stored as 60.
      rows_.push_back({esr, w.park, w.way, w.mask, ways->introduced, static_cast<int32_t>(w.length / kCarLength)});
      // A way whose numbers do not fit the node data is listed with its
      // station but gets no node of its own, never another way's.
      if (!PackSpecWayNode(esr, w.park, w.way, data)) {
        LogError("Специализация путей: станция %u, парк %d, путь %d вне дерева", esr, w.park, w.way);
        continue;
      }
      if (std::find(parks.begin(), parks.end(), w.park) == parks.end()) parks.push_back(w.park);
    }
    std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(first), rows_.end(), [](const SpecWayRow& a, const SpecWayRow& b) {
      return std::tie(a.esr, a.park, a.way) < std::tie(b.esr, b.park, b.way);
    });
    for (const int32_t park : parks) {
      // This cannot fail: the park was packed once already with one of its ways, and way 0 is in
      // range.
      PackSpecWayNode(esr, park, 0, data);
      const wl::HTREEITEM parkNode = tree_->InsertItem(station, Utf8(FormatNumber(kTextSpecWayParkNode, park)), data);
      for (size_t i = first; i < rows_.size(); ++i) {
        if (rows_[i].park != park || !PackSpecWayNode(esr, park, rows_[i].way, data)) continue;
        tree_->InsertItem(parkNode, Utf8(FormatNumber(kTextSpecWayWayNode, rows_[i].way)), data);
      }
    }
  }
}

void TSpecWayDlg::Destroy(int retVal) {
  list_->SaveColumns();
  TRpcDialog::Destroy(retVal);
}

wl::LRESULT TSpecWayDlg::EvNotify(wl::WPARAM, wl::LPARAM lParam) {
  const auto* note = reinterpret_cast<const wl::NMTREEVIEW*>(lParam);
  if (note == nullptr || note->hdr.code != static_cast<unsigned>(wl::TVN_SELCHANGED) ||
      note->hdr.idFrom != static_cast<unsigned>(kSpecWayTree))
    return 0;
  const wl::HTREEITEM selected = tree_->GetSelection();
  // The list is emptied before the selection is looked at, so losing the selection leaves no rows
  // of the old node behind.
  list_->DeleteAllItems();
  images_.clear();
  if (selected != 0) ShowNode(static_cast<uint32_t>(tree_->GetItemData(selected)));
  return 0;
}

void TSpecWayDlg::ShowNode(uint32_t data) {
  list_->DeleteAllItems();
  images_.clear();
  uint32_t esr = 0;
  int32_t park = 0, way = 0;
  UnpackSpecWayNode(data, esr, park, way);
  const StationWays* ways = ForecastStationWays().Find(static_cast<int32_t>(esr));
  if (esr == 0 || ways == nullptr) return;
  for (const ForecastStationEntry& s : ForecastStationList()) {
    if (static_cast<uint32_t>(s.station) != esr) continue;
    std::string caption = Pack1251(kTextSpecWayCaption) + " " + s.name;
    if (park != 0) caption += " " + FormatNumber(kTextSpecWayParkNode, park);
    if (park != 0 && way != 0) caption += " " + FormatNumber(kTextSpecWayWayNode, way);
    SetCaption(caption.c_str());
    break;
  }
  // A category the station introduced is marked "(*)" in its heading; the
  // headings are set again with the widths the columns had.
  std::vector<int> widths;
  // The widths must be read before the columns are deleted, or a width set by the user would be
  // lost on the next selection.
  for (int k = 0; k < kWayCategoryCount; ++k) widths.push_back(list_->GetColumnWidth(kFirstCategoryColumn + k));
  list_->DeleteColumnsFrom(kFirstCategoryColumn);
  for (int k = 0; k < kWayCategoryCount; ++k) {
    const std::string name = Pack1251(WaySpecialisation[k].textId);
    const bool introduced = (ways->introduced & WaySpecialisation[k].mask) != 0;
    list_->InsertColumn(kFirstCategoryColumn + k, Utf8(introduced ? "(*)" + name : name),
                        std::max(24, widths[static_cast<size_t>(k)]));
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SpecWayRow& r = rows_[i];
    if (r.esr != esr || (park != 0 && r.park != park) || (way != 0 && r.way != way)) continue;
    const int row = list_->InsertItem(-1, std::to_string(r.park));
    if (row < 0) continue;
    list_->SetItemText(row, 1, std::to_string(r.way));
    list_->SetItemText(row, 2, std::to_string(r.cars));
    list_->SetItemData(row, static_cast<intptr_t>(i));
    // images_ runs parallel to the list rows. A row that failed to insert gets no entry, and the
    // entry must exist before SetCell writes to it.
    images_.emplace_back(kWayCategoryCount, -1);
    for (int k = 0; k < kWayCategoryCount; ++k) {
      const uint32_t bit = WaySpecialisation[k].mask;
      // Codes: -1 the way lacks the category, 1 the station's own, 2 introduced for all ways.
      // Codes 0 and 3 come from SwitchCategory for a category just switched off or on, and showing
      // the node again replaces them with -1 or 2.
      SetCell(row, k, (r.mask & bit) == 0 ? -1 : ((r.introduced & bit) != 0 ? 2 : 1));
    }
  }
}

const SpecWayRow* TSpecWayDlg::ListedRow(int listRow) const {
  if (listRow < 0 || listRow >= list_->GetItemCount()) return nullptr;
  const intptr_t index = list_->GetItemData(listRow);
  return index >= 0 && static_cast<size_t>(index) < rows_.size() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

int TSpecWayDlg::CellImage(int listRow, int category) const {
  if (listRow < 0 || static_cast<size_t>(listRow) >= images_.size() || category < 0 || category >= kWayCategoryCount)
    return -1;
  return images_[static_cast<size_t>(listRow)][static_cast<size_t>(category)];
}

void TSpecWayDlg::SetCell(int listRow, int category, int image) {
  images_[static_cast<size_t>(listRow)][static_cast<size_t>(category)] = image;
  list_->SetItemText(listRow, kFirstCategoryColumn + category, image < 0 ? "" : kCellMarks[image]);
}

void TSpecWayDlg::SwitchCategory(int listRow, int column) {
  // Columns 0 to 2 give a negative category and are ignored; column 5 gives category 2.
  const int category = column - kFirstCategoryColumn;
  if (category < 0 || category >= kWayCategoryCount || ListedRow(listRow) == nullptr) return;
  SpecWayRow& r = rows_[static_cast<size_t>(list_->GetItemData(listRow))];
  const uint32_t bit = WaySpecialisation[category].mask;
  // Only a category the station gave all its ways may be switched.
  if ((r.introduced & bit) == 0) return;
  r.mask ^= bit;
  SetCell(listRow, category, (r.mask & bit) != 0 ? 3 : 0);
}

wl::LRESULT TSpecWayDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kSpecWayList && control != wl::kNoHandle) {
    // Clicks arrive as a command carrying the list's id. Other list notifications end here too,
    // without reaching the base class.
    if (notifyCode == wl::LVN_CLICK) SwitchCategory(list_->ClickedRow(), list_->ClickedColumn());
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TSpecWayDlg::Apply() {
  StationWayLists& lists = ForecastStationWays();
  // Each way is looked up again by its numbers instead of through a kept pointer, so one that is
  // no longer listed is skipped. The introduced bits stay as they were, so the category can be
  // switched again next time.
  for (const SpecWayRow& r : rows_) {
    StationWays* ways = lists.Find(static_cast<int32_t>(r.esr));
    StationWay* way = ways ? ways->Find(r.park, r.way) : nullptr;
    if (way) way->mask = static_cast<uint8_t>(r.mask);
  }
  CloseWindow(kSpecWayApply);
}

int RunSpecWayDialog(wl::TWindow* parent) {
  TSpecWayDlg dialog(parent);
  return dialog.Execute();
}
