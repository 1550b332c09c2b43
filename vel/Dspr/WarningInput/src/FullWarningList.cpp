// The list of all speed warnings: the items and their order, and the
// dialog over them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Dspr/WarningTexts.h"
#include "Lgk/ListPrint.h"
#include "Lgk/StationPairTable.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "WarningInput/ObjWarnList.h"
#include "WarningInput/WarningList.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/shade.h"
#include "wl/uicp.h"

namespace {

// Shows the warnings in three tabbed lists: those with a place, track work windows, and warnings
// without a place. The records are loaded once into items_; FillLists then filters, sorts and
// formats them, and each row carries its index into items_. Replacing items_ therefore has to be
// followed by a refill. View, cancel and delete fetch the record again by its Id, pass the change
// on through road_ and reload. Idle time moves the states along with the game clock.
enum : int {
  kWarningsList = 101, kWindowsList = 102, kTrainsList = 103, kAllPlaces = 107, kBySpan = 108, kByStation = 109,
  kSpans = 110, kStations = 111, kTabs = 112, kShowInForce = 114, kShowOver = 104, kShowNotYet = 106,
  kClose = 901, kView = 907, kCancel = 906, kDelete = 903, kPrint = 909,
};

// Filter bits.
enum : uint32_t { kFilterInForce = 1, kFilterOver = 2, kFilterNotYet = 4, kFilterAll = 8, kFilterSpan = 0x10,
                  // The three state bits combine freely, while OnPlaceFilterChanged keeps exactly
                  // one of kFilterAll, kFilterSpan and kFilterStation set.
                  kFilterStation = 0x20 };
// Selection bits.
enum : uint32_t { kSelUnchangeable = 1, kSelOver = 2 };

// How far back a cancel time may lie, in seconds: at 10:00 the earliest end that can be chosen is
// 09:00.
constexpr int32_t kEarliestBack = 3600;
constexpr const char* kTimeFormat = "%H:%M %d.%m.%Y";

// One list column. The key is the number that WrnListComparator switches on, not the column's
// position; key 5 marks the note column, which SortByColumn leaves unsorted.
struct Column {
  uint32_t header;
  int width;
  int key;
};
// The order of each table must match the order in which FillLists pushes the cells, or texts land
// under the wrong heading.
constexpr Column kWarningColumns[] = {{kTextWrnColPlace, 177, 4}, {kTextWrnColSpeed, 81, 1},
                                      {kTextWrnColStart, 100, 2}, {kTextWrnColEnd, 100, 3},
                                      {kTextNoteColumn, 112, 5}};
constexpr Column kWindowColumns[] = {{kTextWrnColPlace, 143, 4},       {kTextWrnColStart, 96, 2},
                                     {kTextWrnColEnd, 96, 3},          {kTextWrnColWindowEnd, 96, 9},
                                     {kTextWrnColWindowLength, 60, 10}, {kTextWrnColWindowKind, 100, 8},
                                     {kTextNoteColumn, 194, 5}};
constexpr Column kTrainColumns[] = {{kTextWrnColTrain, 80, 6}, {kTextWrnColIndex, 88, 7},
                                    {kTextWrnColSpeed, 100, 1}, {kTextNoteColumn, 303, 5}};
// What sets one of the three lists apart: its control, the name its columns are stored under, its
// columns and its printed title.
struct ListLayout {
  int id;
  const char* registry;
  const Column* columns;
  int count;
  uint32_t printTitle;
};
// The index here is also the tab number and the index into lists_, descending_ and sortColumn_.
// FillLists gets it by subtracting kWarningsList from a control id, so the three ids must stay
// consecutive and in this order.
constexpr ListLayout kLists[3] = {
    {kWarningsList, "\\WarningsList\\Full", kWarningColumns, 5, kTextWrnTabWarnings},
    {kWindowsList, "\\WarningsList\\Wind", kWindowColumns, 7, kTextWrnTabWindows},
    {kTrainsList, "\\WarningsList\\Trains", kTrainColumns, 4, kTextWrnPrintTrains},
};

int32_t Now() { return GameClock::Instance().CurrentGameTime(); }

// The narrow text in the interface's code page, for message boxes and formats; a missing resource
// gives an empty string.
std::string Res(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}
// Starts from the wide text, so the result does not depend on the interface's code page.
std::string ResUtf8(uint32_t id) {
  const char16_t* text = ResourceText(id).wide;
  return text != nullptr ? plat::Utf16ToUtf8(text) : std::string();
}
// A text in the interface's code page as the list's UTF-8.
std::string UiUtf8(const std::string& text) {
  // Any code page other than 1257 is read as 1251.
  return plat::ToUtf8(text, UiCodePage() == 1257 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251);
}
// strnlen keeps the read inside the array when the text fills it with no terminator.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Local time in the given format; a moment that cannot be converted gives an empty string.
std::string TimeText(int32_t moment, const char* format) {
  char text[64] = {};
  const time_t t = moment;
  struct tm parts {};
  if (localtime_r(&t, &parts) != nullptr) std::strftime(text, sizeof text, format, &parts);
  return text;
}

// A length of time as "%H:%M" (hours past 24 kept whole).
std::string DurationText(int64_t seconds) {
  char text[32];
  // 93799 seconds give 26 hours and 1563 % 60 = 3 minutes, so "26:03"; the leftover seconds are
  // dropped.
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60));
  return text;
}

int Sign(int64_t a, int64_t b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool IsSpanRecord(const WarningRecord& r) { return r.EsrOne != 0 && r.EsrTwo != 0; }

// The window's length, only when its window end is later than its end (an
// until-cancelled end takes part in no difference).
int64_t WindowLength(const WarningRecord& r) {
  if (r.TimeEnd == kWarningUntilCancelled || r.TimeFactEnd <= r.TimeEnd) return 0;
  // An end at 10:00 with a window end at 12:30 gives 9000 seconds, which DurationText shows as
  // "02:30". The subtraction is made in 64 bits so that distant moments cannot overflow it.
  return int64_t{r.TimeFactEnd} - int64_t{r.TimeEnd};
}

// The question of a count with its plural word: the pack's format when its
// conversions are "%d %s", else a fixed text of the same arguments.
std::string CountQuestion(uint32_t format, uint32_t few, uint32_t many, int count, const char* fallback) {
  // The callers ask only about two or more, so the first word covers 2 to 4 and the second 5 and
  // up.
  const std::string word = Res(count <= 4 ? few : many);
  const std::string text = Res(format);
  std::string signature;
  char out[512];
  // The format comes from the language resources. Its conversions are checked first because
  // snprintf with a format that expects other arguments would read them wrongly.
  if (!text.empty() && FormatSignature(text.c_str(), signature) && signature == "d s")
    std::snprintf(out, sizeof out, text.c_str(), count, word.c_str());
  else
    std::snprintf(out, sizeof out, fallback, count, word.c_str());
  return out;
}

bool AskYesNo(wl::TWindow& owner, const std::string& text) {
  wl::MessageBeep(wl::MB_ICONQUESTION);
  // Every answer but Yes counts as a refusal.
  return wl::MessageBox(owner.GetHandle(), text.c_str(), Res(kTextWrnQuestionCaption).c_str(),
                        wl::MB_YESNO | wl::MB_ICONQUESTION) == wl::IDYES;
}

// The item's icon: not yet in force 0 (a window 1), in force 2 (3), over
// 4, no place 5.
int ItemIcon(const FullWarningItem& item) {
  const bool window = IsTrackWorkWindow(item.record);
  switch (item.state) {
    case kWrnNotYet: return window ? 1 : 0;
    case kWrnInForce: return window ? 3 : 2;
    case kWrnOver: return 4;
    default: return 5;
  }
}

}  // namespace

// ------------------------------------------------------------- the items

uint32_t WarningDisplayState(const WarningRecord& r, int32_t now, uint32_t previous) {
  // The place is tested first, since a record without one gets no time state. Both limits are
  // exclusive: with start 1000 and end 2000, 1001 is in force and 2001 is over, while at exactly
  // 1000 or 2000 the previous state is kept.
  if (!WarningHasPlace(r)) return kWrnNoPlace;
  if (r.TimeStart < now && now < r.TimeEnd) return kWrnInForce;
  if (r.TimeEnd < now) return kWrnOver;
  if (now < r.TimeStart) return kWrnNotYet;
  return previous;
}

// Answers with the list's control id. Having no place decides before the window test, so a window
// without a place also goes to the trains list.
int WarningListOf(const WarningRecord& r) {
  if (!WarningHasPlace(r)) return kTrainsList;
  return IsTrackWorkWindow(r) ? kWindowsList : kWarningsList;
}

// Takes a snapshot of the type 1 warnings: copies of the records with their comment text and their
// state at the given moment. A count of zero or less gives an empty result.
std::vector<FullWarningItem> LoadWarningItems(int32_t now) {
  std::vector<FullWarningItem> items;
  const int count = WarningsCountByType(1);
  if (count <= 0) return items;
  std::vector<WarningRecord> records(static_cast<size_t>(count));
  // The number may differ from the count asked for a moment earlier; the clamp keeps the loop
  // inside the buffer and turns a negative answer into 0.
  const int got = std::clamp(WarningsByType(1, records.data(), count), 0, count);
  for (int i = 0; i < got; ++i) {
    FullWarningItem item;
    item.record = records[static_cast<size_t>(i)];
    item.comment = WarningCommentText(item.record);
    WarningRecord& r = item.record;
    if (WarningHasPlace(r)) {
      // There is no earlier state yet, so a warning loaded exactly on its start or end gets 0.
      // FillLists shows such an item whatever the state boxes say, and a later RefreshStates gives
      // it its state.
      item.state = WarningDisplayState(r, now, 0);
      // On a span, a coordinate of 0 counts as not given and is replaced by that end of the span,
      // each end by itself, so that sorting by place has a position. Only this copy changes: the
      // commands fetch the record again, so the filled-in values are not written back.
      if (r.EsrTwo != 0 && (r.DistanceFrom == 0 || r.DistanceTo == 0)) {
        int32_t ends[2] = {0, 0};
        SpanEndCoordinates(ends, r.EsrOne, r.EsrTwo, r.Way);
        if (r.DistanceFrom == 0) r.DistanceFrom = ends[0];
        if (r.DistanceTo == 0) r.DistanceTo = ends[1];
      }
    } else {
      item.state = kWrnNoPlace;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// ------------------------------------------------------------ the dialog

DEFINE_RESPONSE_TABLE1(FullWarningList, TRpcDialog,
                       wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &FullWarningList::OnTabChanged),
                       wl::EvCommand(kAllPlaces, &FullWarningList::OnPlaceFilterChanged),
                       wl::EvCommand(kBySpan, &FullWarningList::OnPlaceFilterChanged),
                       wl::EvCommand(kByStation, &FullWarningList::OnPlaceFilterChanged),
                       wl::EvCommand(kShowInForce, &FullWarningList::Box114),
                       wl::EvCommand(kShowOver, &FullWarningList::Box104),
                       wl::EvCommand(kShowNotYet, &FullWarningList::Box106),
                       wl::EvChildNotify(kStations, wl::CBN_SELCHANGE, &FullWarningList::StationChosen),
                       wl::EvChildNotify(kSpans, wl::CBN_SELCHANGE, &FullWarningList::SpanChosen),
                       wl::EvCommand(kView, &FullWarningList::ViewWarning),
                       wl::EvChildNotify(kWarningsList, wl::LVN_SELCHANGE, &FullWarningList::OnSelectionChanged),
                       wl::EvChildNotify(kWindowsList, wl::LVN_SELCHANGE, &FullWarningList::OnSelectionChanged),
                       wl::EvChildNotify(kTrainsList, wl::LVN_SELCHANGE, &FullWarningList::OnSelectionChanged),
                       wl::EvChildNotify(kWarningsList, wl::LVN_DBLCLK, &FullWarningList::ViewWarning),
                       wl::EvChildNotify(kWindowsList, wl::LVN_DBLCLK, &FullWarningList::ViewWarning),
                       wl::EvChildNotify(kTrainsList, wl::LVN_DBLCLK, &FullWarningList::ViewWarning),
                       wl::EvCommand(kClose, &FullWarningList::CmClose),
                       wl::EvCommand(kCancel, &FullWarningList::CancelWarnings),
                       wl::EvChildNotify(kWarningsList, wl::LVN_COLUMNCLICK, &FullWarningList::ColumnOfWarnings),
                       wl::EvChildNotify(kWindowsList, wl::LVN_COLUMNCLICK, &FullWarningList::ColumnOfWindows),
                       wl::EvChildNotify(kTrainsList, wl::LVN_COLUMNCLICK, &FullWarningList::ColumnOfTrains),
                       wl::EvCommand(kDelete, &FullWarningList::DeleteWarnings),
                       wl::EvCommand(kPrint, &FullWarningList::PrintList))

FullWarningList::FullWarningList(wl::TWindow* parent, CommandRoad* road, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kFullWarningListTemplate), module), road_(road) {
  // The controls are bound to the template's ids here; their contents wait for SetupWindow, when
  // the windows exist.
  tabs_ = new wl::TTabControl(this, kTabs);
  for (int i = 0; i < 3; ++i)
    lists_[i] = new wl::TListWindowEx(this, kLists[i].id, nullptr, kLists[i].registry, kLists[i].count);
  allPlaces_ = new wl::TRadioButton(this, kAllPlaces);
  bySpan_ = new wl::TRadioButton(this, kBySpan);
  byStation_ = new wl::TRadioButton(this, kByStation);
  spans_ = new wl::TComboBox(this, kSpans);
  stations_ = new wl::TComboBox(this, kStations);
  states_[0] = new wl::TCheckBox(this, kShowInForce);
  states_[1] = new wl::TCheckBox(this, kShowOver);
  states_[2] = new wl::TCheckBox(this, kShowNotYet);
  // Loaded before any window exists, so the first FillLists in SetupWindow already has its items.
  LoadWarnings();
}

void FullWarningList::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The tabs are added in the order of kLists, because OnTabChanged uses the tab number as the
  // list's index.
  for (uint32_t text : {kTextWrnTabWarnings, kTextWrnTabWindows, kTextWrnTabTrains}) tabs_->Add(ResUtf8(text));
  for (int i = 0; i < 3; ++i) {
    wl::TListWindowEx& list = *lists_[i];
    for (int c = 0; c < kLists[i].count; ++c)
      list.InsertColumn(c, ResUtf8(kLists[i].columns[c].header), kLists[i].columns[c].width);
    list.SetMultipleSelection(true);
    // The columns have to be inserted before the stored layout, which Destroy saves, can be
    // applied to them.
    list.LoadColumns();
    list.SetSortImage(0, true);
  }
  StationPairTable& places = StationPairTable::Instance();
  // The table is built before the boxes are filled from it; PlaceFromCombo later uses their item
  // data as entry numbers of the same table.
  places.Build();
  places.FillList(*stations_, nullptr, {}, StationPairTable::kStations);
  places.FillList(*spans_, nullptr, {}, StationPairTable::kSpans);
  allPlaces_->SetCheck(wl::TCheckBox::BF_CHECKED);
  // The box is set without going through ToggleState, so the state bits that filter_ starts with
  // must agree with it.
  states_[0]->SetCheck(wl::TCheckBox::BF_CHECKED);
  OnTabChanged();
  FillLists();
  UpdateButtons();
}

void FullWarningList::Destroy(int retVal) {
  // Saved before the base class destroys the dialog, while the list windows still exist.
  for (wl::TListWindowEx* list : lists_)
    if (list->IsWindow()) list->SaveColumns();
  TRpcDialog::Destroy(retVal);
}

void FullWarningList::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::FillPolygon(*this, dc, kWarnYellow);
  TRpcDialog::Paint(dc, erase, rect);
}

bool FullWarningList::IdleAction(long idleCount) {
  // Done once per idle period. The lists are refilled only when some state has changed, because
  // FillLists deletes all rows and does not restore the selection.
  if (idleCount == 0) {
    if (RefreshStates()) FillLists();
    UpdateButtons();
  }
  return TRpcDialog::IdleAction(idleCount);
}

// Replaces every item, which makes the indexes stored in existing rows stale. The constructor has
// no rows yet; Reload refills them straight afterwards.
void FullWarningList::LoadWarnings() { items_ = LoadWarningItems(Now()); }

// Brings the states up to the present and tells whether any of them changed. Passing the old state
// in keeps an item unchanged in the very second of its start or end.
bool FullWarningList::RefreshStates() {
  const int32_t now = Now();
  bool changed = false;
  for (FullWarningItem& item : items_) {
    if (item.state == kWrnNoPlace) continue;
    const uint32_t state = WarningDisplayState(item.record, now, item.state);
    changed = changed || state != item.state;
    item.state = state;
  }
  return changed;
}

void FullWarningList::OnTabChanged() {
  // No selected tab (a negative number) is treated as the first one.
  const int tab = std::clamp(tabs_->GetSel(), 0, 2);
  current_ = tab;
  const bool trains = tab == 2;
  for (wl::TCheckBox* box : states_) box->EnableWindow(!trains);
  allPlaces_->EnableWindow(true);
  spans_->EnableWindow(true);
  stations_->EnableWindow(true);
  bySpan_->EnableWindow(!trains);
  byStation_->EnableWindow(!trains);
  for (int i = 0; i < 3; ++i) lists_[i]->Show(i == tab ? wl::SW_SHOW : wl::SW_HIDE);
  // Warnings without a place cannot be filtered by place, so this tab forces the choice back to
  // all places. The choice stays there when the user returns to another tab.
  if (trains) {
    allPlaces_->SetCheck(wl::TCheckBox::BF_CHECKED);
    bySpan_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
    byStation_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
    spans_->EnableWindow(false);
  }
  // Reads the radio buttons set above, so it has to come last; it also refills the lists.
  OnPlaceFilterChanged();
}

void FullWarningList::OnPlaceFilterChanged() {
  const bool span = bySpan_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  const bool station = byStation_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  // Just the place bits are cleared; the state boxes' bits stay as they are.
  filter_ &= ~(kFilterAll | kFilterSpan | kFilterStation);
  if (span) filter_ |= kFilterSpan;
  else if (station) filter_ |= kFilterStation;
  else filter_ |= kFilterAll;
  stations_->EnableWindow(station);
  spans_->EnableWindow(span);
  // Clears the old place, so a switch to all places leaves none behind and the other two start
  // from their own box.
  place_[0] = place_[1] = 0;
  if (span || station) PlaceFromCombo(span);
  FillLists();
}

// Sets place_ from the chosen entry. The item data is an entry number in the station pair table,
// not the row's position; with nothing chosen both ends stay 0.
void FullWarningList::PlaceFromCombo(bool span) {
  wl::TComboBox& combo = span ? *spans_ : *stations_;
  place_[0] = place_[1] = 0;
  const int at = combo.GetSelIndex();
  if (at < 0) return;
  const StationPair pair = StationPairEntry(static_cast<int>(combo.GetItemData(at)));
  place_[0] = pair.a;
  place_[1] = pair.b;
}

void FullWarningList::StationChosen() {
  // A choice made while the other place filter is active is ignored; OnPlaceFilterChanged reads
  // the box once its filter is switched on.
  if ((filter_ & kFilterStation) == 0) return;
  PlaceFromCombo(false);
  FillLists();
}

void FullWarningList::SpanChosen() {
  if ((filter_ & kFilterSpan) == 0) return;
  PlaceFromCombo(true);
  FillLists();
}

void FullWarningList::ToggleState(int box) {
  // In the order of states_: in force, over, not yet. The box number passed in indexes both
  // arrays.
  static constexpr uint32_t kBits[3] = {kFilterInForce, kFilterOver, kFilterNotYet};
  if (states_[box]->GetCheck() == wl::TCheckBox::BF_CHECKED) filter_ |= kBits[box];
  else filter_ &= ~kBits[box];
  FillLists();
}

// Rebuilds all three lists from items_, not just the visible one, so a tab change has current rows
// to show. It works in three steps: choose the items, sort their indexes, then format the rows.
void FullWarningList::FillLists() {
  for (wl::TListWindowEx* list : lists_) list->DeleteAllItems();
  std::vector<size_t> rows[3];
  for (size_t i = 0; i < items_.size(); ++i) {
    const FullWarningItem& item = items_[i];
    const int which = WarningListOf(item.record) - kWarningsList;
    // An item with none of the three state bits, such as a warning without a place, passes
    // whatever the boxes say.
    const bool shown = (item.state == kWrnNotYet && (filter_ & kFilterNotYet) != 0) ||
                       (item.state == kWrnOver && (filter_ & kFilterOver) != 0) ||
                       (item.state == kWrnInForce && (filter_ & kFilterInForce) != 0) ||
                       (item.state & (kWrnNotYet | kWrnOver | kWrnInForce)) == 0;
    if (!shown) continue;
    // The place test applies to all three lists, which is why OnTabChanged selects all places
    // before the trains tab is filled.
    if ((filter_ & kFilterAll) == 0 &&
        !StationPairMatches(StationValueToCode(item.record.EsrOne), StationValueToCode(item.record.EsrTwo),
                            StationValueToCode(place_[0]), StationValueToCode(place_[1])))
      continue;
    rows[which].push_back(i);
  }
  for (int l = 0; l < 3; ++l) {
    // The first list has a sort key of its own; the windows and trains lists share one.
    const int key = l == 0 ? key101_ : keyOthers_;
    const WrnListComparator comparator(key, descending_[l] ? -1 : 1);
    // The sort is stable and starts from load order, so equal warnings keep that order in both
    // directions. Indexes are sorted, leaving items_ in place.
    std::stable_sort(rows[l].begin(), rows[l].end(), [&](size_t a, size_t b) {
      return comparator.Compare(items_[a].record, items_[b].record) < 0;
    });
    wl::TListWindowEx& list = *lists_[l];
    for (size_t at : rows[l]) {
      const FullWarningItem& item = items_[at];
      const WarningRecord& r = item.record;
      WarningDisplayText text{};
      FormatTrackWorkWindow(text, r, false);
      const bool train = l == 2;
      // Each text stands in its own column: an empty cell where the
      // record has no such value, so that no later text slides left.
      std::vector<std::string> cells;
      const std::string speed = r.Vpas != 0 ? std::to_string(r.Vpas) + ResUtf8(kTextWrnSpeedUnit) : std::string();
      if (train) {
        // For a warning without a place, the track and zone texts supply the train and index
        // columns.
        cells = {UiUtf8(Field(text.track, sizeof text.track)), UiUtf8(Field(text.zone, sizeof text.zone)), speed};
      } else {
        std::string place = Field(text.placeName, sizeof text.placeName);
        // Empty parts add no blank: a place "A" with no zone and track "2" reads "A 2".
        for (const std::string& part : {Field(text.zone, sizeof text.zone), Field(text.track, sizeof text.track)})
          if (!part.empty()) place += " " + part;
        cells.push_back(UiUtf8(place));
        if (l == 0) cells.push_back(speed);
        cells.push_back(UiUtf8(TimeText(r.TimeStart, kTimeFormat)));
        cells.push_back(r.TimeEnd == kWarningUntilCancelled ? ResUtf8(kTextWrnUntilCancelled)
                                                            : UiUtf8(TimeText(r.TimeEnd, kTimeFormat)));
        if (l == 1) {
          // The window end, length and kind are shown together or not at all. Three empty cells
          // are pushed otherwise, so the comment still falls into the seventh column.
          const bool later = (text.flags & 0x08) != 0 && WindowLength(r) > 0;
          cells.push_back(later ? UiUtf8(TimeText(r.TimeFactEnd, kTimeFormat)) : std::string());
          cells.push_back(later ? DurationText(WindowLength(r)) : std::string());
          cells.push_back(later ? ResUtf8(static_cast<uint32_t>(r.Org)) : std::string());
        }
      }
      cells.push_back(plat::ToUtf8(item.comment));
      const int row = list.InsertItem(-1, cells.front(), ItemIcon(item));
      // The row remembers the item's index rather than its position, so a selected row leads back
      // to its record under any sorting or filter.
      list.SetItemData(row, static_cast<intptr_t>(at));
      for (size_t c = 1; c < cells.size(); ++c) list.SetItemText(row, static_cast<int>(c), cells[c]);
    }
  }
  // The rows are new, so the selection bits and buttons computed for the old ones no longer hold.
  OnSelectionChanged();
}

void FullWarningList::SortByColumn(int column, int& key, wl::TListWindowEx& list) {
  // The list is recognised by its address; one that is not found gives 3 and is refused together
  // with an invalid column.
  const int which = static_cast<int>(std::find(lists_, lists_ + 3, &list) - lists_);
  if (which >= 3 || column < 0 || column >= kLists[which].count) return;
  const int columnKey = kLists[which].columns[column].key;
  if (columnKey == 5) return;
  // A click on the key already in use turns the direction round; a new key starts ascending. In
  // the first list, one click on the start column (key 2) sorts earliest first and a second click
  // latest first.
  if (columnKey == key) {
    descending_[which] = !descending_[which];
  } else {
    key = columnKey;
    descending_[which] = false;
    // The old column's mark has to go before sortColumn_ is overwritten, as its number is lost
    // afterwards.
    list.SetSortImage(sortColumn_[which], false);
  }
  sortColumn_[which] = column;
  list.SetSortDescending(descending_[which]);
  list.SetSortImage(column, true);
  FillLists();
}

void FullWarningList::ColumnOfWarnings() { SortByColumn(lists_[0]->ClickedColumn(), key101_, *lists_[0]); }
void FullWarningList::ColumnOfOthers(int list) {
  SortByColumn(lists_[list]->ClickedColumn(), keyOthers_, *lists_[list]);
}

// Indexes into items_ for the selected rows of the visible list, in the order shown. Selections
// left in the hidden lists do not count, so a command acts on what the user sees.
std::vector<size_t> FullWarningList::SelectedItems() const {
  std::vector<size_t> out;
  const wl::TListWindowEx& list = Current();
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.IsItemSelected(row)) {
      const auto at = static_cast<size_t>(list.GetItemData(row));
      if (at < items_.size()) out.push_back(at);
    }
  return out;
}

// Sums up the selection in bits, so a single unchangeable or finished warning is enough to block a
// command for the whole selection.
void FullWarningList::OnSelectionChanged() {
  const int32_t now = Now();
  selection_ = 0;
  for (size_t at : SelectedItems()) {
    const WarningRecord& r = items_[at].record;
    // A warning counts as over from the very second of its end, whereas WarningDisplayState calls
    // it over only after that second. Warnings without a place are never marked over.
    if (!WarningIsActiveOnSpan(r)) selection_ |= kSelUnchangeable;
    else if (WarningHasPlace(r) && now >= r.TimeEnd) selection_ |= kSelOver;
  }
  UpdateButtons();
}

// Uses the bits from the last OnSelectionChanged. When idle time finds a changed state, the refill
// computes them anew. Finished warnings can still be deleted but not cancelled.
void FullWarningList::UpdateButtons() {
  const size_t selected = SelectedItems().size();
  const auto enable = [this](int id, bool on) {
    if (wl::TWindow* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  enable(kPrint, Current().GetItemCount() > 0);
  enable(kView, selected == 1);
  enable(kDelete, selected >= 1 && (selection_ & kSelUnchangeable) == 0);
  enable(kCancel, selected >= 1 && (selection_ & (kSelUnchangeable | kSelOver)) == 0);
}

// Fetches the present record by Id, since the snapshot in items_ may be older than the table. On
// false the viewing command reloads the lists, while cancel and delete pass over the item.
bool FullWarningList::FindAgain(const FullWarningItem& item, WarningRecord& out) const {
  if (FindWarningById(out, item.record.Id) >= 0) return true;
  LogError("Список предупреждений: предупреждение %u уже снято", static_cast<unsigned>(item.record.Id));
  return false;
}

void FullWarningList::Reload() {
  LoadWarnings();
  FillLists();
}

void FullWarningList::ViewWarning() {
  const std::vector<size_t> selected = SelectedItems();
  if (selected.size() != 1) return;
  WarningRecord record{};
  if (!FindAgain(items_[selected[0]], record)) {
    Reload();
    return;
  }
  WarningDisplayText text{};
  FormatTrackWorkWindow(text, record, false);
  const uint32_t before = WarningCommentBlock(record);
  const int result = ShowWarningView(this, record, text);
  const uint32_t after = WarningCommentBlock(record);
  // A comment block counts as the view's own only if it differs from the one before: 7 then 9
  // gives 9, while 7 then 7, or 7 then 0, gives 0. The number tells RoadChangeWarning about a new
  // block, or the default branch what to release.
  const uint32_t own = after != before ? after : 0;
  switch (result) {
    case kWarnCancelWarning:
      // Cancelling here means ending the warning now; the record is changed, not removed.
      record.TimeEnd = Now();
      RoadChangeWarning(record, own, road_);
      break;
    case kWarnCancelTrainWarning: RoadCancelWarning(record, road_); break;
    // The view's changes (comment, reason) are kept as the warning
    // window keeps them; its new comment block is the table's or freed.
    case kWarnAccept: RoadChangeWarning(record, own, road_); break;
    default:
      if (own != 0) ReleaseWarningComment(own);
      // Nothing was changed, so the lists and the selection are left alone.
      return;
  }
  Reload();
}

void FullWarningList::CancelWarnings() {
  const std::vector<size_t> selected = SelectedItems();
  if (selected.empty()) return;
  const int count = static_cast<int>(selected.size());
  // The count is asked about only for several warnings; a single one with a place still gets the
  // time dialog, which can be refused.
  if (count > 1 && !AskYesNo(*this, CountQuestion(kTextWrnCancelQuestion, kTextWrnCancelFew, kTextWrnCancelMany,
                                                  count, "Выбрано %d %s. Отменить?")))
    return;
  // The items are copied: the list is rebuilt only at the end.
  const std::vector<FullWarningItem> chosen = [&] {
    std::vector<FullWarningItem> v;
    for (size_t at : selected) v.push_back(items_[at]);
    return v;
  }();
  for (const FullWarningItem& item : chosen) {
    WarningRecord record{};
    if (!FindAgain(item, record)) continue;
    // Without a place there is no end moment to ask for; the warning is removed outright.
    if (item.state == kWrnNoPlace) {
      RoadCancelWarning(record, road_);
      continue;
    }
    const int32_t now = Now();
    const int32_t end = AskCancelTime(this, now, now - kEarliestBack, kCancelTimeWarning);
    // Refusing one time dialog stops the whole run. Of five warnings, a refusal at the third
    // leaves the first two ended and the last three untouched, and the lists are reloaded all the
    // same.
    if (end == 0) break;
    // The objects its zone marks, named while the table still holds it.
    const std::string names = WarningZoneNames(record.Id);
    record.TimeEnd = end;
    if (RoadChangeWarning(record, 0, road_))
      DebugTrace().PrintFmt("Список предупреждений: предупреждение %d %s снято в %s", static_cast<int>(record.Id),
                            names.empty() ? std::string("-") : names, TimeText(end, "%H:%M:%S"));
  }
  Reload();
}

// Removes the chosen warnings whatever their end time. One warning gets a question worded for its
// kind, several share one question with their number.
void FullWarningList::DeleteWarnings() {
  const std::vector<size_t> selected = SelectedItems();
  if (selected.empty()) return;
  const int count = static_cast<int>(selected.size());
  if (count < 2) {
    if (ConfirmDeleteWarning(this, IsTrackWorkWindow(items_[selected[0]].record)) != wl::IDYES) return;
  } else if (!AskYesNo(*this, CountQuestion(kTextWrnDeleteQuestion, kTextWrnDeleteFew, kTextWrnDeleteMany, count,
                                            "Выбрано %d %s. Удалить?"))) {
    return;
  }
  std::vector<FullWarningItem> chosen;
  // Copies, so the loop below depends neither on the rows nor on items_.
  for (size_t at : selected) chosen.push_back(items_[at]);
  for (const FullWarningItem& item : chosen) {
    WarningRecord record{};
    if (FindAgain(item, record)) RoadCancelWarning(record, road_);
  }
  Reload();
}

// Prints the visible list as it stands, with its current filter and sorting.
void FullWarningList::PrintList() {
  const ListLayout& layout = kLists[current_];
  PrintListWindow(Current(), layout.count, Res(layout.printTitle).c_str(), "");
}

void RunFullWarningList(wl::TWindow* parent, CommandRoad* road) {
  FullWarningList dialog(parent, road);
  dialog.Execute();
}
