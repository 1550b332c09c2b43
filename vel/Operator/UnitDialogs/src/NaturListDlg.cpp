// The consist sheet of a unit with its sorting sheet, and the list of the
// rolling units that opens it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/HumpDialogs.h"
#include "Operator/OperatorDialogs.h"
#include "Se/Boards.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/regpos.h"
#include "wl/scrollbar.h"

namespace {

// Image index put on a wagon row that CutMarks marks; unmarked rows get -1 instead.
constexpr int kCutMarkImage = 0;
// The record-store errors the reads of a unit may meet for a unit that
// went meanwhile.
constexpr int kReadErrorA = -6;
constexpr int kReadErrorB = -5;
constexpr const char* kViewKey = "\\HillSortPark\\TrainSortList";
constexpr const char* kViewValue = "nat_sort";

struct Column {
  const char* header;  // 1251
  int width;
};
// Column c shows cell c of SheetTrackCells. The same index goes to HillWayListComparator as the
// sort column, so the order here, the cells and the comparator must change together.
constexpr Column kTrackColumns[] = {{"№", 40},          {"Назначение", 100},      {"ЕСР назнач.", 50},
                                    {"Вместимость", 40}, {"Вагонов на пути", 40}, {"Заполнение", 40}};
// Columns 0 and 1 stay through every change of sheet. Both sheets delete and insert from index 2,
// so another common column would mean changing that 2 throughout.
constexpr Column kCommonColumns[] = {{"№", 30}, {"№ вагона", 60}};
// Inserted from index 2 in the order of ConsistCells: cell 0 lands in column 2, cell 5 in column
// 7.
constexpr Column kConsistColumns[] = {{"Р", 40},          {"Вес", 40},         {"Станция назначения", 80},
                                      {"Код груза", 80},  {"Получатель", 80},  {"Особые отметки", 120}};
// Column 2 here is the one AssignTrackOfRow rewrites when a track is given to the selected wagons.
constexpr Column kSortingColumns[] = {{"Путь сортировочного парка", 120}, {"Станция назначения", 120}};
constexpr Column kUnitColumns[] = {
    {"Подв.единица", 60}, {"Местонахождение", 60}, {"Вагоны (шт.)", 60}, {"Парк", 60}, {"Путь", 60}};

std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

// N comes from the array itself, so a column added to a table needs no count elsewhere. With from
// = 2 the first entry becomes column 2 and the common columns are left alone.
template <size_t N>
void InsertColumns(wl::TListView& list, const Column (&columns)[N], int from = 0) {
  for (size_t i = 0; i < N; ++i)
    list.InsertColumn(from + static_cast<int>(i), Utf8(columns[i].header), columns[i].width);
}

// The format must hold exactly one conversion for a long. The result is cut to 63 characters.
std::string Printed(const char* format, long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Works on its own copy, so the caller's text is unchanged: "12 34" gives "12-34".
std::string BlanksToDashes(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '-');
  return text;
}

// The view chosen last (1 the sorting sheet), kept with the dialog's key.
uint32_t StoredView() {
  // A missing key or value reads as 0, so the consist sheet is the default.
  plat::RegKey key;
  uint32_t value = 0;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, std::string(kVelRegistryRoot) + kViewKey, key) == plat::RegOk &&
      key.GetDword(kViewValue, value) == plat::RegOk)
    return value;
  return 0;
}
void StoreView(uint32_t view) {
  plat::RegKey key;
  // A failure is ignored, as it costs no more than the remembered view.
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, std::string(kVelRegistryRoot) + kViewKey, key) == plat::RegOk)
    key.SetDword(kViewValue, view);
}

}  // namespace

// ------------------------------------------------------------ consist sheet

TClientWindow::TClientWindow(wl::TWindow* parent, int id, const wl::TRect& place)
    : wl::TPaneSplitter(parent, id, place) {
  // Starting widths only, which Layout replaces. With a place 404 wide and a bar of 4, each list
  // would get 200; the max keeps a very narrow place from giving a negative width.
  const int half = std::max(0, (place.Width() - kBarWidth) / 2);
  wagons_ = new wl::TListWindowEx(this, kWagons, 0, 0, half, place.Height(), "\\HillSortPark\\NaturListDlg_ShortNat", 8);
  tracks_ = new wl::TListWindowEx(this, kTracks, half + kBarWidth, 0, half, place.Height(),
                                  "\\HillSortPark\\NaturListDlg_Sort", 6);
}

void TClientWindow::SetupWindow() {
  wl::TPaneSplitter::SetupWindow();
  SetPanes(wagons_, tracks_);
}

wl::LRESULT TClientWindow::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // The sheet decides what a list's click means.
  if ((id == static_cast<unsigned>(kWagons) || id == static_cast<unsigned>(kTracks)) && GetParent())
    return GetParent()->EvCommand(id, control, notifyCode);
  return wl::TPaneSplitter::EvCommand(id, control, notifyCode);
}

// Share of the client width up to the right edge of the bar. With the bar at 296, 8 wide, in a
// client area of 400, the share is 304 / 400 = 0.76. Without a window or any width it is 0, which
// also avoids dividing by zero.
double TClientWindow::WagonShare() const {
  const int width = IsWindow() ? GetClientRect().Width() : 0;
  return width > 0 ? static_cast<double>(SplitterPosition() + BarWidth()) / width : 0.0;
}

// Centres the bar on the share: 0.5 of a width of 400 is 200, and a bar of 8 is placed at 196. The
// product is cut to whole pixels.
void TClientWindow::ShowShare(double fraction) {
  const int width = IsWindow() ? GetClientRect().Width() : 0;
  MoveSplitter(static_cast<int>(fraction * width) - BarWidth() / 2);
}

// Pushes the bar to the right edge, so the wagon list covers the pane and the track list has no
// room.
void TClientWindow::ShowWagonsOnly() { MoveSplitter(IsWindow() ? GetClientRect().Width() : 0); }

// The other constructor runs first with no hump, then the body looks the hump up. A failed call
// puts both values back to 0, since one of them may have been filled already. A zero station means
// that no tracks are read, a zero flag that the sorting sheet stays disabled.
TNaturListDlg::TNaturListDlg(wl::TWindow* parent, int32_t unit) : TNaturListDlg(parent, 0, 0, unit) {
  try {
    FindHumpStation(humpStation_, humpFlag_);
  } catch (const rpc::CallError&) {
    humpStation_ = humpFlag_ = 0;
  }
}

// The pane with the two lists is not made here, because its place comes from the window of
// panePlace_, which exists only once SetupWindow runs.
TNaturListDlg::TNaturListDlg(wl::TWindow* parent, int32_t humpStation, int32_t humpFlag, int32_t unit)
    : TRpcDialog(parent, wl::TResId(kConsistSheetDialog)), humpStation_(humpStation), humpFlag_(humpFlag), unit_(unit) {
  new wl::TButtonBorl(this, kConfirm);
  new wl::TButtonBorl(this, kClose);
  header_ = new wl::TListView(this, kHeader);
  panePlace_ = new wl::TStatic(this, kPanePlace);
  consistView_ = new wl::TRadioButton(this, kConsistView);
  sortingView_ = new wl::TRadioButton(this, kSortingView);
  note_ = new wl::TStatic(this, kNote);
}

TNaturListDlg::~TNaturListDlg() = default;

void TNaturListDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The pane takes the place the template keeps for it.
  const wl::TRect r = panePlace_->GetWindowRect();
  // GetWindowRect answers in screen coordinates, but a child is placed in client ones. With the
  // client area starting at (100, 50) on the screen, a placeholder at (110, 120) gives (10, 70).
  const wl::TPoint at = ScreenToClient(wl::TPoint(r.left, r.top));
  pane_ = new TClientWindow(this, kPane, wl::TRect(at.x, at.y, at.x + r.Width(), at.y + r.Height()));
  // The dialog's own window already exists at this point, so the late child is created explicitly,
  // before its lists are filled below.
  pane_->Create();
  wagonList_ = &pane_->WagonList();
  trackList_ = &pane_->TrackList();
  // Several wagons can be selected, so one double click on a track assigns it to all of them.
  wagonList_->SetMultipleSelection(true);
  // One column, 10 pixels narrower than the list but at least 40: a width of 300 gives 290, a
  // width of 30 gives 40.
  header_->InsertColumn(0, "", std::max(header_->GetClientRect().Width() - 10, 40));
  InsertColumns(*trackList_, kTrackColumns);
  // Without the hump flag the sorting sheet can't be chosen, and the check further down keeps a
  // remembered choice of it from being restored.
  if (humpFlag_ == 0) sortingView_->EnableWindow(false);
  // Index 0 holds the no-track record even when no tracks can be read, so the list has at least
  // this row.
  tracks_.assign(1, NoTrackRecord());
  if (humpStation_ != 0) {
    std::vector<SortTrackRecord> read;
    try {
      // The tracks are read into a vector of their own and appended only on success, so a failed
      // read leaves just the no-track row.
      if (ReadHumpTracks(humpStation_, humpName_, read)) tracks_.insert(tracks_.end(), read.begin(), read.end());
    } catch (const rpc::CallError&) {
    }
  }
  ShowTrackRows();
  {
    // A unit that went meanwhile is an expected answer of these reads; the
    // slots are freed however the block is left.
    DbSlotHold tolerate(kReadErrorA, kReadErrorB);
    recstore::PeRec pe{};
    try {
      // A unit number of 0 or an answer of 0 skips the whole block: the header stays empty and
      // there are no wagons.
      if (unit_ != 0 &&
          model::rpcgetDbPeRecord(unit_, static_cast<int32_t>(sizeof pe), reinterpret_cast<char*>(&pe)) != 0) {
        const int kind = qz::Value(pe.TIP_PE);
        if (kind == 1 || kind == 7 || kind == 9) {
          // Kind 9, or bit 0x04 of FEATURES on kinds 1 and 7, gives a heading with the unit's
          // display text. Kinds 1 and 7 without the bit are headed as a group of wagons, and the
          // kinds outside these three as a train with its number and index.
          if ((qz::Value(pe.FEATURES) & 0x04) != 0 || kind == 9)
            header_->InsertItem(-1, Utf8(" Маневровый №" + UnitDisplayText(pe)));
          else
            header_->InsertItem(-1, Utf8("Группа вагонов"));
        } else {
          char line[96];
          // The number is padded on the right to five places, so 123 is followed by two blanks
          // before the one that precedes the bracket.
          std::snprintf(line, sizeof line, " Поезд №%-5ld <%s>", static_cast<long>(qz::Value(pe.NOMER_PE)),
                        BlanksToDashes(FieldText(pe.INDEX_PE)).c_str());
          header_->InsertItem(-1, Utf8(line));
        }
        header_->InsertItem(-1, Utf8(Printed(" Длина   : %4ld м", qz::Value(pe.LEN_PE))));
        header_->InsertItem(-1, Utf8(Printed(" Вес     : %4ld т", qz::Value(pe.MASSA_PE))));
        wagons_ = ReadUnitWagons(unit_);
        header_->InsertItem(-1, Utf8(Printed(" Вагонов  : %ld ", static_cast<long>(wagons_.size()))));
      }
    } catch (const rpc::CallError&) {
      // Header lines already inserted stay; only the wagons are dropped, so both sheets then open
      // with an empty list.
      wagons_.clear();
    }
  }
  InsertColumns(*wagonList_, kCommonColumns);
  // Row i shows wagons_[i]. Both sheets, the cut marks and the track assignment address rows by
  // this index, so the wagon list must not be reordered on its own.
  for (size_t i = 0; i < wagons_.size(); ++i) {
    recstore::WagRec w{};
    // The record is copied into a WagRec instead of being read through a cast, which would depend
    // on the alignment of the raw data.
    std::memcpy(&w, wagons_[i].data, sizeof w);
    const int row = wagonList_->InsertItem(-1, Printed("%ld", static_cast<long>(i + 1)));
    // Padded with zeros to eight digits: 1234567 is shown as 01234567.
    wagonList_->SetItemText(row, 1, Printed("%08ld", w.NOMER_WAG));
    wagonList_->SetItemData(row, static_cast<intptr_t>(i));
  }
  split_ = SplitterFraction(ReadSplitterValue());
  // The track list keeps its columns in both sheets, so its widths are loaded once here. The wagon
  // list loads its own at every change of sheet, under another registry name each time.
  trackList_->LoadColumns();
  if (StoredView() == 1 && sortingView_->IsWindowEnabled()) {
    sortingView_->SetCheck(wl::TCheckBox::BF_CHECKED);
    ShowSortingSheet();
  } else {
    consistView_->SetCheck(wl::TCheckBox::BF_CHECKED);
    ShowConsistSheet();
  }
  // Set last: until now the view functions skip saving, because the first call has no earlier
  // sheet whose widths or splitter could be kept.
  setUp_ = true;
}

// Sorts tracks_ itself and rebuilds the list from it, so a row number is also the index into
// tracks_ that AssignTrackOfRow relies on. The stable sort leaves tracks with equal keys in their
// former order, so the column chosen before still orders them.
void TNaturListDlg::ShowTrackRows() {
  // The no-track row stays first; the others follow the chosen order.
  if (tracks_.size() > 1)
    std::stable_sort(tracks_.begin() + 1, tracks_.end(), HillWayListComparator(trackSort_, trackDescending_ ? -1 : 1));
  trackList_->DeleteAllItems();
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const std::vector<std::string> cells = SheetTrackCells(tracks_[i]);
    const int row = trackList_->InsertItem(-1, Utf8(cells[0]));
    for (size_t c = 1; c < cells.size(); ++c) trackList_->SetItemText(row, static_cast<int>(c), Utf8(cells[c]));
    // Cell 5, the filling, is both the last column's text and the source of the row's colour, so
    // SheetTrackCells must deliver at least six cells.
    trackList_->SetItemBackground(row, FillCellColour(cells[5]));
  }
}

void TNaturListDlg::Layout() {
  // The pane keeps its left and top; it ends a scroll arrow short of the
  // dialog's right edge and 2 pixels above the view buttons. The wagon
  // list takes the split's share in the sorting sheet, the whole pane in
  // the consist sheet.
  if (!IsWindow() || !pane_) return;
  const wl::TRect p = pane_->GetWindowRect();
  const wl::TPoint at = ScreenToClient(wl::TPoint{p.left, p.top});
  const wl::TRect radio = sortingView_->GetWindowRect();
  // The lower limits keep the pane at least 20 pixels wide and high when the dialog is made very
  // small. With a client width of 500 and a scroll arrow of 17, the right edge is at 483.
  const int right = std::max(at.x + 20, GetClientRect().Width() - wl::ScrollBarExtent());
  const int bottom = std::max(at.y + 20, ScreenToClient(wl::TPoint{radio.left, radio.top}).y - 2);
  pane_->MoveWindow(wl::TRect(at.x, at.y, right, bottom), true);
  if (sorting_)
    pane_->ShowShare(split_);
  else
    pane_->ShowWagonsOnly();
}

// Does nothing outside the sorting sheet: in the consist sheet the bar stands at the right edge,
// and saving that would replace the operator's split.
void TNaturListDlg::SaveSplitter() {
  if (!sorting_ || !pane_ || !trackList_->IsWindowEnabled()) return;
  // Where the operator dragged the bar.
  split_ = SplitterFraction(SplitterStoredValue(pane_->WagonShare()));
  WriteSplitterValue(SplitterStoredValue(split_));
}

void TNaturListDlg::ShowSortingSheet() {
  StoreView(1);
  note_->Show(wl::SW_SHOW);
  // sorting_ and split_ must be set before Layout, which uses them to choose between the split and
  // the full-width wagon list.
  sorting_ = true;
  split_ = SplitterFraction(ReadSplitterValue());
  trackList_->EnableWindow(true);
  Layout();
  // The widths still belong to the sheet being left, so they are saved before the registry name
  // changes; later they would land under the name of the new sheet.
  if (setUp_) wagonList_->SaveColumns();
  wagonList_->SetRegistryName("\\HillSortPark\\NaturListDlg_ShortNat");
  wagonList_->DeleteColumnsFrom(2);
  InsertColumns(*wagonList_, kSortingColumns, 2);
  // Loaded once the new columns are in place, so that the stored widths meet the columns they
  // belong to.
  wagonList_->LoadColumns();
  for (size_t i = 0; i < wagons_.size(); ++i) {
    const std::vector<std::string> cells = SortingCells(wagons_[i], humpStation_, humpName_);
    for (size_t c = 0; c < cells.size(); ++c)
      wagonList_->SetItemText(static_cast<int>(i), 2 + static_cast<int>(c), Utf8(cells[c]));
  }
  RenewCutMarks();
  // List texts are UTF-8. Turned back to 1251 there is one byte for each character, so the cut at
  // 30 below can't split a letter.
  const std::string first = header_->GetItemCount() > 0 ? plat::FromUtf8(header_->GetItemText(0, 0)) : std::string();
  SetCaption(("Сортировочный листок. " + first.substr(0, 30)).c_str());
}

// The order matters: SaveSplitter returns at once when sorting_ is false or the track list is
// disabled, so it runs before both are changed and before Layout moves the bar to the edge.
void TNaturListDlg::ShowConsistSheet() {
  StoreView(0);
  note_->Show(wl::SW_HIDE);
  if (setUp_) SaveSplitter();
  sorting_ = false;
  Layout();
  trackList_->EnableWindow(false);
  if (setUp_) {
    // Saved under the old registry name, before it is switched to that of this sheet.
    wagonList_->SaveColumns();
    trackList_->SaveColumns();
  }
  wagonList_->SetRegistryName("\\HillSortPark\\NaturListDlg_FullNat");
  wagonList_->DeleteColumnsFrom(2);
  InsertColumns(*wagonList_, kConsistColumns, 2);
  wagonList_->LoadColumns();
  for (size_t i = 0; i < wagons_.size(); ++i) {
    // Cut marks belong to the sorting sheet, so each row loses its image here; RenewCutMarks puts
    // them back on return.
    wagonList_->SetItemImage(static_cast<int>(i), -1);
    const std::vector<std::string> cells = ConsistCells(wagons_[i]);
    for (size_t c = 0; c < cells.size(); ++c)
      wagonList_->SetItemText(static_cast<int>(i), 2 + static_cast<int>(c), Utf8(cells[c]));
  }
  const std::string first = header_->GetItemCount() > 0 ? plat::FromUtf8(header_->GetItemText(0, 0)) : std::string();
  SetCaption(("Натурный лист. " + first).c_str());
}

// Works out the marks anew from the tracks of all wagons in consist order, since CutMarks takes
// the whole sequence. Rows that already show the right image are not touched.
void TNaturListDlg::RenewCutMarks() {
  std::vector<int32_t> tracks;
  for (const WagonSortItem& w : wagons_) tracks.push_back(AssignedTrack(w));
  const std::vector<bool> marks = CutMarks(tracks);
  for (size_t i = 0; i < marks.size(); ++i) {
    const int image = marks[i] ? kCutMarkImage : -1;
    if (wagonList_->GetItemImage(static_cast<int>(i)) != image) wagonList_->SetItemImage(static_cast<int>(i), image);
  }
}

// Changes only wagons_ and the text shown; nothing goes to the model before CmConfirm, and closing
// the sheet drops the choices. Row 0 assigns the no-track record.
void TNaturListDlg::AssignTrackOfRow(int row) {
  if (humpFlag_ == 0 || row < 0 || static_cast<size_t>(row) >= tracks_.size()) return;
  const SortTrackRecord& track = tracks_[static_cast<size_t>(row)];
  const std::string text = AssignedTrackText(track);
  for (size_t i = 0; i < wagons_.size(); ++i) {
    if (!wagonList_->IsItemSelected(static_cast<int>(i))) continue;
    // Column 2 holds the track only in the sorting sheet. The consist sheet disables the track
    // list, so no double click on it can lead here then.
    wagonList_->SetItemText(static_cast<int>(i), 2, Utf8(text));
    AssignTrack(wagons_[i], track, humpStation_, humpName_);
  }
  RenewCutMarks();
}

// Reads the unit's record afresh at each call, so the answer follows the model's present state. No
// unit, no record, a nonzero OUT_OF_OBSCURE_PE or a failed call all mean no.
bool TNaturListDlg::EditingAllowed() {
  recstore::PeRec pe{};
  try {
    return unit_ != 0 &&
           model::rpcgetDbPeRecord(unit_, static_cast<int32_t>(sizeof pe), reinterpret_cast<char*>(&pe)) != 0 &&
           qz::Value(pe.OUT_OF_OBSCURE_PE) == 0;
  } catch (const rpc::CallError&) {
    return false;
  }
}

void TNaturListDlg::CmConfirm() {
  // Asked again at the click, because the state of the button dates from the last idle round and
  // the unit may have changed since.
  if (EditingAllowed()) {
    try {
      for (const WagonSortItem& w : wagons_) model::rpcgetDbField(qz::Value(w.address), AssignedTrack(w));
    } catch (const rpc::CallError&) {
    }
  } else {
    wl::MessageBox(GetHandle(), "Редактирование сортировочного листка \n\r сейчас запрещено!", "Предупреждение",
                   wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST);
  }
  // The sheet closes with IDOK in each case, also after the warning.
  Destroy(wl::IDOK);
}

bool TNaturListDlg::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  // Only the first idle call of a round looks, which limits the record reads. EditingAllowed
  // stands last in the condition below, so the server isn't asked in the consist sheet or without
  // the hump flag.
  if (idleCount == 0 && IsWindow())
    if (wl::TWindow* confirm = ChildWithId(kConfirm))
      confirm->EnableWindow(sorting_ && humpFlag_ != 0 && EditingAllowed());
  return more;
}

// Both buttons end here, so splitter and widths are saved in one place. It must happen before the
// base call, while the windows still exist to be measured.
void TNaturListDlg::Destroy(int retVal) {
  if (IsWindow() && pane_) {
    SaveSplitter();
    wagonList_->SaveColumns();
    trackList_->SaveColumns();
  }
  TRpcDialog::Destroy(retVal);
}

wl::LRESULT TNaturListDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // These notifications come from a list inside the pane; TClientWindow passes them up to this
  // method.
  if (id == static_cast<unsigned>(kTracks)) {
    if (notifyCode == wl::LVN_DBLCLK) AssignTrackOfRow(trackList_->ClickedRow());
    else if (notifyCode == wl::LVN_COLUMNCLICK) {
      const int column = trackList_->ClickedColumn();
      if (column >= 0 && column <= 5) {
        // A click on the current sort column turns the order round, and a click on another one
        // starts ascending: column 3 twice gives descending, then column 4 ascending.
        trackDescending_ = column == trackSort_ ? !trackDescending_ : false;
        trackSort_ = column;
        trackList_->ClearSortImages();
        trackList_->SetSortDescending(trackDescending_);
        trackList_->SetSortImage(column, true);
        ShowTrackRows();
      }
    }
    return 0;
  }
  if (notifyCode == wl::BN_CLICKED) {
    switch (id) {
      case kSortingView: ShowSortingSheet(); return 0;
      case kConsistView: ShowConsistSheet(); return 0;
      case kConfirm:
        // Checked here as well, since the button is enabled or disabled only when the program is
        // idle.
        if (sorting_ && humpFlag_ != 0) CmConfirm();
        return 0;
      case kClose: Destroy(wl::IDCANCEL); return 0;
      default: break;
    }
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void RunNaturListDlg(wl::TWindow* parent, uint32_t unit) {
  TNaturListDlg sheet(parent, static_cast<int32_t>(unit));
  sheet.Execute();
}

// ------------------------------------------------------------ units list

TListPEstation::TListPEstation(wl::TWindow* parent) : TRpcDialog(parent, wl::TResId(kUnitsListDialog)) {
  // The hump is looked up once here and handed to each sheet that OpenRow opens, which spares a
  // lookup for every sheet.
  try {
    FindHumpStation(humpStation_, humpFlag_);
  } catch (const rpc::CallError&) {
    humpStation_ = humpFlag_ = 0;
  }
  new wl::TButtonBorl(this, kCloseA);
  new wl::TButtonBorl(this, kCloseB);
  list_ = new wl::TListWindowEx(this, kUnits, nullptr, "TListPEstation", 5);
  stationBox_ = new wl::TComboBox(this, kStations);
  haulBox_ = new wl::TComboBox(this, kHauls);
  new wl::TRadioButton(this, kByHaul);
  new wl::TRadioButton(this, kByStation);
  new wl::TRadioButton(this, kAll);
}

void TListPEstation::SetupWindow() {
  TRpcDialog::SetupWindow();
  stationBox_->EnableWindow(false);
  haulBox_->EnableWindow(false);
  InsertColumns(*list_, kUnitColumns);
  for (const StationRecord& s : StationTable()) {
    if (s.EsrCode == 0) continue;
    // ShowStation takes the selected position as index into stations_, so the box must keep the
    // order in which its entries are added. The second value 0 marks a place of one station.
    const int at = stationBox_->AddString(StationDisplayName(s.EsrCode).c_str());
    stationBox_->SetItemData(at, static_cast<intptr_t>(stations_.size()));
    stations_.push_back({s.EsrCode, 0});
  }
  // The hauls are those the model reports its units on.
  try {
    std::vector<UnitListItem> items;
    const int32_t n = FetchUnitList(items, false);
    for (int32_t i = 0; i < n && static_cast<size_t>(i) < items.size(); ++i) {
      const int32_t a = qz::Value(items[static_cast<size_t>(i)].stationA);
      const int32_t b = qz::Value(items[static_cast<size_t>(i)].stationB);
      // A unit counts as being on a haul only when both of its stations are set.
      if (a == 0 || b == 0) continue;
      // A haul is the same in both directions: after 100-200 has been added, a unit on 200-100
      // adds nothing.
      const bool known = std::any_of(hauls_.begin(), hauls_.end(), [&](const Place& p) {
        return (p.first == a && p.second == b) || (p.first == b && p.second == a);
      });
      if (known) continue;
      const int at = haulBox_->AddString((StationDisplayName(a) + "-" + StationDisplayName(b)).c_str());
      haulBox_->SetItemData(at, static_cast<intptr_t>(hauls_.size()));
      hauls_.push_back({a, b});
    }
  } catch (const rpc::CallError&) {
  }
  if (stationBox_->GetCount() > 0) stationBox_->SetSelIndex(0);
  if (haulBox_->GetCount() > 0) haulBox_->SetSelIndex(0);
  list_->LoadColumns();
}

// Fetches the units anew at every call and keeps those UnitAtPlace accepts. A failed fetch leaves
// the list empty; a unit whose snapshot can't be had is left out and the rest are still shown.
void TListPEstation::ShowUnits(int32_t first, int32_t second, bool all) {
  list_->SaveColumns();
  list_->DeleteAllItems();
  units_.clear();
  std::vector<UnitListItem> items;
  int32_t n = 0;
  try {
    n = FetchUnitList(items, false);
  } catch (const rpc::CallError&) {
    n = 0;
  }
  for (int32_t i = 0; i < n && static_cast<size_t>(i) < items.size(); ++i) {
    const UnitListItem& item = items[static_cast<size_t>(i)];
    if (!UnitAtPlace(item, first, second, all)) continue;
    auto snapshot = std::make_unique<UnitSnapshot>();
    snapshot->Clear();
    try {
      if (model::rpcgetPeSnapshot(qz::Value(item.view.address), static_cast<int32_t>(sizeof(UnitSnapshot)),
                                  reinterpret_cast<char*>(snapshot.get()), ModelCallerName()) == 0)
        continue;
    } catch (const rpc::CallError&) {
      continue;
    }
    // Cut to 199 characters while still in 1251, where each is one byte; a cut after the
    // conversion could split a letter.
    const int row = list_->InsertItem(-1, Utf8(snapshot->Text(true).substr(0, 199)));
    list_->SetItemText(row, 1, Utf8(UnitPlaceCell(item)));
    list_->SetItemText(row, 2, Printed("%ld", qz::Value(item.wagonCount)));
    list_->SetItemText(row, 3, Utf8(UnitParkCell(item)));
    list_->SetItemText(row, 4, Utf8(UnitTrackCell(item)));
    list_->SetItemData(row, static_cast<intptr_t>(units_.size()));
    // Stored only together with an inserted row, so row numbers and units_ stay in step for
    // OpenRow, even when units were skipped above.
    units_.push_back(item);
  }
}

void TListPEstation::ShowAll() { ShowUnits(0, 0, true); }

void TListPEstation::ShowStation() {
  const int at = stationBox_->GetSelIndex();
  // Without a selection the place is {0, 0}, so the index -1 never reaches the vector.
  const Place p = at >= 0 && static_cast<size_t>(at) < stations_.size() ? stations_[static_cast<size_t>(at)] : Place{0, 0};
  ShowUnits(p.first, p.second, false);
}

void TListPEstation::ShowHaul() {
  const int at = haulBox_->GetSelIndex();
  const Place p = at >= 0 && static_cast<size_t>(at) < hauls_.size() ? hauls_[static_cast<size_t>(at)] : Place{0, 0};
  ShowUnits(p.first, p.second, false);
}

// The unit's address is what the sheet takes as its unit and uses to read record and wagons.
void TListPEstation::OpenRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= units_.size()) return;
  TNaturListDlg sheet(this, humpStation_, humpFlag_, qz::Value(units_[static_cast<size_t>(row)].view.address));
  sheet.Execute();
}

wl::LRESULT TListPEstation::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Notifications of the list and the two boxes end here whether used or not, while button codes
  // other than a click go on to the base class.
  switch (id) {
    case kUnits:
      if (notifyCode == wl::LVN_DBLCLK) OpenRow(list_->ClickedRow());
      return 0;
    case kStations:
      if (notifyCode == wl::CBN_SELCHANGE) ShowStation();
      return 0;
    case kHauls:
      if (notifyCode == wl::CBN_SELCHANGE) ShowHaul();
      return 0;
    case kAll:
      if (notifyCode != wl::BN_CLICKED) break;
      // Each of the three radio buttons enables just the box it needs and refills the list at once
      // from that box's present selection; this one needs neither.
      stationBox_->EnableWindow(false);
      haulBox_->EnableWindow(false);
      ShowAll();
      return 0;
    case kByHaul:
      if (notifyCode != wl::BN_CLICKED) break;
      haulBox_->EnableWindow(true);
      stationBox_->EnableWindow(false);
      ShowHaul();
      return 0;
    case kByStation:
      if (notifyCode != wl::BN_CLICKED) break;
      stationBox_->EnableWindow(true);
      haulBox_->EnableWindow(false);
      ShowStation();
      return 0;
    case kCloseA:
    case kCloseB:
      if (notifyCode != wl::BN_CLICKED) break;
      // The widths are saved while the list window still exists.
      list_->SaveColumns();
      Destroy(wl::IDCANCEL);
      return 0;
    default: break;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void RunListPEstation(wl::TWindow* parent) {
  TListPEstation list(parent);
  list.Execute();
}
