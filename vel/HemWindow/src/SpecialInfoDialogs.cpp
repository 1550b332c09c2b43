// The special-information dialogs and the graph window's operations on
// them. Each step finds the thread again by its ThId: a thread removed
// while a dialog is open ends the dialog with 108.
#include "HemWindow/SpecialInfoDialogs.h"
#include "platform/local_fields.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "Se/StationIdentity.h"
#include "Tu/DelayReasons.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/notavailable.h"
#include "wl/infotip.h"
#include "wl/treewindow.h"
#include "wl/updown.h"

namespace {

// Controls of the placing dialog.
constexpr int kStationBox = 101;
constexpr int kWayBox = 102;
constexpr int kCaptionStatic = 104;
constexpr int kParkBox = 108;
constexpr int kPicker = 207;
constexpr int kTextButton = 905;
// Of the delay form.
constexpr int kPartyBox = 103;
// Control ids are unique within one dialog, not across them: 106 is the minutes edit here, the
// first count in the coupling form and the station name in the text dialog.
constexpr int kMinutesEdit = 106;
constexpr int kMinutesUpDown = 109;
constexpr int kReasonTree = 111;
constexpr unsigned kPartyTextLimit = 50;
// Of the coupling form.
constexpr int kFirstCountEdit = 106;
constexpr int kSecondCountEdit = 107;
constexpr int kFirstCountUpDown = 109;
constexpr int kSecondCountUpDown = 110;
// The largest number that fits into the three digits the count edits accept.
constexpr int kMostWagons = 999;
// Both forms' number edits: three digits and the terminator.
constexpr unsigned kNumberTextLimit = 4;
// Of the text dialog.
constexpr int kDetail1 = 101;
constexpr int kTextEdit = 102;
constexpr int kDetail2 = 104;
constexpr int kStationName = 106;
constexpr int kWayStatic = 107;
constexpr int kParkStatic = 110;
constexpr int kCaptionText = 111;
constexpr int kThreadName = 113;
// The usual room for a text; TTextDelayDlg::TextLimit raises it when the stored text is longer.
constexpr size_t kTextLimit = 2048;
// Of the list.
constexpr int kAllRadio = 107;
constexpr int kOneRadio = 109;
constexpr int kStationFilter = 111;
constexpr int kTabs = 112;
constexpr int kCouplingList = 124;
constexpr int kDelayList = 125;
constexpr int kEditButton = 907;
constexpr int kPrintButton = 909;

// Texts.
constexpr uint32_t kTextSpecInfoTrain = 13110;
constexpr uint32_t kTextSpecInfoDelayTab = 13111;
constexpr uint32_t kTextSpecInfoWayPark = 13112;
constexpr uint32_t kTextSpecInfoMinutes = 13113;
constexpr uint32_t kTextSpecInfoFirst = 13114;
constexpr uint32_t kTextSpecInfoSecond = 13115;
constexpr uint32_t kTextSpecInfoListCaption = 13116;
constexpr uint32_t kTextSpecInfoCouplingTab = 12737;
// These headings share their text ids with other constants, so changing one of those texts changes
// the column heading too.
constexpr uint32_t kTextColumnStation = kTextPopupStations;
constexpr uint32_t kTextColumnTime = kTextPopupServerArchives;
constexpr uint32_t kTextColumnReason = kTextReportHeadKind;
constexpr uint32_t kTextColumnNote = kTextNoteColumn;
constexpr uint32_t kTextDelayMoment = 13279;
constexpr uint32_t kTextDelayMinutes = 13280;
constexpr uint32_t kTextCouplingFirst = 13281;
constexpr uint32_t kTextCouplingSecond = 13282;

// A dialog that must end while it is being set up ends at its first turn
// of the message loop, with the result in wParam.
constexpr uint32_t kEndAtOnce = wl::WM_USER + 142;

// Tabs, column headings and list cells take UTF-8 in these dialogs, while statics, edits and combo
// boxes get the narrow text unchanged.
std::string Utf8(const std::string& cp) { return plat::ToUtf8(cp); }
std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// printf with one argument into a 1251 text (the pack's texts carry the
// one conversion the dialog fills in).
template <class T>
std::string Format(uint32_t id, T value) {
  char buffer[512];
  // The format comes from the resources, so the compiler cannot check it: the conversion in the
  // text must match the type of value. A longer result is cut to 511 characters.
  std::snprintf(buffer, sizeof buffer, ResourceText(id).narrow, value);
  return buffer;
}

// The pickers show local wall-clock fields.
SYSTEMTIME PickerTime(time_t t) { return plat::LocalFields(t); }
time_t MomentOf(const SYSTEMTIME& s) { return plat::MomentOfLocalFields(s); }

// A moment that localtime_r cannot convert gives an empty text. The result has to fit into 64
// bytes with its terminator.
std::string MomentText(time_t t, const char* format) {
  struct tm local {};
  char buffer[64] = "";
  if (localtime_r(&t, &local)) std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

// The view ends after the first fact events of the thread: with 12 stored events and fact 9,
// indexes 0 to 8 are visible, and a negative fact shows none. An unknown thread gives an empty
// span. The span owns nothing, so the handlers fetch it anew instead of keeping it.
std::span<const HemEvent> ThreadEvents(THemGlobal& g, uint16_t thId) {
  const int32_t index = g.vReal.IndexOf(thId);
  if (index < 0) return {};
  HemThread* t = g.vReal.At(index);
  std::span<HemEvent> all = g.vReal.Events(index);
  return all.first(std::min<size_t>(all.size(), static_cast<size_t>(std::max(t->fact, 0))));
}

// An edit's text (its first `most` characters) read as a decimal number;
// a text that is no number reads as 0.
int32_t EditNumber(const wl::TEdit& edit, size_t most) {
  std::string text = edit.GetText();
  if (text.size() > most) text.resize(most);
  char* end = nullptr;
  // Reading stops at the first character that is no digit, so "12x" is 12. A leading minus sign is
  // accepted.
  const long v = std::strtol(text.c_str(), &end, 10);
  // Where long is wider than 32 bits, the clamp keeps a huge number from wrapping in the cast.
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// Off unless the profile says otherwise. It lifts the demand for a bound unit and a train number
// in TSpecInfoDlg::SetupWindow and SpecialInfoMayAdd.
bool DebugMode() { return ProfileReadBool("настройка", "отладка", false); }

// The caller picks the value for no selection: 0 for a station, -1 for a park or way, matching
// what the item holds when none is chosen.
int32_t SelectedData(const wl::TComboBox& box, int32_t none) {
  const int sel = box.GetSelIndex();
  return sel < 0 ? none : static_cast<int32_t>(box.GetItemData(sel));
}

// The items of a thread, none when it has none.
const std::vector<SpecInfoStored>* ItemsOf(const THemGlobal& g, uint16_t thId) {
  const auto found = g.specInfo.find(thId);
  return found == g.specInfo.end() ? nullptr : &found->second;
}

// The item is copied into the command before it runs, so a caller may pass a reference into the
// very vector that the command changes, as CmDelete does.
int32_t RunChange(THemGlobal& g, SpecialInfoCommand::Kind kind, uint16_t thId, int32_t index,
                  const SpecInfoStored& item) {
  SpecialInfoCommand c;
  c.kind = kind;
  c.thId = thId;
  c.index = index;
  c.item = item;
  return RunSpecialInfoCommand(g, c);
}

}  // namespace

// ---- The thread's mark ----

SpecInfoThreadMark::SpecInfoThreadMark(THemGlobal& g, uint16_t thId) : g_(g), thId_(thId) {
  if (HemThread* t = g_.vReal.FindById(thId_)) t->flags_data |= kThreadSpecInfoOpen;
}

SpecInfoThreadMark::~SpecInfoThreadMark() { Release(); }

// Runs twice in a normal close, first from the dialog's Destroy and then from the destructor;
// held_ makes the second call do nothing. The thread is looked up by id again, so one that was
// removed meanwhile is passed over.
void SpecInfoThreadMark::Release() {
  if (!held_) return;
  held_ = false;
  if (HemThread* t = g_.vReal.FindById(thId_)) t->flags_data &= ~kThreadSpecInfoOpen;
}

// ---- The placing dialog ----

DEFINE_RESPONSE_TABLE1(TSpecInfoDlg, TRpcDialog,
  wl::EvChildNotify(kStationBox, wl::CBN_SELCHANGE, &TSpecInfoDlg::StationChosen),
  wl::EvChildNotify(kParkBox, wl::CBN_SELCHANGE, &TSpecInfoDlg::ParkChosen),
  wl::EvChildNotify(kWayBox, wl::CBN_SELCHANGE, &TSpecInfoDlg::WayChosen),
  wl::EvCommand(kSpecInfoCancel, &TSpecInfoDlg::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TSpecInfoDlg::CmCancel),
  wl::EvCommand(kTextButton, &TSpecInfoDlg::CmText),
  wl::EvMessage(kEndAtOnce, &TSpecInfoDlg::EvEndAtOnce))

TSpecInfoDlg::TSpecInfoDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item, const SpecInfoGraphView& graph,
                           unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module),
      item_(item),
      thId_(thId),
      graph_(graph),
      mark_(*graph.graph, thId) {
  SpecialInfoItem f = SpecialInfoFields(item_);
  // Coupling is the default kind of the base dialog; the constructor of TDelayTrainDlg runs later
  // and puts the delay kind in its place.
  f.kind = kSpecInfoCoupling;
  SetSpecialInfoFields(item_, f);
  // Taken once, while the dialog is built. Only stations with a long stop are offered in the
  // station box, and an empty list makes SetupWindow leave the choice boxes disabled.
  stations_ = LongStopStations(ThreadEvents(*graph_.graph, thId_));
  station_ = new wl::TComboBox(this, kStationBox);
  park_ = new wl::TComboBox(this, kParkBox);
  way_ = new wl::TComboBox(this, kWayBox);
  picker_ = new wl::TDateTimePicker(this, kPicker);
  caption_ = new wl::TStatic(this, kCaptionStatic, 20);
}

// Ends through Destroy, so the thread's mark is released on this path as well.
wl::LRESULT TSpecInfoDlg::EvEndAtOnce(wl::WPARAM result, wl::LPARAM) {
  Destroy(static_cast<int>(result));
  return 0;
}

// The mark goes when the dialog ends, not when the object dies, so the thread is already unmarked
// when OpenSpecialInfo stores the report after Execute.
void TSpecInfoDlg::Destroy(int retVal) {
  mark_.Release();
  TRpcDialog::Destroy(retVal);
}

std::span<const HemEvent> TSpecInfoDlg::Events() { return ThreadEvents(*graph_.graph, thId_); }

// On true the dialog has already been ended with kSpecInfoGone, so a handler must return at once
// and touch neither the item nor the controls.
bool TSpecInfoDlg::ThreadGone() {
  if (graph_.graph->vReal.FindById(thId_)) return false;
  Destroy(kSpecInfoGone);
  return true;
}

void TSpecInfoDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The boxes start disabled, so each early return below leaves a dialog in which no place can be
  // chosen.
  for (wl::TWindow* c : std::initializer_list<wl::TWindow*>{station_, park_, way_}) c->EnableWindow(false);
  HemThread* t = graph_.graph->vReal.FindById(thId_);
  if (!t) {
    PostMessage(kEndAtOnce, kSpecInfoGone);
    return;
  }
  // The same condition as in SpecialInfoMayAdd; the two have to change together.
  if (!DebugMode() && (!t->IsUnitBound() || t->TrainNumber() == 0)) return;
  if (stations_.empty()) return;
  picker_->SetFormat("HH':'mm'");
  const std::span<const HemEvent> events = Events();
  // The cursor's event index is used just for a thread bound to a unit; otherwise no stop is
  // placed in advance.
  const int32_t at = t->IsUnitBound() ? graph_.cursorEvent : -1;
  if (at >= 0 && at < static_cast<int32_t>(events.size()) && events[at].IsStationEvent()) {
    // Preset to the cursor's event, because FirstStationRun leaves both alone when the station has
    // no run of two events. The stop is then that single event.
    int32_t first = at, last = at;
    FirstStationRun(events, events[at].ESR, first, last);
    PlaceOnStop(first, last, true);
  } else {
    // No stop is known yet, so ways_ is still empty and FillParks leaves the park and way boxes
    // empty and disabled.
    SetPicker();
    FillParks();
  }
  caption_->SetText(Format(kTextSpecInfoTrain, t->GetCaption(13, false, false).c_str()).c_str());
  const SpecialInfoItem f = SpecialInfoFields(item_);
  station_->ClearList();
  for (int32_t code : stations_) {
    const int i = station_->AddString(StationDisplayName(code).c_str());
    station_->SetItemData(i, code);
    // A station is preselected when it is the one PlaceOnStop wrote into the item, or when it is
    // the sole one.
    if (code == f.station || stations_.size() == 1) station_->SetSelIndex(i);
  }
  station_->EnableWindow(stations_.size() > 1);
}

// The range goes first, so that the moment is set against the interval of the new stop and not
// that of the former one.
void TSpecInfoDlg::SetPicker() {
  picker_->SetRange(PickerTime(windowStart_), PickerTime(windowEnd_));
  picker_->SetTime(PickerTime(SpecialInfoFields(item_).moment));
}

// Writes the place of the first event into the item and opens the interval the report may lie in.
// For a stop from event 4 to event 6 the interval runs from the moment of 4 plus
// kSpecInfoPlaceOffset to the moment of 6, and the item's own moment starts at its beginning.
// Indexes outside the visible events change nothing. WayChosen passes rebuild as false, since the
// station and with it the track list stay the same.
void TSpecInfoDlg::PlaceOnStop(int32_t first, int32_t last, bool rebuild) {
  const std::span<const HemEvent> events = Events();
  if (first < 0 || last < 0 || first >= static_cast<int32_t>(events.size()) ||
      last >= static_cast<int32_t>(events.size()))
    return;
  const HemEvent& f = events[first];
  SpecialInfoItem fields = SpecialInfoFields(item_);
  fields.station = f.ESR;
  fields.park = f.Park;
  fields.way = f.Waynum;
  fields.moment = static_cast<int32_t>(f.Moment + kSpecInfoPlaceOffset);
  SetSpecialInfoFields(item_, fields);
  windowStart_ = fields.moment;
  windowEnd_ = events[last].Moment;
  if (rebuild) {
    // RebuildWays must come first: FillParks and the FillWays it calls read the ways_ list made
    // here.
    RebuildWays();
    FillParks();
  }
  SetPicker();
}

// Offers the station's tracks on which the thread has an event with a stop end, starting from the
// first event at the item's current place. Tracks used solely before that event are left out. If
// the current place has no event, the list stays empty.
void TSpecInfoDlg::RebuildWays() {
  const SpecialInfoItem f = SpecialInfoFields(item_);
  const std::span<const HemEvent> events = Events();
  ways_.clear();
  const int32_t from = FindStationEvent(events, f.station, f.park, f.way);
  if (from < 0) return;
  for (const HemTrackRow& row : graph_.graph->StationRowsOf(f.station)) {
    const int32_t e = FindStationEvent(events, f.station, row.park, row.way, from);
    // StopEnd gives -1 when it finds no group ending at another event, and such a track is not
    // offered.
    if (e >= 0 && StopEnd(events, e) >= 0) ways_.push_back(row);
  }
}

void TSpecInfoDlg::FillParks() {
  SpecialInfoItem f = SpecialInfoFields(item_);
  park_->ClearList();
  std::vector<int32_t> parks;
  // Several tracks share a park, so each park is taken once, in the order of the track rows.
  for (const HemTrackRow& row : ways_)
    if (std::find(parks.begin(), parks.end(), row.park) == parks.end()) parks.push_back(row.park);
  int selected = -1;
  for (int32_t p : parks) {
    const int i = park_->AddString(std::to_string(p).c_str());
    park_->SetItemData(i, p);
    if (p == f.park) selected = i;
  }
  // Falls back to the first park when the item has none, or when there is no other choice. With
  // parks 1 and 3 and an item on park 2 nothing is selected; with park 3 alone the item is moved
  // to 3.
  if (selected < 0 && !parks.empty() && (f.park < 0 || parks.size() == 1)) {
    selected = 0;
    f.park = parks.front();
    SetSpecialInfoFields(item_, f);
  }
  park_->SetSelIndex(selected);
  park_->EnableWindow(parks.size() > 1);
  // Comes after the item has been updated, because FillWays filters by the park stored there.
  FillWays();
}

void TSpecInfoDlg::FillWays() {
  const SpecialInfoItem f = SpecialInfoFields(item_);
  way_->ClearList();
  bool found = false;
  int count = 0;
  for (const HemTrackRow& row : ways_) {
    if (row.park != f.park) continue;
    const int i = way_->AddString(std::to_string(row.way).c_str());
    way_->SetItemData(i, row.way);
    ++count;
    if (row.way == f.way) {
      way_->SetSelIndex(i);
      found = true;
    }
  }
  // A single way that is already selected leaves nothing to choose, so the box is disabled. A
  // single way that is not selected, as after ParkChosen, keeps it enabled so that the user can
  // pick it.
  way_->EnableWindow(count > 1 || (count > 0 && !found));
}

// Moves the item to the first event at the chosen station and rebuilds the park and way lists from
// there. Choosing the station the item already has does nothing, which keeps the moment, park and
// way set so far.
void TSpecInfoDlg::StationChosen() {
  if (ThreadGone()) return;
  const int32_t code = SelectedData(*station_, 0);
  if (code == 0 || code == SpecialInfoFields(item_).station) return;
  ways_.clear();
  const std::span<const HemEvent> events = Events();
  for (int32_t i = 0; i < static_cast<int32_t>(events.size()); ++i) {
    if (!events[i].IsStationEvent() || events[i].ESR != code) continue;
    const int32_t last = StopEnd(events, i);
    // Without a stop end the single event serves as both ends of the interval.
    PlaceOnStop(i, last < 0 ? i : last, true);
    return;
  }
}

// A new park makes the old way meaningless, so the way is reset to -1 and the list refilled with
// none selected. The picker and its interval keep their values until WayChosen finds the stop.
void TSpecInfoDlg::ParkChosen() {
  if (ThreadGone()) return;
  if (park_->GetSelIndex() < 0) {
    way_->ClearList();
    return;
  }
  SpecialInfoItem f = SpecialInfoFields(item_);
  const int32_t park = SelectedData(*park_, -1);
  if (park == f.park) return;
  f.park = park;
  f.way = -1;
  SetSpecialInfoFields(item_, f);
  FillWays();
}

void TSpecInfoDlg::WayChosen() {
  if (ThreadGone()) return;
  SpecialInfoItem f = SpecialInfoFields(item_);
  const int32_t way = SelectedData(*way_, -1);
  if (way == f.way) return;
  const std::span<const HemEvent> events = Events();
  // Searched from the start of the thread, so the earliest event on that track decides the stop.
  // If there is none, the item and the interval stay as they were.
  const int32_t first = FindStationEvent(events, f.station, f.park, way);
  if (first < 0) return;
  const int32_t last = StopEnd(events, first);
  PlaceOnStop(first, last < 0 ? first : last, false);
}

// Copies the place and moment from the controls into the item. The fields are loaded first and
// written back whole, so values, party and other flags survive. A box without a selection stores 0
// for the station and -1 for park or way.
void TSpecInfoDlg::Collect() {
  SYSTEMTIME s{};
  picker_->GetTime(s);
  // The picker shows hours and minutes only, so hidden seconds are dropped: 10:15:42 is stored as
  // 10:15:00.
  s.wSecond = 0;
  SpecialInfoItem f = SpecialInfoFields(item_);
  f.moment = static_cast<int32_t>(MomentOf(s));
  f.station = SelectedData(*station_, 0);
  f.park = SelectedData(*park_, -1);
  f.way = SelectedData(*way_, -1);
  f.flags |= kSpecInfoPlacedByDialog;
  SetSpecialInfoFields(item_, f);
}

// The item keeps what the handlers have written so far; OpenSpecialInfo discards it on this
// result.
void TSpecInfoDlg::CmCancel() { Destroy(kSpecInfoCancel); }

void TSpecInfoDlg::CmText() {
  if (ThreadGone()) return;
  // The text dialog edits item_ itself by reference, so its result is not needed: OK has written
  // the text into the item, and ending it with kSpecInfoDelete leaves the item unchanged.
  TTextDelayDlg text(this, item_, thId_, *graph_.graph);
  text.Execute();
}

// ---- The delay and coupling forms ----

time_t TSpecInfoDlg::PickerMoment() const {
  // Unlike Collect, this keeps the seconds the picker returns.
  SYSTEMTIME s{};
  picker_->GetTime(s);
  return MomentOf(s);
}

DEFINE_RESPONSE_TABLE1(TDelayTrainDlg, TSpecInfoDlg, wl::EvCommand(kSpecInfoOk, &TDelayTrainDlg::OnOk),
                       wl::EvCommand(wl::IDOK, &TDelayTrainDlg::OnOk),
                       wl::EvCommand(kTextButton, &TDelayTrainDlg::OnDelayText),
                       wl::EvChildNotify(kMinutesEdit, wl::EN_CHANGE, &TDelayTrainDlg::OnMinutesChanged),
                       wl::EvMessage(wl::WM_NOTIFY, &TDelayTrainDlg::EvNotify))

TDelayTrainDlg::TDelayTrainDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item,
                               const SpecInfoGraphView& graph, unsigned resId, wl::TModule* module)
    : TSpecInfoDlg(parent, thId, item, graph, resId, module) {
  SpecialInfoItem f = SpecialInfoFields(item_);
  // Replaces the coupling kind set by the base constructor, which has already run at this point.
  f.kind = kSpecInfoDelay;
  SetSpecialInfoFields(item_, f);
  reasons_ = new wl::TTreeWindow(this, kReasonTree);
  party_ = new wl::TOrgListComboBox(this, kPartyBox, kPartyTextLimit, false);
  minutes_ = new wl::TEdit(this, kMinutesEdit, kNumberTextLimit);
  minutesUpDown_ = new wl::TUpDown(this, kMinutesUpDown);
  minutesUpDown_->SetBuddy(minutes_);
}

TDelayTrainDlg::~TDelayTrainDlg() = default;

// The base setup must come first, because it places the item on the cursor's stop and so sets the
// interval from which the minutes are derived.
void TDelayTrainDlg::SetupWindow() {
  TSpecInfoDlg::SetupWindow();
  if (!IsWindow()) return;
  const SpecialInfoItem f = SpecialInfoFields(item_);
  // Whole minutes from the start to the end of the interval, rounded down: 2730 seconds give 45. A
  // reversed interval counts as 0.
  const int32_t whole = static_cast<int32_t>(std::max<time_t>(WindowEnd() - WindowStart(), 0) / 60);
  // Minutes already in the item win; 0 means none were entered and proposes the whole rest of the
  // stop.
  const int32_t minutes = f.valueB != 0 ? f.valueB : whole;
  minutesUpDown_->SetRange(0, whole);
  minutes_->SetText(std::to_string(minutes).c_str());
  minutesUpDown_->SetPos(minutes);
  images_ = std::make_unique<wl::TImageList>(16, 16, 0, 4);
  FillDelayCauseTree(*reasons_, *images_, f.valueA);
  party_->SelectByData(f.party);
}

// Collect writes into item_, so the fields are read only after it; a copy taken earlier would
// overwrite the new place and moment. A party or cause without a selection keeps its former value.
void TDelayTrainDlg::StoreDelay() {
  Collect();
  SpecialInfoItem f = SpecialInfoFields(item_);
  const int sel = party_->GetSelIndex();
  if (sel >= 0) f.party = static_cast<int32_t>(party_->GetItemData(sel));
  f.valueB = EditNumber(*minutes_, 50);
  if (const wl::HTREEITEM cause = reasons_->GetSelection())
    f.valueA = static_cast<int32_t>(reasons_->GetItemData(cause));
  SetSpecialInfoFields(item_, f);
}

// The kSpecInfoOk result is what lets OpenSpecialInfo go on to store the item.
void TDelayTrainDlg::OnOk() {
  if (ThreadGone()) return;
  StoreDelay();
  Collect();
  Destroy(kSpecInfoOk);
}

void TDelayTrainDlg::OnDelayText() {
  if (ThreadGone()) return;
  // Has to run before CmText, because the text dialog shows the moment, minutes and cause from the
  // item and not from this form's controls.
  StoreDelay();
  CmText();
}

void TDelayTrainDlg::OnCauseExpanded(const wl::NMTREEVIEW& info) {
  wl::TVITEM node;
  node.hItem = info.itemNew.hItem;
  if (!reasons_->GetItem(node) || node.iImage < 0) return;
  // Images come in pairs that differ in the lowest bit, 0 with 1 and 2 with 3. The notification
  // arrives for opening and for closing a node, so flipping the bit serves both.
  const int image = node.iImage ^ 1;
  reasons_->SetItemImage(node.hItem, image, image);
}

void TDelayTrainDlg::OnMinutesChanged() { KeepInInterval(PickerMoment()); }

// Shortens the minutes so that the delay ends no later than the stop. With an interval ending at
// 10:40, a moment of 10:25 and 20 minutes entered, the end would be 10:45, so the edit is set to
// 15. A moment past the end gives 0.
void TDelayTrainDlg::KeepInInterval(time_t moment) {
  // Without a stop to lie in there is no end to keep to: the report
  // cannot be stored before a station is chosen.
  if (WindowEnd() == 0) return;
  int32_t minutes = EditNumber(*minutes_, 50);
  // The minutes are widened before the multiplication, so that a large number is not multiplied in
  // 32 bits.
  if (moment + static_cast<time_t>(minutes) * 60 > WindowEnd()) {
    minutes = static_cast<int32_t>(std::max<time_t>((WindowEnd() - moment) / 60, 0));
    minutes_->SetText(std::to_string(minutes).c_str());
  }
  // Done in both cases, so the up-down control follows a number typed by hand and goes on counting
  // from there.
  minutesUpDown_->SetPos(minutes);
}

// The header is read first, and the larger structure is used just after the control id and code
// have shown which one it is.
wl::LRESULT TDelayTrainDlg::EvNotify(wl::WPARAM id, wl::LPARAM info) {
  const auto* hdr = reinterpret_cast<const wl::NMHDR*>(info);
  if (!hdr) return 0;
  if (id == static_cast<wl::WPARAM>(kReasonTree) && hdr->code == static_cast<unsigned>(wl::TVN_ITEMEXPANDED)) {
    OnCauseExpanded(*reinterpret_cast<const wl::NMTREEVIEW*>(info));
  } else if (id == static_cast<wl::WPARAM>(kPicker) &&
             hdr->code == static_cast<unsigned>(wl::DTN_DATETIMECHANGE)) {
    const auto* change = reinterpret_cast<const wl::NMDATETIMECHANGE*>(info);
    // The new time is taken from the notification itself. It is meaningful only with GDT_VALID, so
    // a change without a time is ignored.
    if (change->dwFlags == wl::GDT_VALID) KeepInInterval(MomentOf(change->st));
  }
  return 0;
}

DEFINE_RESPONSE_TABLE1(TCouplingVanDlg, TSpecInfoDlg, wl::EvCommand(kSpecInfoOk, &TCouplingVanDlg::CmOk),
                       wl::EvCommand(wl::IDOK, &TCouplingVanDlg::CmOk),
                       wl::EvCommand(kTextButton, &TCouplingVanDlg::CmCountsText))

TCouplingVanDlg::TCouplingVanDlg(wl::TWindow* parent, uint16_t thId, SpecInfoStored& item,
                                 const SpecInfoGraphView& graph, unsigned resId, wl::TModule* module)
    : TSpecInfoDlg(parent, thId, item, graph, resId, module) {
  first_ = new wl::TEdit(this, kFirstCountEdit, kNumberTextLimit);
  second_ = new wl::TEdit(this, kSecondCountEdit, kNumberTextLimit);
  firstUpDown_ = new wl::TUpDown(this, kFirstCountUpDown);
  secondUpDown_ = new wl::TUpDown(this, kSecondCountUpDown);
  firstUpDown_->SetBuddy(first_);
  secondUpDown_->SetBuddy(second_);
}

// The two counts are kept in valueA and valueB, the fields that hold the cause and the minutes in
// a delay. The ranges are set before the positions, so the positions are placed within the new
// limits.
void TCouplingVanDlg::SetupWindow() {
  TSpecInfoDlg::SetupWindow();
  if (!IsWindow()) return;
  const SpecialInfoItem f = SpecialInfoFields(item_);
  firstUpDown_->SetRange(0, kMostWagons);
  secondUpDown_->SetRange(0, kMostWagons);
  first_->SetText(std::to_string(f.valueA).c_str());
  second_->SetText(std::to_string(f.valueB).c_str());
  firstUpDown_->SetPos(f.valueA);
  secondUpDown_->SetPos(f.valueB);
}

// Like StoreDelay, reads the fields after Collect so as not to undo it. An empty edit counts as 0,
// and OpenSpecialInfo does not store a coupling with both counts 0.
void TCouplingVanDlg::StoreCounts() {
  Collect();
  SpecialInfoItem f = SpecialInfoFields(item_);
  f.valueA = EditNumber(*first_, 49);
  f.valueB = EditNumber(*second_, 49);
  SetSpecialInfoFields(item_, f);
}

void TCouplingVanDlg::CmOk() {
  if (ThreadGone()) return;
  StoreCounts();
  Collect();
  Destroy(kSpecInfoOk);
}

void TCouplingVanDlg::CmCountsText() {
  if (ThreadGone()) return;
  // Brings the item up to date first, since the text dialog takes both counts from it.
  StoreCounts();
  CmText();
}

// ---- The text dialog ----

DEFINE_RESPONSE_TABLE1(TTextDelayDlg, TRpcDialog, wl::EvCommand(kSpecInfoOk, &TTextDelayDlg::CmOk),
                       wl::EvCommand(wl::IDOK, &TTextDelayDlg::CmOk),
                       wl::EvCommand(kSpecInfoDelete, &TTextDelayDlg::CmDelete),
                       wl::EvCommand(wl::IDCANCEL, &TTextDelayDlg::CmDelete),
                       wl::EvMessage(kEndAtOnce, &TTextDelayDlg::EvEndAtOnce))

TTextDelayDlg::TTextDelayDlg(wl::TWindow* parent, SpecInfoStored& item, uint16_t thId, THemGlobal& g, unsigned resId,
                             wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), item_(item), thId_(thId), g_(g) {
  station_ = new wl::TStatic(this, kStationName, 100);
  // TextLimit reads item_, which the initializer list has already bound by now.
  text_ = new wl::TEdit(this, kTextEdit, static_cast<unsigned>(TextLimit()));
  park_ = new wl::TStatic(this, kParkStatic, 15);
  way_ = new wl::TStatic(this, kWayStatic, 15);
  name_ = new wl::TStatic(this, kThreadName, 15);
  caption_ = new wl::TStatic(this, kCaptionText, 10);
  detail1_ = new wl::TStatic(this, kDetail1, 100);
  detail2_ = new wl::TStatic(this, kDetail2, 100);
}

// Makes room for a stored text longer than usual, so that opening it does not cut it: 3000
// characters give 3001, while 100 characters give the usual 2048.
size_t TTextDelayDlg::TextLimit() const {
  return item_.hasText && item_.text.size() + 1 > kTextLimit ? item_.text.size() + 1 : kTextLimit;
}

void TTextDelayDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const SpecialInfoItem f = SpecialInfoFields(item_);
  const std::string stationName = StationDisplayName(f.station);
  // A station without a display name ends the dialog just like a removed thread. The return keeps
  // the rest of the setup from running before the posted message arrives.
  if (stationName.empty()) {
    PostMessage(kEndAtOnce, kSpecInfoGone);
    return;
  }
  station_->SetText(stationName.c_str());
  HemThread* t = g_.vReal.FindById(thId_);
  if (!t) {
    PostMessage(kEndAtOnce, kSpecInfoGone);
    return;
  }
  caption_->SetText(t->GetCaption(51, false, false).c_str());
  name_->SetText(t->GetCaption(16, false, true).c_str());
  park_->SetText(std::to_string(f.park).c_str());
  way_->SetText(std::to_string(f.way).c_str());
  if (f.kind == kSpecInfoDelay) {
    // The two texts are different kinds of format: kTextDelayMoment goes to strftime and
    // kTextDelayMinutes to printf.
    std::string line = MomentText(f.moment, ResourceText(kTextDelayMoment).narrow);
    line += Format(kTextDelayMinutes, f.valueB);
    detail1_->SetText(line.c_str());
    char reason[51] = "";
    DelayReasonText(f.valueA, reason, sizeof reason);
    detail2_->SetText(reason);
  } else if (f.kind == kSpecInfoCoupling) {
    detail1_->SetText(Format(kTextCouplingFirst, f.valueA).c_str());
    detail2_->SetText(Format(kTextCouplingSecond, f.valueB).c_str());
  } else {
    // For another kind the two values have no known meaning here, so their lines are disabled and
    // hidden.
    for (wl::TStatic* s : {detail1_, detail2_}) {
      s->EnableWindow(false);
      s->Show(wl::SW_HIDE);
    }
  }
  // Set before the text, so that a long stored text finds the room it needs.
  text_->SetTextLimit(static_cast<unsigned>(TextLimit()));
  text_->SetText(item_.hasText ? item_.text.c_str() : "");
}

// Only the text is written back; place, moment and values of the item stay. An empty text removes
// the mark as well, since SetSpecialInfoText derives hasText from it. The limit is still that of
// the old text, because the item changes after the cut.
void TTextDelayDlg::CmOk() {
  std::string text = text_->GetText();
  if (text.size() > TextLimit()) text.resize(TextLimit());
  SetSpecialInfoText(item_, text);
  Destroy(kSpecInfoOk);
}

// Changes nothing in the item and just reports the choice. CmEdit and EditSpecialInfoAt answer it
// by removing the stored record, while CmText ignores it.
void TTextDelayDlg::CmDelete() { Destroy(kSpecInfoDelete); }

wl::LRESULT TTextDelayDlg::EvEndAtOnce(wl::WPARAM result, wl::LPARAM) {
  Destroy(static_cast<int>(result));
  return 0;
}

// ---- The list ----

DEFINE_RESPONSE_TABLE1(TSpecInfoListDlg, TRpcDialog,
  wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &TSpecInfoListDlg::ShowTab),
  wl::EvCommand(kSpecInfoOk, &TSpecInfoListDlg::CmOk),
  wl::EvCommand(kSpecInfoCancel, &TSpecInfoListDlg::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TSpecInfoListDlg::CmCancel),
  wl::EvCommand(kSpecInfoDelete, &TSpecInfoListDlg::CmDelete),
  wl::EvCommand(kEditButton, &TSpecInfoListDlg::CmEdit),
  wl::EvCommand(kPrintButton, &TSpecInfoListDlg::CmPrint),
  wl::EvChildNotify(kStationFilter, wl::CBN_SELCHANGE, &TSpecInfoListDlg::Fill),
  wl::EvCommand(kAllRadio, &TSpecInfoListDlg::AllStations),
  wl::EvCommand(kOneRadio, &TSpecInfoListDlg::OneStation),
  wl::EvChildNotify(kDelayList, wl::LVN_SELCHANGE, &TSpecInfoListDlg::UpdateButtons),
  wl::EvChildNotify(kCouplingList, wl::LVN_SELCHANGE, &TSpecInfoListDlg::UpdateButtons),
  wl::EvChildNotify(kDelayList, wl::LVN_DBLCLK, &TSpecInfoListDlg::CmEdit),
  wl::EvChildNotify(kCouplingList, wl::LVN_DBLCLK, &TSpecInfoListDlg::CmEdit),
  wl::EvMessage(kEndAtOnce, &TSpecInfoListDlg::EvEndAtOnce))

TSpecInfoListDlg::TSpecInfoListDlg(wl::TWindow* parent, uint16_t thId, THemGlobal& g, unsigned resId,
                                   wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), thId_(thId), g_(g) {
  tabs_ = new wl::TTabControl(this, kTabs);
  delay_ = new wl::TListWindowEx(this, kDelayList, module, "\\SpecInfoList\\Delay", 6);
  coupling_ = new wl::TListWindowEx(this, kCouplingList, module, "\\SpecInfoList\\Coupling", 6);
  // Needs a value from the start, because SetupWindow calls Fill, and through it UpdateButtons,
  // before ShowTab sets the list.
  current_ = delay_;
  all_ = new wl::TRadioButton(this, kAllRadio);
  one_ = new wl::TRadioButton(this, kOneRadio);
  stationBox_ = new wl::TComboBox(this, kStationFilter);
  new wl::TButtonBorl(this, kSpecInfoOk);
  new wl::TButtonBorl(this, kSpecInfoCancel);
  del_ = new wl::TButtonBorl(this, kSpecInfoDelete);
  edit_ = new wl::TButtonBorl(this, kEditButton);
  print_ = new wl::TButtonBorl(this, kPrintButton);
}

HemThread* TSpecInfoListDlg::Thread() { return g_.vReal.FindById(thId_); }

void TSpecInfoListDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  HemThread* t = Thread();
  if (!t) {
    PostMessage(kEndAtOnce, kSpecInfoGone);
    return;
  }
  SetCaption(Format(kTextSpecInfoListCaption, t->TrainNumber()).c_str());
  tabs_->Add(Utf8(Text(kTextSpecInfoDelayTab)));
  tabs_->Add(Utf8(Text(kTextSpecInfoCouplingTab)));
  // The order of the two Add calls fixes the meaning of the index: ShowTab takes 1 for the
  // coupling tab.
  tabs_->SetSel(0);
  struct Column {
    uint32_t text;
    int width;
  };
  const Column delayColumns[] = {{kTextColumnStation, 80}, {kTextSpecInfoWayPark, 50}, {kTextColumnTime, 96},
                                 {kTextSpecInfoMinutes, 60}, {kTextColumnReason, 100}, {kTextColumnNote, 194}};
  const Column couplingColumns[] = {{kTextColumnStation, 80}, {kTextSpecInfoWayPark, 50}, {kTextColumnTime, 96},
                                    {kTextSpecInfoFirst, 50}, {kTextSpecInfoSecond, 50}, {kTextColumnNote, 194}};
  // Both tables have six entries, and Fill addresses the cells by these positions, so a moved
  // column has to be moved there too.
  for (int i = 0; i < 6; ++i) {
    delay_->InsertColumn(i, Utf8(Text(delayColumns[i].text)), delayColumns[i].width);
    coupling_->InsertColumn(i, Utf8(Text(couplingColumns[i].text)), couplingColumns[i].width);
  }
  for (wl::TListWindowEx* list : {delay_, coupling_}) {
    list->LoadColumns();
    list->SetSortImage(0, true);
  }
  Fill();
  // Delivers the stations of delay and coupling records without repeats, the same two kinds that
  // Fill shows.
  SpecialInfoStations(g_, thId_, &stations_);
  stationBox_->ClearList();
  for (int32_t code : stations_) {
    const int i = stationBox_->AddString(StationDisplayName(code).c_str());
    stationBox_->SetItemData(i, code);
  }
  if (stations_.size() == 1) stationBox_->SetSelIndex(0);
  stationBox_->EnableWindow(false);
  // With one station or none a filter would change nothing, so the single-station choice is
  // offered from two stations on.
  one_->EnableWindow(stations_.size() > 1);
  all_->SetCheck(wl::TCheckBox::BF_CHECKED);
  ShowTab();
  KeepOnScreen();
}

// Rebuilds both lists from the store, whichever tab is visible. It is also the handler of the
// station box and has to run after each change, because the rows carry indexes into the thread's
// vector.
void TSpecInfoListDlg::Fill() {
  delay_->DeleteAllItems();
  coupling_->DeleteAllItems();
  const std::vector<SpecInfoStored>* items = ItemsOf(g_, thId_);
  if (!items) return UpdateButtons();
  // The filter needs the radio button and a selected station; while no station is selected, the
  // records of all stations stay visible.
  const bool filtered = one_->GetCheck() == wl::TCheckBox::BF_CHECKED && stationBox_->GetSelIndex() >= 0;
  const int32_t only = filtered ? SelectedData(*stationBox_, 0) : 0;
  for (size_t i = 0; i < items->size(); ++i) {
    const SpecialInfoItem f = SpecialInfoFields((*items)[i]);
    if (filtered && f.station != only) continue;
    wl::TListWindowEx* list = f.kind == kSpecInfoDelay ? delay_ : f.kind == kSpecInfoCoupling ? coupling_ : nullptr;
    if (!list) continue;
    const int row = list->InsertItem(-1, Utf8(StationDisplayName(f.station)), 0);
    // The row remembers the record's index in the thread's vector, since filtering and the split
    // into two lists make row numbers differ from it. After record 2 of 5 is removed, the former 3
    // is 2, so old rows would point to the wrong record.
    list->SetItemData(row, static_cast<intptr_t>(i));
    // The way comes first: way 5 in park 1 reads 5/1.
    list->SetItemText(row, 1, std::to_string(f.way) + "/" + std::to_string(f.park));
    list->SetItemText(row, 2, MomentText(f.moment, "%H:%M %d.%m.%Y"));
    if (f.kind == kSpecInfoDelay) {
      list->SetItemText(row, 3, std::to_string(f.valueB));
      char reason[101] = "";
      DelayReasonText(f.valueA, reason, sizeof reason);
      list->SetItemText(row, 4, Utf8(reason));
    } else {
      // The coupling list shows its two counts in the columns where the delay list has minutes and
      // cause.
      list->SetItemText(row, 3, std::to_string(f.valueA));
      list->SetItemText(row, 4, std::to_string(f.valueB));
    }
  }
  UpdateButtons();
}

// Both lists stay filled and are merely shown or hidden. The current list must be switched before
// UpdateButtons, which judges the buttons by its rows and selection.
void TSpecInfoListDlg::ShowTab() {
  all_->EnableWindow(true);
  const bool coupling = tabs_->GetSel() == 1;
  delay_->Show(coupling ? wl::SW_HIDE : wl::SW_SHOW);
  coupling_->Show(coupling ? wl::SW_SHOW : wl::SW_HIDE);
  current_ = coupling ? coupling_ : delay_;
  UpdateButtons();
}

void TSpecInfoListDlg::UpdateButtons() {
  const int selected = current_->GetSelectedCount();
  print_->EnableWindow(current_->GetItemCount() > 0);
  // Editing opens one text dialog for one record, so it needs exactly one selected row.
  edit_->EnableWindow(selected == 1);
  del_->EnableWindow(selected >= 1);
}

wl::LRESULT TSpecInfoListDlg::EvEndAtOnce(wl::WPARAM result, wl::LPARAM) {
  Destroy(static_cast<int>(result));
  return 0;
}

// There is nothing to store on closing: edits and removals in this dialog run at once as commands,
// so cancelling does not take them back.
void TSpecInfoListDlg::CmOk() { Destroy(kSpecInfoOk); }
void TSpecInfoListDlg::CmCancel() { Destroy(kSpecInfoGone); }

void TSpecInfoListDlg::AllStations() {
  stationBox_->EnableWindow(false);
  Fill();
}

void TSpecInfoListDlg::OneStation() {
  stationBox_->EnableWindow(true);
  // Refilled at once, because a station may already be selected in the box, as it is left by an
  // earlier filter.
  Fill();
}

void TSpecInfoListDlg::CmDelete() {
  const int row = current_->GetSelectedIndex();
  if (row < 0 || !Thread()) return;
  const int32_t index = static_cast<int32_t>(current_->GetItemData(row));
  const std::vector<SpecInfoStored>* items = ItemsOf(g_, thId_);
  // The index comes from the time the row was filled, so it is checked against the vector as it is
  // now.
  if (!items || index < 0 || index >= static_cast<int32_t>(items->size())) return;
  RunChange(g_, SpecialInfoCommand::Kind::Remove, thId_, index, (*items)[index]);
  Fill();
}

void TSpecInfoListDlg::CmEdit() {
  const int row = current_->GetSelectedIndex();
  if (row < 0) return;
  const int32_t index = static_cast<int32_t>(current_->GetItemData(row));
  const std::vector<SpecInfoStored>* items = ItemsOf(g_, thId_);
  if (!items || index < 0 || index >= static_cast<int32_t>(items->size())) return;
  // The dialog works on a copy, so the store stays unchanged until the Put command. The pointer to
  // the vector is not used after Execute, during which messages are handled and the store may
  // change.
  SpecInfoStored copy = (*items)[index];
  wl::TApplication* app = wl::GetApplicationObject();
  TTextDelayDlg text(app ? app->GetMainWindow() : this, copy, thId_, g_);
  const int result = text.Execute();
  if (result == kSpecInfoOk) {
    RunChange(g_, SpecialInfoCommand::Kind::Put, thId_, index, copy);
    Fill();
  } else if (result == kSpecInfoDelete) {
    RunChange(g_, SpecialInfoCommand::Kind::Remove, thId_, index, copy);
    Fill();
  }
}

void TSpecInfoListDlg::CmPrint() { ShowNotAvailableYet("PrintListView"); }

// ---- The graph window's operations ----

bool SpecialInfoMayAdd(const THemGlobal& g, uint16_t thId) {
  // FindById is not const; the cast serves the lookup alone, and the thread is just read.
  const HemThread* t = const_cast<THemGlobal&>(g).vReal.FindById(thId);
  if (!t) return false;
  return DebugMode() || (t->IsUnitBound() && t->TrainNumber() != 0);
}

// Type 1 opens the list, and the two record kinds open their form on a fresh item that the form
// fills by reference. Another type does nothing. A form's item reaches the store only if it was
// confirmed, carries a value and names a station.
void OpenSpecialInfo(const SpecInfoGraphView& view, int type) {
  if (!view.parent || !view.graph || view.thId == 0) return;
  THemGlobal& g = *view.graph;
  if (!g.vReal.FindById(view.thId)) return;
  SpecInfoStored item;
  int result = kSpecInfoCancel;
  switch (type) {
    case 1: {
      TSpecInfoListDlg list(view.parent, view.thId, g);
      list.Execute();
      // The list runs its own commands, so no item is left to store here.
      return;
    }
    case kSpecInfoDelay: {
      TDelayTrainDlg dialog(view.parent, view.thId, item, view);
      result = dialog.Execute();
      break;
    }
    case kSpecInfoCoupling: {
      TCouplingVanDlg dialog(view.parent, view.thId, item, view);
      result = dialog.Execute();
      break;
    }
    default:
      return;
  }
  const SpecialInfoItem f = SpecialInfoFields(item);
  if (result == kSpecInfoCancel || result == wl::IDCANCEL || result == kSpecInfoGone) return;
  // Both values 0 mean that nothing was reported. A delay of 0 minutes with a nonzero cause is
  // still stored.
  if (f.valueA == 0 && f.valueB == 0) return;
  // A report the dialog could place on no stop names no station: it is
  // not stored.
  if (f.station == 0) return;
  // Store finds its place by comparing records, so the index is given as -1. A report of the same
  // kind, place and moment replaces the stored one instead of standing beside it.
  RunChange(g, SpecialInfoCommand::Kind::Store, view.thId, -1, item);
}

// Opens the text of the first record of the given kind at the station under the cursor. The park,
// way and moment are not compared, so with several such records the one stored first is taken.
void EditSpecialInfoAt(const SpecInfoGraphView& view, int32_t kind) {
  if (!view.parent || !view.graph || view.thId == 0) return;
  THemGlobal& g = *view.graph;
  const std::vector<SpecInfoStored>* items = ItemsOf(g, view.thId);
  if (!items || items->empty()) return;
  const std::span<const HemEvent> events = ThreadEvents(g, view.thId);
  // A cursor outside the visible events counts as no station, and nothing is opened.
  const int32_t station =
      view.cursorEvent >= 0 && view.cursorEvent < static_cast<int32_t>(events.size()) ? events[view.cursorEvent].ESR : 0;
  if (station == 0) return;
  for (size_t i = 0; i < items->size(); ++i) {
    const SpecialInfoItem f = SpecialInfoFields((*items)[i]);
    if (f.kind != kind || f.station != station) continue;
    SpecInfoStored copy = (*items)[i];
    TTextDelayDlg text(view.parent, copy, view.thId, g);
    const int result = text.Execute();
    if (result == kSpecInfoOk)
      RunChange(g, SpecialInfoCommand::Kind::Put, view.thId, static_cast<int32_t>(i), copy);
    else if (result == kSpecInfoDelete)
      RunChange(g, SpecialInfoCommand::Kind::Remove, view.thId, static_cast<int32_t>(i), copy);
    // The loop must not go on after a command: removing the last record also erases the thread's
    // entry, and items would then point to a vector that no longer exists.
    return;
  }
}
