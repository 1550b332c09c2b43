// The approaching trains list window (template 105).
#include "Operator/ApproachTrainList.h"

#include <algorithm>
#include <cstdio>

#include "Net/ModelInterface.h"
#include "Operator/OperatorDialogs.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Simulate/SimulationClock.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/rpcdialog.h"
#include "wl/scrollbar.h"
#include "wl/updown.h"

namespace {

// Shows the trains queued to arrive at one station from one neighbour and lets the user edit,
// accept or refuse them. The window keeps the rows in an ApproachTrainRows and a working copy of
// the chosen one in an ApproachEdit; the controls change only the copy until the apply button
// merges it back. After a merge or a toggle the list is rebuilt, the train selected again and the
// whole set of rows sent to the model. A timer merges in the queue as the game clock advances.
// Open windows stand in a shared list, so asking for the same pair of stations brings up the
// existing window.
constexpr int kColumnCount = 5;
constexpr int kColumnWidth = 70;
constexpr unsigned kRefreshTimer = 1;
constexpr unsigned kRefreshMs = 5000;
// A refresh acts only this many game seconds past the last one.
constexpr int32_t kRefreshThreshold = 1;
// These are only starting sizes: FetchApproachEntries asks again with a larger buffer when the
// queue holds more.
constexpr int32_t kFirstFillRoom = 10;
constexpr int32_t kFirstRefreshRoom = 1;
constexpr int kImageWidth = 14;
constexpr uint32_t kImageMask = 0xFF00FF;
constexpr int kAcceptedImage = 1;
constexpr int kRefusedImage = 2;

const char* const kColumnTitles[kColumnCount] = {"№ п/п", "Путь прибытия", "Поезд", "По расписанию",
                                                 "Ожидаемое появление"};

// A stored zero counts as a missing setting, so the fallback also replaces an explicit 0.
int32_t SettingOr(const char* key, int32_t fallback) {
  const int32_t v = ProfileReadInt("ТренажерНастройка", key, fallback);
  return v == 0 ? fallback : v;
}

class CApproachTrainList;
// The pointers here do not own their windows. The constructor adds a window, and Destroy or the
// destructor removes it.
std::vector<CApproachTrainList*>& OpenLists() {
  static std::vector<CApproachTrainList*> open;
  return open;
}

// List items carry the train's address as item data, never an index into the rows, because the
// list is sorted while the rows keep their own order.
class CApproachTrainList : public TRpcDialog {
 public:
  enum : int {
    kTrain = 101,
    kRows = 102,
    kTrack = 103,
    kDate = 105,
    kDay = 108,
    kHours = 110,
    kPlace = 112,
    kMinutes = 113,
    kMinutesArrows = 201,
    kHoursArrows = 202,
    kPlaceArrows = 212,
    kApply = 910,
    kClose = 935,
  };

  // The observation range is set in minutes and kept in seconds: a setting of 30 becomes 1800, and
  // 0 stays 0, which Wanted takes as no limit.
  CApproachTrainList(wl::TWindow* parent, int32_t station, int32_t neighbour)
      : TRpcDialog(parent, wl::TResId(kApproachTrainListDialog)),
        rows_(station, neighbour),
        interval_(SettingOr("ИнтервалНаПодходе", 60)),
        rangeSeconds_(SettingOr("ДиапазонНаблюденияПодходов", 0) * 60),
        opening_(SimSecond()),
        lastRefresh_(SimSecond()) {
    list_ = new wl::TListWindowEx(this, kRows, nullptr, "\\ApproachTrainList", kColumnCount);
    track_ = new wl::TComboBox(this, kTrack);
    train_ = new wl::TButtonBorl(this, kTrain);
    apply_ = new wl::TButtonBorl(this, kApply);
    new wl::TButtonBorl(this, kClose);
    day_ = new wl::TUpDown(this, kDay);
    date_ = new wl::TEdit(this, kDate);
    hours_ = new wl::TEdit(this, kHours);
    hoursArrows_ = new wl::TUpDown(this, kHoursArrows);
    minutes_ = new wl::TEdit(this, kMinutes);
    minutesArrows_ = new wl::TUpDown(this, kMinutesArrows);
    place_ = new wl::TEdit(this, kPlace);
    placeArrows_ = new wl::TUpDown(this, kPlaceArrows);
    hoursArrows_->SetBuddy(hours_);
    minutesArrows_->SetBuddy(minutes_);
    placeArrows_->SetBuddy(place_);
    OpenLists().push_back(this);
  }
  // Needed for a window deleted without passing through Destroy. After Destroy the pointer is
  // already gone and the erase removes nothing.
  ~CApproachTrainList() override {
    auto& open = OpenLists();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
  }

  int32_t Station() const { return rows_.Station(); }
  int32_t Neighbour() const { return rows_.Neighbour(); }

  // The order matters: the columns must exist before Rebuild fills them, and the items before
  // SelectNearest can look one up.
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    SetCaption(("Подход к ст." + StationDisplayName(Station()) + " со ст." + StationDisplayName(Neighbour()) + ".").c_str());
    if (wl::TModule* m = LanguageModule(); m && m->Pack())
      list_->SetImageStrip(m->Pack()->BitmapPath(kApproachImages), kImageWidth, kImageMask);
    day_->SetRange(0, 10000);
    hoursArrows_->SetRange(0, 23);
    minutesArrows_->SetRange(0, 59);
    // No train is chosen yet, so there is no place to step through. Choose widens the range to 1
    // up to the number of trains in the approach.
    placeArrows_->SetRange(0, 0);
    placeArrows_->SetPos(0);
    place_->SetText("");
    for (int c = 0; c < kColumnCount; ++c) list_->InsertColumn(c, plat::ToUtf8(kColumnTitles[c]), kColumnWidth);
    list_->LoadColumns();
    try {
      // If the call fails, the window still opens, with an empty list.
      rows_.Fill(FetchApproachEntries(kFirstFillRoom), SimSecond(), rangeSeconds_);
    } catch (const rpc::CallError&) {
      rows_.rows.clear();
    }
    Rebuild();
    SelectNearest();
    // Without a timer the window stays usable but no longer follows the queue by itself.
    if (!SetTimer(kRefreshTimer, kRefreshMs)) {
      const wl::TApplication* app = wl::GetApplicationObject();
      wl::MessageBox(GetHandle(), "Out of Timers", app ? app->GetName().c_str() : "", wl::MB_OK | wl::MB_ICONEXCLAMATION);
    }
  }

  void Destroy(int retVal = 0) override {
    // Noted before the base class destroys the window, because the columns and the timer need a
    // live handle and the code below must know whether there was one.
    const bool hadWindow = IsWindow();
    if (hadWindow) {
      list_->SaveColumns();
      KillTimer(kRefreshTimer);
    }
    TRpcDialog::Destroy(retVal);
    if (!hadWindow || deletePosted_) return;
    // Gone from the open windows at once; deleted once the call that
    // closed it has returned, out of its parent's children so that a
    // parent going first does not delete it a second time.
    auto& open = OpenLists();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    deletePosted_ = true;
    SetParent(nullptr);
    wl::PostCall([this] { delete this; });
  }

  void EvTimer(unsigned timerId) override {
    if (timerId == kRefreshTimer) Refresh();
  }

  const ApproachTrainRows& Rows() const { return rows_; }

  DECLARE_RESPONSE_TABLE(CApproachTrainList)
 public:
  // A zero approach or address means no train has been chosen. Select runs after Rebuild because
  // the rebuild empties the list, and it also reloads the edited copy from the merged row.
  void CmApply() {
    if (edit_.record.approach == 0 || edit_.record.address == 0) return;
    const int32_t train = edit_.record.address;
    rows_.Apply(edit_.record);
    Rebuild();
    Select(train);
    Send();
  }
  void CmClose() { Destroy(kClose); }
  void RowChosen() {
    const int item = list_->GetSelectedIndex();
    // Refilling the list can change the selection too; updating_ keeps such changes from replacing
    // the edited record.
    if (item < 0 || updating_) return;
    Choose(static_cast<int32_t>(list_->GetItemData(item)));
  }
  void RowClicked() {
    // A click in the first column, where the row's image is, toggles it.
    const int item = list_->ClickedRow();
    if (item < 0 || list_->ClickedColumn() != 0) return;
    const int32_t train = static_cast<int32_t>(list_->GetItemData(item));
    // The clicked item gives an address, and Toggle needs the index of the stored row.
    const std::optional<size_t> at = rows_.Find(train);
    if (!at) return;
    rows_.Toggle(*at);
    Rebuild();
    Select(train);
    Send();
  }
  void ColumnClicked() { SortBy(list_->ClickedColumn()); }
  // The combo's index is used directly in trackApproaches_, which Choose fills in step with it.
  // Remake then gathers the trains of the new approach, and TimeChanged counts the place among
  // them from the time shown.
  void TrackChosen() {
    const int i = track_->GetSelIndex();
    if (updating_ || i < 0 || static_cast<size_t>(i) >= trackApproaches_.size()) return;
    edit_.record.approach = trackApproaches_[static_cast<size_t>(i)];
    edit_.Remake(rows_);
    TimeChanged(dayPosition_);
  }
  void HoursOrMinutesChanged() {
    // Setting the text from code raises the same change notice as typing, so without this test
    // ShowEditTime would feed its own output back as input.
    if (!updating_) TimeChanged(dayPosition_);
  }
  void PlaceChanged() {
    if (updating_ || edit_.record.address == 0) return;
    const int place = std::atoi(place_->GetText().c_str());
    // Text that is empty or not a number reads as 0 and is ignored, as is a place past the end:
    // with three trains, 4 changes nothing.
    if (place < 1 || place > static_cast<int>(edit_.same.size())) return;
    edit_.MoveTo(place, interval_);
    ShowEditTime();
  }

 protected:
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    // The day's arrows step the day: the new day's date is shown and the
    // place follows the new time.
    if (msg == wl::WM_VSCROLL && day_->IsWindow() && static_cast<wl::THandle>(lParam) == day_->GetHandle() &&
        !updating_) {
      // The message's lParam names the control that scrolled; scrolling from the other arrows goes
      // on to the base class.
      dayPosition_ = day_->GetPos();
      date_->SetText(ApproachDateText(opening_, dayPosition_).c_str());
      TimeChanged(dayPosition_);
      return 0;
    }
    return TRpcDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  // Marks a stretch in which the code itself sets the controls. It restores the earlier value
  // instead of clearing it, because the stretches nest: Choose holds one while ShowEditTime opens
  // and closes another, and the flag must still be set when Choose goes on.
  struct Updating {
    explicit Updating(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Updating() { flag_ = was_; }
    bool& flag_;
    bool was_;
  };

  // Loads a train into the edited copy and shows it. An address that is not among the rows leaves
  // both the copy's record and the controls as they were.
  void Choose(int32_t train) {
    const int result = edit_.Choose(rows_, train);
    if (result < 0) return;
    Updating u(updating_);
    const bool accepted = edit_.record.accepted != 0;
    // Only an accepted train has a place in the order, so a refused one cannot be moved by place.
    place_->EnableWindow(accepted);
    placeArrows_->EnableWindow(accepted);
    char caption[64];
    std::snprintf(caption, sizeof caption, "Поезд %d", static_cast<int>(qz::Value(edit_.record.unit.NOMER_PE)));
    train_->SetCaption(caption);
    track_->ClearList();
    trackApproaches_.clear();
    for (const ApproachDirectoryEntry& e : rows_.approaches) {
      track_->AddString(std::to_string(e.track).c_str());
      // Pushed together with the combo's string, so that equal indexes mean the same approach;
      // several approaches may share a track number, so the text alone would not do.
      trackApproaches_.push_back(static_cast<int32_t>(e.section));
      if (static_cast<int32_t>(e.section) == edit_.record.approach) track_->SetSelIndex(track_->GetCount() - 1);
    }
    ShowEditTime();
    placeArrows_->SetRange(1, static_cast<int>(edit_.same.size()));
    // Set again after the range, since ShowEditTime set the position while the previous train's
    // range was still in force.
    placeArrows_->SetPos(result);
    place_->SetText(std::to_string(result).c_str());
  }

  // The day, hours, minutes and place controls from the edited record.
  void ShowEditTime() {
    Updating u(updating_);
    const int32_t time = edit_.record.second;
    dayPosition_ = ApproachDayPosition(opening_, time);
    day_->SetPos(dayPosition_);
    date_->SetText(ApproachDateText(opening_, dayPosition_).c_str());
    // Seconds since midnight of the shown day: 27000 gives 27000 / 3600 = 7 hours and 27000 / 60 %
    // 60 = 30 minutes.
    const int32_t ofDay = time - ApproachTimeOf(opening_, dayPosition_, 0, 0);
    hoursArrows_->SetPos(ofDay / 3600);
    hours_->SetText(std::to_string(ofDay / 3600).c_str());
    minutesArrows_->SetPos(ofDay / 60 % 60);
    minutes_->SetText(std::to_string(ofDay / 60 % 60).c_str());
    placeArrows_->SetPos(edit_.record.order + 1);
    place_->SetText(std::to_string(edit_.record.order + 1).c_str());
    apply_->EnableWindow(edit_.MayApply());
  }

  // Reads the time from the controls and lets SetTime count the new place. Values out of range are
  // clamped for the calculation only: a typed 25 counts as 23 hours, and the text is left alone so
  // that typing is not disturbed. Seconds are not shown, so the new time falls on a whole minute.
  void TimeChanged(int day) {
    if (edit_.record.address == 0) return;
    const int hours = std::clamp(std::atoi(hours_->GetText().c_str()), 0, 23);
    const int minutes = std::clamp(std::atoi(minutes_->GetText().c_str()), 0, 59);
    edit_.SetTime(ApproachTimeOf(opening_, day, hours, minutes));
    Updating u(updating_);
    placeArrows_->SetPos(edit_.record.order + 1);
    place_->SetText(std::to_string(edit_.record.order + 1).c_str());
    apply_->EnableWindow(edit_.MayApply());
  }

  void Rebuild() {
    Updating u(updating_);
    // Addresses are sorted instead of the rows, because Send passes the rows in their stored
    // order. The stable sort keeps that order for rows that compare equal.
    std::vector<int32_t> order;
    for (const ApproachTrainRecord& r : rows_.rows) order.push_back(r.address);
    std::stable_sort(order.begin(), order.end(),
                     [this](int32_t a, int32_t b) { return rows_.Before(a, b, sortColumn_, direction_); });
    list_->DeleteAllItems();
    for (int32_t train : order) {
      // Each address was taken from these same rows just above, so Find has a value here.
      const ApproachTrainRecord& r = rows_.rows[*rows_.Find(train)];
      const int item = list_->InsertItem(-1, plat::ToUtf8(ApproachTrainRows::CellText(r, 0)),
                                         r.accepted != 0 ? kAcceptedImage : kRefusedImage);
      for (int c = 1; c < kColumnCount; ++c) list_->SetItemText(item, c, plat::ToUtf8(ApproachTrainRows::CellText(r, c)));
      list_->SetItemData(item, train);
    }
    list_->SetSortDescending(direction_ < 0);
    list_->SetSortImage(sortColumn_, true);
    if (rows_.rows.empty()) {
      place_->EnableWindow(false);
      placeArrows_->EnableWindow(false);
    }
  }

  // Choose is called directly, so the edit controls are filled whether or not the list reports the
  // new selection. A train that is not listed changes nothing.
  void Select(int32_t train) {
    for (int i = 0; i < list_->GetItemCount(); ++i)
      if (static_cast<int32_t>(list_->GetItemData(i)) == train) {
        list_->SetSelectedIndex(i);
        Choose(train);
        return;
      }
  }

  // The row expected nearest to now; a later one wins a tie.
  void SelectNearest() {
    const int32_t now = SimSecond();
    int32_t best = 0;
    int64_t bestGap = -1;
    for (const ApproachTrainRecord& r : rows_.rows) {
      // Taken in 64 bits so that the difference of two distant times cannot overflow. With now
      // 1000 and rows at 900 and 1100 both gaps are 100, and the row at 1100 wins whichever comes
      // first.
      const int64_t gap = std::llabs(static_cast<int64_t>(r.second) - now);
      if (bestGap < 0 || gap <= bestGap) {
        if (bestGap >= 0 && gap == bestGap && r.second < rows_.rows[*rows_.Find(best)].second) continue;
        best = r.address;
        bestGap = gap;
      }
    }
    if (best != 0) Select(best);
  }

  void SortBy(int column) {
    // Compare does not order by the track column, since the tracks already come first in every
    // sort.
    if (column == 1 || column < 0) return;
    if (column == sortColumn_) {
      direction_ = -direction_;
    } else {
      list_->ClearSortImages();
      sortColumn_ = column;
    }
    Rebuild();
  }

  // The clock is the game's, while the timer runs in real time: with the last refresh at 500, 501
  // does nothing and 502 fetches. A paused game therefore makes no calls.
  void Refresh() {
    const int32_t now = SimSecond();
    if (now - lastRefresh_ <= kRefreshThreshold) return;
    lastRefresh_ = now;
    bool changed = false;
    try {
      const std::vector<ApproachQueueEntry> entries = FetchApproachEntries(kFirstRefreshRoom);
      changed = rows_.Refresh(entries, now, rangeSeconds_);
    } catch (const rpc::CallError&) {
      return;
    }
    if (!changed) return;
    // The selection is remembered as an address before Rebuild deletes the items, because the
    // train may come back at another index.
    const int selected = list_->GetSelectedIndex();
    const int32_t train = selected >= 0 ? static_cast<int32_t>(list_->GetItemData(selected)) : 0;
    Rebuild();
    if (train != 0 && rows_.Find(train))
      Select(train);
    else if (list_->GetItemCount() > 0)
      list_->SetSelectedIndex(0);
  }

  // All rows, in their stored order, to the model (procedure 85).
  void Send() {
    // The rows go out as raw bytes, so the layout of ApproachTrainRecord is part of the call. A
    // failed call is dropped and the local rows keep the change.
    if (rows_.rows.empty()) return;
    try {
      model::rpcsetApproachTrains(static_cast<int32_t>(rows_.rows.size() * sizeof(ApproachTrainRecord)),
                                  reinterpret_cast<const char*>(rows_.rows.data()));
    } catch (const rpc::CallError&) {
    }
  }

  ApproachTrainRows rows_;
  // A private copy of the chosen row; rows_ does not see its changes until CmApply.
  ApproachEdit edit_;
  int32_t interval_;
  int32_t rangeSeconds_;
  // Fixed for the window's life, because day positions are counted from the day it falls on.
  int32_t opening_;
  int32_t lastRefresh_;
  int sortColumn_ = 0;
  // 1 or -1; Compare multiplies its answer by it in effect, and SortBy flips it on a second click.
  int direction_ = 1;
  int dayPosition_ = kOpeningDayPosition;
  bool updating_ = false;
  bool deletePosted_ = false;
  std::vector<int32_t> trackApproaches_;
  // Children: the window deletes them.
  wl::TListWindowEx* list_;
  wl::TComboBox* track_;
  wl::TButtonBorl* train_;
  wl::TButtonBorl* apply_;
  wl::TUpDown* day_;
  wl::TEdit* date_;
  wl::TEdit* hours_;
  wl::TUpDown* hoursArrows_;
  wl::TEdit* minutes_;
  wl::TUpDown* minutesArrows_;
  wl::TEdit* place_;
  wl::TUpDown* placeArrows_;
};

DEFINE_RESPONSE_TABLE1(CApproachTrainList, TRpcDialog, wl::EvCommand(CApproachTrainList::kApply, &CApproachTrainList::CmApply),
                       wl::EvCommand(CApproachTrainList::kClose, &CApproachTrainList::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &CApproachTrainList::CmClose),
                       wl::EvChildNotify(CApproachTrainList::kRows, wl::LVN_SELCHANGE, &CApproachTrainList::RowChosen),
                       wl::EvChildNotify(CApproachTrainList::kRows, wl::LVN_CLICK, &CApproachTrainList::RowClicked),
                       wl::EvChildNotify(CApproachTrainList::kRows, wl::LVN_COLUMNCLICK, &CApproachTrainList::ColumnClicked),
                       wl::EvChildNotify(CApproachTrainList::kTrack, wl::CBN_SELCHANGE, &CApproachTrainList::TrackChosen),
                       wl::EvChildNotify(CApproachTrainList::kHours, wl::EN_CHANGE, &CApproachTrainList::HoursOrMinutesChanged),
                       wl::EvChildNotify(CApproachTrainList::kMinutes, wl::EN_CHANGE, &CApproachTrainList::HoursOrMinutesChanged),
                       wl::EvChildNotify(CApproachTrainList::kPlace, wl::EN_CHANGE, &CApproachTrainList::PlaceChanged))

const StationRecord* StationOfCode(int32_t code) {
  // Stations are numbered from 1. Empty slots are passed over and the first match is returned.
  for (int n = 1; n <= SeGlobal().StationCount(); ++n)
    if (const StationRecord* s = SeGlobal().Station(n); s && s->EsrCode == code) return s;
  return nullptr;
}

}  // namespace

wl::TWindow* OpenApproachTrainList(const StationRecord* station, int32_t neighbour, wl::TWindow* parent) {
  if (station == nullptr) return nullptr;
  const int32_t code = station->EsrCode;
  for (CApproachTrainList* w : OpenLists())
    if (w->Neighbour() == neighbour && w->Station() == code && w->IsWindow()) {
      w->Show(wl::SW_SHOW);
      w->SetFocus();
      return w;
    }
  auto* w = new CApproachTrainList(parent, code, neighbour);
  // Deleting the failed window also takes it off the open list, through its destructor.
  if (!w->Create()) {
    delete w;
    return nullptr;
  }
  w->Show(wl::SW_SHOW);
  return w;
}

wl::TWindow* OpenApproachTrainListByCode(int32_t stationCode, int32_t neighbour) {
  const StationRecord* s = StationOfCode(stationCode);
  return s != nullptr ? OpenApproachTrainList(s, neighbour, nullptr) : nullptr;
}

wl::TWindow* OpenApproachTrainListOfNeighbour(const StationRecord* station, int neighbourIndex, wl::TWindow* parent) {
  const std::vector<int32_t> neighbours = ApproachNeighbourCodes(station);
  // The index counts from zero in the order ApproachNeighbourCodes gives.
  if (neighbourIndex < 0 || static_cast<size_t>(neighbourIndex) >= neighbours.size()) return nullptr;
  return OpenApproachTrainList(station, neighbours[static_cast<size_t>(neighbourIndex)], parent);
}

// A closed window stops counting at once, even while its deletion is still waiting.
size_t OpenApproachTrainListCount() { return OpenLists().size(); }
