// The event editor's correction of a station event.
#include "HemWindow/HemEventEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Dspr/SpanTable.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/IdentifyDialog.h"
#include "Net/HemNetState.h"
#include "Se/StationIdentity.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/rangevalidatorrus.h"
#include "wl/updown.h"

namespace {
constexpr time_t kHalfDay = 43200;
constexpr time_t kDay = 86400;

// Whether this workstation may edit the event's place: its station and,
// for a span event, the span's second station.
bool PlaceEditable(const HemEvent& e) { return HemNetAllowed(e.ESR, e.IsStationEvent() ? 0 : e.Park); }
}  // namespace

// Keeps the local date of `old`, replaces hour and minute and drops the seconds, then moves by one
// day when that lands within half a day of `old`. With `old` at 23:50 and 00:10 entered, the same
// date gives a moment 85200 seconds earlier; a day added makes it 1200 seconds later, so just past
// midnight.
time_t HemEditedMoment(time_t old, int32_t hour, int32_t minute) {
  struct tm local {};
  localtime_r(&old, &local);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  // A negative value lets mktime decide whether summer time applies at the new hour; the flag that
  // localtime_r left belongs to the old one.
  local.tm_isdst = -1;
  time_t moment = std::mktime(&local);
  if (moment - old > kHalfDay && std::llabs(moment - kDay - old) <= kHalfDay) moment -= kDay;
  if (old - moment > kHalfDay && std::llabs(moment + kDay - old) <= kHalfDay) moment += kDay;
  return moment;
}

// Only the sign of `step` counts, and 0 changes nothing. 23:59 goes up to 0:00 and 0:00 down to
// 23:59; no date is carried here, HemEditedMoment picks the day later.
void HemStepMinute(int32_t& hour, int32_t& minute, int step) {
  if (step > 0) {
    if (++minute > 59) {
      minute = 0;
      hour = hour >= 23 ? 0 : hour + 1;
    }
  } else if (step < 0) {
    if (--minute < 0) {
      minute = 59;
      hour = hour <= 0 ? 23 : hour - 1;
    }
  }
}

// Returns the index of the corrected event, or -1 with nothing changed when the thread or the
// event is not found. `edited` is the event as it was before the correction, since it serves as
// the search key.
int32_t HemApplyEventEdit(THemGlobal& graph, uint16_t thId, const HemEvent& edited, const HemEventEditValues& v,
                          bool refresh) {
  HemThread* t = graph.vReal.FindById(thId);
  if (!t) return -1;
  const int32_t i = t->IndexOfEvent(edited);
  if (i < 0) return -1;
  HemEvent& e = t->ArrayBody[i];
  const time_t moment = HemEditedMoment(e.Moment, v.hour, v.minute);
  e.Moment = moment;
  e.Park = v.park;
  e.Waynum = v.way;
  // Events out of order with the new moment follow it, within the fact
  // part and as far as the peer link lets this workstation edit them.
  for (int32_t k = i - 1; k >= 0; --k) {
    HemEvent& before = t->ArrayBody[k];
    // The walk ends at the first event that is in order or not editable here. With events at
    // 10:00, 10:05 and 10:10 and the last one set to 10:03, the second becomes 10:03 and the first
    // stops the loop.
    if (before.Moment <= moment || !PlaceEditable(before)) break;
    before.Moment = moment;
  }
  for (int32_t k = i + 1; k < t->fact; ++k) {
    HemEvent& after = t->ArrayBody[k];
    if (after.Moment >= moment || !PlaceEditable(after)) break;
    after.Moment = moment;
  }
  const uint8_t spanway = static_cast<uint8_t>(v.spanway);
  // The mark flips only when the track number changes between odd and even: 1 to 2 flips it, 1 to
  // 3 does not. The test needs the old Spanway, so it stands before the assignment.
  if ((spanway ^ e.Spanway) & 1) e.Ops ^= TE_WRONG_WAY;
  e.Spanway = spanway;
  // A corrected event loses this mark, as the events of a copied thread do in HemCopyThread.
  e.Ops &= ~int32_t(TE_ASOUP);
  // StepEvent passes false and refreshes the thread itself after it has moved to the neighbour.
  if (refresh) {
    HemRefreshThread(*t);
    graph.options |= kHemModeEditOpen;
  }
  return i;
}

// With at most one record there is nothing to choose: the count itself is shown, a negative one as
// 0, and the field stays closed. Three records and spanway 2 give an open field showing 2 with the
// range 1 to 3.
HemSpanTrackChoice HemSpanTrackChoiceOf(int32_t records, int32_t spanway) {
  HemSpanTrackChoice c;
  if (records <= 1) {
    c.shown = records < 0 ? 0 : records;
    return c;
  }
  c.editable = true;
  c.shown = spanway;
  c.low = 1;
  c.high = records;
  return c;
}

// ---- the event editor dialog ---------------------------------------------------

namespace {
constexpr int kGroup = 101, kHours = 1100, kMinutes = 102, kMinuteUp = 913, kMinuteDown = 914;
constexpr int kParks = 783, kWays = 785, kParkLabel = 790, kWayLabel = 791, kPreviousPair = 911, kNextPair = 912;
constexpr int kTrack = 103, kTrackStep = 104, kNextEvent = 106, kPreviousEvent = 107, kIdentify = 155;
constexpr int32_t kNoStation = 999999;
constexpr size_t kCaptionLimit = 49;
// The values of the Windows combo box notifications CBN_DBLCLK and CBN_SELENDOK.
constexpr unsigned kCbnDblClk = 2, kCbnSelEndOk = 9;

// The language's "%s" text for a station, when it has that one directive
// and no other.
std::string StationPlace(const std::string& name) {
  const std::string format = ResourceText(kTextPlaceStation).narrow;
  const size_t at = format.find('%');
  // The text is checked and spliced by hand, so a wrong language text never reaches a printf call.
  // A second percent sign anywhere, even an escaped one, makes the bare name the result.
  const bool one = at != std::string::npos && format.compare(at, 2, "%s") == 0 &&
                   format.find('%', at + 1) == std::string::npos;
  return one ? format.substr(0, at) + name + format.substr(at + 2) : name;
}

std::string TwoDigits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", int(n));
  return text;
}
}  // namespace

DEFINE_RESPONSE_TABLE1(TEditEventDialog, TRpcDialog,
  wl::EvCommand(wl::IDOK, &TEditEventDialog::CmOk),
  wl::EvCommand(kIdentify, &TEditEventDialog::CmIdentify),
  wl::EvCommand(kMinuteUp, &TEditEventDialog::CmMinuteUp),
  wl::EvCommand(kMinuteDown, &TEditEventDialog::CmMinuteDown),
  wl::EvCommand(kNextEvent, &TEditEventDialog::CmNextEvent),
  wl::EvCommand(kPreviousEvent, &TEditEventDialog::CmPreviousEvent),
  wl::EvCommand(kNextPair, &TEditEventDialog::CmNextPair),
  wl::EvCommand(kPreviousPair, &TEditEventDialog::CmPreviousPair),
  wl::EvChildNotify(kParks, kCbnSelEndOk, &TEditEventDialog::CmParkChosen),
  wl::EvChildNotify(kParks, kCbnDblClk, &TEditEventDialog::CmNothing))

TEditEventDialog::TEditEventDialog(wl::TWindow* parent, THemGlobal& graph, uint16_t thId, const HemEvent& event,
                                   unsigned resId, wl::TModule* module, bool rememberPlace)
    : TRpcDialog(parent, wl::TResId(resId), module),
      TRegPosSaveWindow("\\HEM\\EventEditWindow"),
      graph_(graph),
      thId_(thId),
      event_(event),
      rememberPlace_(rememberPlace) {
  hours_ = new wl::TEdit(this, kHours, 3);
  hours_->SetValidator(new wl::TRangeValidatorRus(0, 23));
  minutes_ = new wl::TEdit(this, kMinutes, 3);
  minutes_->SetValidator(new wl::TRangeValidatorRus(0, 59));
  parks_ = new wl::TComboBox(this, kParks);
  ways_ = new wl::TComboBox(this, kWays);
  track_ = new wl::TEdit(this, kTrack, 4);
  trackStep_ = new wl::TUpDown(this, kTrackStep);
  trackStep_->SetBuddy(track_);
  // These rows belong to the station of event_; whoever moves event_ to another station must load
  // them again before LoadEvent, as StepEvent does.
  rows_ = graph_.StationRowsOf(event_.ESR);
  // The flag is held as long as the dialog object lives; the destructor takes it off.
  if (HemThread* t = graph_.vReal.FindById(thId_)) t->flags_data |= TF_MUSNT_CHANGE;
}

TEditEventDialog::~TEditEventDialog() {
  // Looked up by id again, because the thread may have been removed while the dialog existed; then
  // there is nothing to clear.
  if (HemThread* t = graph_.vReal.FindById(thId_)) t->flags_data &= ~uint32_t(TF_MUSNT_CHANGE);
}

void TEditEventDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  LoadEvent();
  // A kept placement puts the dialog where it was closed; without one it
  // comes up on the desktop by the pointer.
  if (rememberPlace_ && HasKeptPlace()) {
    TRegPosSaveWindow::SetupWindow();
    return;
  }
  KeepOnScreen();
}

// The presence of Pos.X stands for the whole placement; its value is not used. A key that cannot
// be opened counts as no placement.
bool TEditEventDialog::HasKeptPlace() const {
  plat::RegKey key;
  uint32_t x = 0;
  return plat::RegKey::Open(plat::RegHive::LocalMachine, KeyPath(), key) == plat::RegOk &&
         key.GetDword("Pos.X", x) == plat::RegOk;
}

void TEditEventDialog::Destroy(int retVal) {
  // Runs before the dialog's own Destroy, while the window still exists and has a position.
  if (rememberPlace_) TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

std::string TEditEventDialog::GroupCaption() const {
  std::string caption = HemOperationName(event_.Cat);
  const std::string name = StationDisplayName(event_.ESR);
  const std::string place = name.empty() ? std::string(ResourceText(kTextHemEventNoStation).narrow) : StationPlace(name);
  if (!caption.empty()) caption += ' ';
  caption += place;
  // Long station names are cut rather than refused.
  if (caption.size() > kCaptionLimit) caption.resize(kCaptionLimit);
  return caption;
}

// The number comes from the item data that FillWays and LoadEvent attach, not from the displayed
// text; -1 means that nothing is selected.
int32_t TEditEventDialog::SelectedNumber(const wl::TComboBox* box) const {
  const int i = box->GetSelIndex();
  return i < 0 ? -1 : static_cast<int32_t>(box->GetItemData(i));
}

// Lists the ways of one park in the order of rows_. The list and its label are enabled only when
// `way` is among them.
void TEditEventDialog::FillWays(int32_t park, int32_t way) {
  ways_->ClearList();
  bool found = false;
  for (const HemTrackRow& r : rows_) {
    if (r.park != park) continue;
    const int at = ways_->AddString(std::to_string(r.way).c_str());
    ways_->SetItemData(at, r.way);
    if (r.way == way) {
      ways_->SetSelIndex(at);
      found = true;
    }
  }
  ways_->EnableWindow(found);
  if (wl::TWindow* label = ChildWithId(kWayLabel)) label->EnableWindow(found);
}

// Refills the controls from event_ and rows_, at setup and again after each move to another event.
void TEditEventDialog::LoadEvent() {
  if (wl::TWindow* group = ChildWithId(kGroup)) group->SetCaption(GroupCaption().c_str());
  // Rounded to the minute: 30 seconds and more count as the next minute.
  const time_t rounded = event_.Moment - ((event_.Moment % 60) + 60) % 60 + ((((event_.Moment % 60) + 60) % 60) > 29 ? 60 : 0);
  struct tm local {};
  localtime_r(&rounded, &local);
  hours_->SetText(TwoDigits(local.tm_hour).c_str());
  minutes_->SetText(TwoDigits(local.tm_min).c_str());
  parks_->ClearList();
  bool parkFound = false;
  // rows_ can name a park once for each of its ways, so the parks are gathered without repeats, in
  // order of first appearance.
  std::vector<int32_t> parks;
  for (const HemTrackRow& r : rows_)
    if (std::find(parks.begin(), parks.end(), r.park) == parks.end()) parks.push_back(r.park);
  for (int32_t p : parks) {
    const int at = parks_->AddString(std::to_string(p).c_str());
    parks_->SetItemData(at, p);
    if (p == event_.Park) {
      parks_->SetSelIndex(at);
      parkFound = true;
    }
  }
  parks_->EnableWindow(parkFound);
  if (wl::TWindow* label = ChildWithId(kParkLabel)) label->EnableWindow(parkFound);
  for (int id : {kPreviousPair, kNextPair})
    if (wl::TWindow* b = ChildWithId(id)) b->EnableWindow(rows_.size() > 1);
  FillWays(event_.Park, event_.Waynum);
  if (wl::TWindow* b = ChildWithId(kPreviousEvent)) b->EnableWindow(NeighbourEvent(-1) >= 0);
  if (wl::TWindow* b = ChildWithId(kNextEvent)) b->EnableWindow(NeighbourEvent(1) >= 0);
  ShowSpanTrack();
}

void TEditEventDialog::ShowSpanTrack() {
  const uint32_t cat = event_.Cat;
  if (cat == ha_FORMED || cat == ha_DISFORM) {
    track_->EnableWindow(false);
    trackStep_->EnableWindow(false);
    return;
  }
  if (cat != ha_STOP && cat != ha_START && cat != ha_THROUGH) return;
  const HemThread* t = graph_.vReal.FindById(thId_);
  const int32_t i = t ? t->IndexOfEvent(event_) : -1;
  if (i < 0) return;
  // The span the train came by (a stop) or leaves by (a start or pass).
  const int step = cat == ha_STOP ? -1 : 1;
  int32_t second = 0;
  // Searches past the fact part into the predicted events, since the next station may so far only
  // be forecast.
  for (int32_t k = i + step; k >= 0 && k < t->fact + t->predict; k += step) {
    const HemEvent& e = t->ArrayBody[k];
    if (HemIsInfo(e)) continue;
    if (!e.IsStationEvent()) {
      // A span event names its two stations in ESR and Park in either order; the one that is not
      // this event's station is the far end.
      second = e.ESR == event_.ESR ? e.Park : e.ESR;
      break;
    }
    // Other events at the same station, such as the start paired with a stop, are passed over.
    if (e.ESR != event_.ESR) {
      second = e.ESR;
      break;
    }
  }
  if (second == 0) return;
  const HemSpanTrackChoice c = HemSpanTrackChoiceOf(CountSpanRecords(event_.ESR, second), event_.Spanway);
  track_->SetText(std::to_string(c.shown).c_str());
  track_->EnableWindow(c.editable);
  trackStep_->EnableWindow(c.editable);
  if (c.editable) {
    track_->SetValidator(new wl::TRangeValidatorRus(c.low, c.high, ResourceText(kTextHemEventTrackRange).narrow));
    trackStep_->SetRange(c.low, c.high);
  }
}

// atoi reads an empty field as 0, so CmOk validates the hour and minute before it gets here.
HemEventEditValues TEditEventDialog::Values() const {
  HemEventEditValues v;
  v.hour = std::atoi(hours_->GetText().c_str());
  v.minute = std::atoi(minutes_->GetText().c_str());
  v.park = SelectedNumber(parks_);
  v.way = SelectedNumber(ways_);
  // A closed track field may show a record count instead of the track, so the event's own value is
  // kept.
  v.spanway = track_->IsWindowEnabled() ? std::atoi(track_->GetText().c_str()) : event_.Spanway;
  return v;
}

int32_t TEditEventDialog::Apply(bool refresh) {
  const int32_t i = HemApplyEventEdit(graph_, thId_, event_, Values(), refresh);
  // The stored event now differs from the copy held here. Without taking it over, the next
  // IndexOfEvent would search for the values from before the correction.
  if (i >= 0)
    if (const HemThread* t = graph_.vReal.FindById(thId_)) event_ = t->ArrayBody[i];
  return i;
}

void TEditEventDialog::CmOk() {
  if (!hours_->IsValid(true) || !minutes_->IsValid(true)) return;
  Apply(true);
  Destroy(wl::IDOK);
}

// Changes only the two texts; the event itself stays as it is until Apply.
void TEditEventDialog::StepMinute(int step) {
  int32_t hour = std::atoi(hours_->GetText().c_str()), minute = std::atoi(minutes_->GetText().c_str());
  HemStepMinute(hour, minute, step);
  hours_->SetText(TwoDigits(hour).c_str());
  minutes_->SetText(TwoDigits(minute).c_str());
}

// Gives the index of the nearest event in the direction of `step` that can be corrected here,
// predicted ones included, or -1. LoadEvent uses it to enable the buttons and StepEvent to move.
int32_t TEditEventDialog::NeighbourEvent(int step) const {
  const HemThread* t = graph_.vReal.FindById(thId_);
  const int32_t i = t ? t->IndexOfEvent(event_) : -1;
  if (i < 0) return -1;
  const int32_t count = t->fact + t->predict;
  for (int32_t k = i + step; k >= 0 && k < count; k += step) {
    const HemEvent& e = t->ArrayBody[k];
    if (!e.IsStationEvent() || e.ESR == kNoStation || !HemNetAllowed(e.ESR, 0)) continue;
    // The open end of a unit's thread is no event to correct.
    if ((e.Ops & TE_TEMP) && t->IsUnitBound() && k == t->fact - 1) continue;
    return k;
  }
  return -1;
}

void TEditEventDialog::StepEvent(int step) {
  // The correction is stored before the neighbour is sought, because NeighbourEvent finds its
  // starting point through the event_ that Apply has renewed.
  if (Apply(false) < 0) return;
  const int32_t k = NeighbourEvent(step);
  HemThread* t = graph_.vReal.FindById(thId_);
  if (k < 0 || !t) return;
  event_ = t->ArrayBody[k];
  rows_ = graph_.StationRowsOf(event_.ESR);
  LoadEvent();
  if (wl::TWindow* g = graph_.graphWindow) {
    // Sent, not posted, so the cursors are handled before the graph gets the message to show the
    // event.
    g->SendMessage(kHemMsgRemoveCursors, 0, 0);
    // A successful post hands the record over to the receiver; it is deleted here only when the
    // post fails.
    auto* pick = new HemPickRecord{thId_, k, -1, -1};
    if (!g->PostMessage(kHemMsgShowEvent, 0, reinterpret_cast<wl::LPARAM>(pick))) delete pick;
  }
  // Makes up for the refresh that Apply(false) left out.
  HemRefreshThread(*t);
}

void TEditEventDialog::StepPair(int step) {
  if (rows_.empty()) return;
  const int32_t park = SelectedNumber(parks_), way = SelectedNumber(ways_);
  int32_t at = -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].park == park && rows_[i].way == way) at = int32_t(i);
  const int32_t n = int32_t(rows_.size());
  // Wraps at both ends: with three rows, a step of -1 from row 0 gives (-1 + 3) % 3 = 2. A
  // selection that matches no row starts at row 0, whatever the step.
  const int32_t next = at < 0 ? 0 : ((at + step) % n + n) % n;
  const HemTrackRow& r = rows_[size_t(next)];
  for (int i = 0; i < parks_->GetCount(); ++i)
    if (parks_->GetItemData(i) == r.park) parks_->SetSelIndex(i);
  // Runs after the park is selected and picks the way of the same row, so both lists show one
  // pair; event_ is untouched until Apply.
  FillWays(r.park, r.way);
}

void TEditEventDialog::CmParkChosen() {
  const int32_t park = SelectedNumber(parks_);
  if (park != event_.Park) FillWays(park, -1);
}

void TEditEventDialog::CmIdentify() {
  TIdentifyDialog dialog(this, &graph_, thId_, 1, kDialogTrainIdentify);
  // Any other answer leaves the edit column without a message.
  if (dialog.Execute() != kIdentifyStored) return;
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow))
    if (THemLayoutEdit* column = layout->Column()) {
      // The record names the edit pane's thread, which need not be the one in this dialog. Its
      // ownership passes with the post, as in StepEvent.
      auto* pick = new HemPickRecord{graph_.editPaneThreadId, -1, -1, -1};
      if (!column->PostMessage(kHemMsgNewThreadPoint, 0, reinterpret_cast<wl::LPARAM>(pick))) delete pick;
    }
}
