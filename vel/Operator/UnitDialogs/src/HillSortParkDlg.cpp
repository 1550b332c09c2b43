// The sorting park of a hump yard and the dialog of one of its tracks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Operator/HumpDialogs.h"
#include "Operator/OperatorDialogs.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/listview.h"

namespace {

constexpr int32_t kHumpNameRoom = 50;
// These two indexes point at the last two park columns. SortBy ignores clicks on them, and
// HillWayListComparator::Compare has no case for them.
constexpr int kPushColumn = 6;
constexpr int kFormationColumn = 7;

// A column's position in its table is also its number elsewhere. For the park, the same index
// picks the cell from ParkTrackCells and the case in HillWayListComparator::Compare, so reordering
// one means reordering all three.
struct Column {
  const char* header;  // 1251
  int width;
};

// The sorting park's columns.
constexpr Column kParkColumns[] = {{"№", 20},
                                   {"Назначение", 100},
                                   {"ЕСР назнач.", 80},
                                   {"Вместимость (в усл. ваг.)", 40},
                                   {"Вагонов на пути", 60},
                                   {"Заполнение", 50},
                                   {"Пути надвига", 100},
                                   {"Пути формирования", 100}};
constexpr Column kWagonColumns[] = {
    {"№", 40}, {"№ вагона", 60}, {"Назначение вагона", 120}, {"Информация из ТГНЛ", 120}};

std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

// N is taken from the array itself, so adding a row to a table needs no separate count here.
template <size_t N>
void InsertColumns(wl::TListView& list, const Column (&columns)[N]) {
  for (size_t i = 0; i < N; ++i) list.InsertColumn(static_cast<int>(i), Utf8(columns[i].header), columns[i].width);
}

std::string Number(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// ------------------------------------------------------------ sorting park

THillSortParkDlg::THillSortParkDlg(wl::TWindow* parent, int32_t station, const char* humpName)
    : TRpcDialog(parent, wl::TResId(kHumpSortingParkDialog)), station_(station) {
  // At most 49 characters are kept, which leaves room for the closing zero in the 50-byte buffers
  // used for the calls. A null name leaves the member as constructed.
  if (humpName) humpName_ = FieldText(humpName, kHumpNameRoom - 1);
  new wl::TButtonBorl(this, kClose);
  new wl::TButtonBorl(this, kOpenTrack);
  list_ = new wl::TListWindowEx(this, kTracks, nullptr, "\\HillSortPark\\WaysSortPark", 8);
}

void THillSortParkDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  char name[kHumpNameRoom] = {};
  // The buffer starts zeroed and the copy stops one byte short of its end, so the name sent is
  // always terminated.
  std::memcpy(name, humpName_.data(), std::min(humpName_.size(), sizeof name - 1));
  int32_t nameSize = kHumpNameRoom;
  int32_t code = station_;
  int32_t count = 0;
  try {
    // Station and hump name go in and come back through the same variables, and both members are
    // then replaced by the model's answer. Any failure up to rpcgetHill returns early, with found_
    // not set and the list left without columns.
    if (model::rpcgetHillList(&code, &nameSize, name) == 0) return;
    station_ = code;
    humpName_ = FieldText(name, sizeof name);
    // The size is passed by address, so it is set back to the full room before the buffer is used
    // again.
    nameSize = kHumpNameRoom;
    if (model::rpcgetHill(station_, &nameSize, name, &count) == 0) return;
  } catch (const rpc::CallError&) {
    return;
  }
  // Fill reads tracks only when this is set, so it has to come before the call below.
  found_ = true;
  SetCaption(("Сортировочный парк горки " + humpName_).c_str());
  InsertColumns(*list_, kParkColumns);
  // The columns must already exist when their saved layout is applied, hence after InsertColumns.
  list_->LoadColumns();
  list_->SetSortImage(0, true);
  Fill();
}

// Rereads all tracks from the model. A CallError partway drops what was read so far, so the list
// shows a complete pass or nothing.
void THillSortParkDlg::Fill() {
  tracks_.clear();
  if (found_) {
    try {
      ReadHumpTracks(station_, humpName_, tracks_);
    } catch (const rpc::CallError&) {
      tracks_.clear();
    }
  }
  ShowRows();
}

void THillSortParkDlg::ShowRows() {
  // The vector itself is sorted, not just the view, because OpenTrack uses the row number as an
  // index into tracks_. The stable sort keeps tracks with equal keys in their previous order.
  std::stable_sort(tracks_.begin(), tracks_.end(), HillWayListComparator(sortColumn_, descending_ ? -1 : 1));
  list_->DeleteAllItems();
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const std::vector<std::string> cells = ParkTrackCells(tracks_[i]);
    const int row = list_->InsertItem(-1, Utf8(cells[0]));
    for (size_t c = 1; c < cells.size(); ++c) list_->SetItemText(row, static_cast<int>(c), Utf8(cells[c]));
    list_->SetItemData(row, static_cast<intptr_t>(i));
    // The fill cell's colour, from the text it shows.
    list_->SetItemBackground(row, FillCellColour(cells[5]));
  }
  list_->SetSortDescending(descending_);
  if (IsWindow()) wl::TWindow::ChildWithId(kOpenTrack)->EnableWindow(list_->GetSelectedCount() == 1);
}

void THillSortParkDlg::SortBy(int column) {
  // A negative column is ignored too, so sortColumn_ is never set to a number that is not a
  // column.
  if (column == kPushColumn || column == kFormationColumn || column < 0) return;
  // A second click on the same column reverses it, while a new column starts ascending: clicking
  // 3, 3, 4 gives 3 ascending, 3 descending, 4 ascending.
  if (column == sortColumn_) {
    descending_ = !descending_;
  } else {
    list_->ClearSortImages();
    sortColumn_ = column;
    descending_ = false;
  }
  list_->SetSortDescending(descending_);
  list_->SetSortImage(sortColumn_, true);
  ShowRows();
}

// Opens the first selected row. Sorting goes through ShowRows, which rebuilds the list from
// tracks_, and that is what keeps row and vector index equal.
void THillSortParkDlg::OpenTrack() {
  int row = -1;
  for (int i = 0; i < list_->GetItemCount(); ++i)
    if (list_->IsItemSelected(i)) {
      row = i;
      break;
    }
  if (row < 0 || static_cast<size_t>(row) >= tracks_.size()) return;
  TWaySortListDlg track(this, qz::Value(tracks_[static_cast<size_t>(row)].Object));
  // Only a confirmed dialog can have changed the track, so only then are the tracks fetched again.
  if (track.Execute() == wl::IDOK) Fill();
}

bool THillSortParkDlg::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  // EvCommand does not react to selection changes, so the open button follows the selection here,
  // on the first idle pass after each burst of messages.
  if (idleCount == 0 && IsWindow())
    if (wl::TWindow* open = ChildWithId(kOpenTrack)) open->EnableWindow(list_->GetSelectedCount() == 1);
  return more;
}

wl::LRESULT THillSortParkDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Every notification from the track list ends here, including codes that are neither a double
  // click nor a column click.
  if (id == static_cast<unsigned>(kTracks)) {
    if (notifyCode == wl::LVN_DBLCLK) OpenTrack();
    else if (notifyCode == wl::LVN_COLUMNCLICK) SortBy(list_->ClickedColumn());
    return 0;
  }
  if (notifyCode == wl::BN_CLICKED && id == static_cast<unsigned>(kOpenTrack)) {
    OpenTrack();
    return 0;
  }
  if (notifyCode == wl::BN_CLICKED && id == static_cast<unsigned>(kClose)) {
    Destroy(kClose);
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

// ------------------------------------------------------------ sorting track

DEFINE_RESPONSE_TABLE1(TWaySortListDlg, TRpcDialog, wl::EvCommand(TWaySortListDlg::kConfirm, &TWaySortListDlg::CmConfirm),
                       wl::EvCommand(TWaySortListDlg::kCancel, &TWaySortListDlg::CmCancel))

TWaySortListDlg::TWaySortListDlg(wl::TWindow* parent, int32_t trackObject)
    : TRpcDialog(parent, wl::TResId(kSortingTrackDialog)), object_(trackObject) {
  new wl::TButtonBorl(this, kConfirm);
  new wl::TButtonBorl(this, kCancel);
  list_ = new wl::TListWindowEx(this, kWagons, nullptr, "TWaySortListDlg", 4);
  choices_ = new wl::TComboBox(this, kDestinations);
  name_ = new wl::TEdit(this, kName);
  capacity_ = new wl::TEdit(this, kCapacity);
  emptied_ = new wl::TEdit(this, kEmptied);
  onTrack_ = new wl::TEdit(this, kOnTrack);
}

void TWaySortListDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  InsertColumns(*list_, kWagonColumns);
  // The destination box stays disabled until the station is confirmed as a hump station, so an
  // early return leaves it locked.
  choices_->EnableWindow(false);
  try {
    int32_t nameSize = sizeof humpName_;
    int32_t size = sizeof track_;
    // A reply of another size is treated like a failed call, and the record is cleared so that no
    // partly filled track stays in the dialog.
    if (model::rpcgetHillWays(object_, &station_, &nameSize, humpName_, &size, reinterpret_cast<char*>(&track_)) == 0 ||
        size != static_cast<int32_t>(sizeof track_)) {
      track_ = SortTrackRecord{};
      list_->LoadColumns();
      return;
    }
    // Closes the name even if the reply filled the whole buffer.
    humpName_[sizeof humpName_ - 1] = '\0';
    humpFlag_ = model::rpcisHillStation(station_) != 0 ? 1 : 0;
    choices_->EnableWindow(humpFlag_ != 0);
    const std::string trackName = FieldText(track_.TrackName);
    SetCaption(("Путь " + trackName + " сортировочного парка горки \"" + FieldText(humpName_) + "\"").c_str());
    name_->SetText(trackName.c_str());
    capacity_->SetText(Number("%02ld", qz::Value(track_.Capacity)).c_str());
    emptied_->SetText("");
    onTrack_->SetText(Number("%02ld", qz::Value(track_.Occupied)).c_str());
    // The destinations: one 29-byte entry each, until the model has no more.
    std::string entries;
    for (int32_t i = 0;; ++i) {
      char entry[sizeof(HumpDestinationEntry)] = {};
      int32_t entrySize = sizeof entry;
      // A zero result is the normal end of the list; an entry of the wrong size ends it as well,
      // so the bytes collected stay a whole number of entries.
      if (model::rpcgetHillWayList(object_, i, &entrySize, entry) == 0 || entrySize != static_cast<int32_t>(sizeof entry))
        break;
      entries.append(entry, sizeof entry);
    }
    destinations_ = DestinationEntries(entries);
    int chosen = -1;
    const std::string current = FieldText(track_.Destination);
    for (size_t i = 0; i < destinations_.size(); ++i) {
      const std::string name = FieldText(destinations_[i].Name);
      // The code is attached at the position AddString reports, not at i, because the box may
      // place an entry elsewhere. CmConfirm reads the code back from there.
      const int at = choices_->AddString(name.c_str());
      choices_->SetItemData(at, qz::Value(destinations_[i].Code));
      // With duplicate names the first match wins.
      if (chosen < 0 && name == current) chosen = at;
    }
    if (chosen >= 0) choices_->SetSelIndex(chosen);
    // The wagons of the unit on the track.
    recstore::PeRec unit{};
    // The record's contents are not used; a nonzero result merely decides whether the wagons are
    // read.
    if (qz::Value(track_.FirstUnit) != 0 &&
        model::rpcgetDbPeRecord(qz::Value(track_.FirstUnit), static_cast<int32_t>(sizeof unit),
                                reinterpret_cast<char*>(&unit)) != 0) {
      const std::vector<WagonSortItem> wagons = ReadUnitWagons(qz::Value(track_.FirstUnit));
      for (size_t i = 0; i < wagons.size(); ++i) {
        recstore::WagRec w{};
        // The wagon is held as raw bytes, so it is copied into a record before its fields are
        // read.
        std::memcpy(&w, wagons[i].data, sizeof w);
        const int row = list_->InsertItem(-1, Number("%ld", static_cast<long>(i + 1)));
        list_->SetItemText(row, 1, Number("%ld", w.NOMER_WAG));
        list_->SetItemText(row, 2, Utf8(WagonDestinationText(w.KODN_WAG)));
      }
    }
  } catch (const rpc::CallError&) {
  }
  // Also runs after a CallError, so whatever was filled in before it stays visible with the saved
  // column layout.
  list_->LoadColumns();
}

bool TWaySortListDlg::IdleAction(long idleCount) {
  const bool more = TRpcDialog::IdleAction(idleCount);
  // Runs on every idle pass, so the confirm button is kept in step with humpFlag_ and is off for a
  // station that is not a hump station.
  if (IsWindow())
    if (wl::TWindow* confirm = ChildWithId(kConfirm)) confirm->EnableWindow(humpFlag_ != 0);
  return more;
}

void TWaySortListDlg::CmConfirm() {
  // Guards the command itself, since it could arrive before an idle pass has disabled the button.
  if (humpFlag_ == 0) return;
  const int selected = choices_->GetSelIndex();
  if (selected >= 0) {
    track_.DestinationCode = static_cast<int32_t>(choices_->GetItemData(selected));
    const std::string name = choices_->GetString(selected);
    // Clearing first removes the tail of a longer old name, and the copy leaves the last byte as
    // terminator.
    std::memset(track_.Destination, 0, sizeof track_.Destination);
    std::memcpy(track_.Destination, name.data(), std::min(name.size(), sizeof track_.Destination - 1));
    int32_t size = sizeof(HumpDestinationEntry);
    try {
      model::rpcsetHillWay(object_, &size, reinterpret_cast<const char*>(&track_));
    } catch (const rpc::CallError&) {
    }
  }
  list_->SaveColumns();
  // Closes with IDOK even when nothing was selected or the call failed. OpenTrack then rereads the
  // park, so the list shows what the model holds.
  Destroy(wl::IDOK);
}

// ------------------------------------------------------------ openers

void RunHumpSortingPark(wl::TWindow* parent, int32_t station) {
  try {
    // For a station without a hump, or when the call fails, no dialog is opened at all.
    if (model::rpcisHillStation(station) == 0) return;
  } catch (const rpc::CallError&) {
    return;
  }
  THillSortParkDlg park(parent, station);
  park.Execute();
}

void OpenHumpSortingPark(int32_t station) { RunHumpSortingPark(nullptr, station); }
