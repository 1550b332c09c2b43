// The input dialogs of speed warnings and track-work windows: the time
// group, the base with its caption band, the place dialogs (station
// object, span) and the train dialog.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/SpanTable.h"
#include "platform/local_fields.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Spy/SpyBase.h"
#include "Se/o_base.h"
#include "WarningInput/WarningDialogs.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/infotip.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/shade.h"

namespace {

// Several numbers occur more than once, for example 102 as kObjectName, kFromKm and kIndexThird.
// That works because each belongs to a different dialog. A new id has to differ from the others of
// its own dialog, and for the station and span dialogs also from the first group, which their
// common base creates.
enum : int {
  kPassenger = 130, kPassengerSpin = 131, kFreight = 202, kFreightSpin = 201, kMultipleUnit = 114,
  kMultipleUnitSpin = 115, kCommon = 119, kCommonSpin = 120, kOneSpeed = 118, kWindowBox = 208, kModeText = 209,
  kService = 211, kServiceLabel = 212, kTimeGroup = 206, kStartPicker = 207, kEndPicker = 205,
  kUntilCancelled = 204, kUntilTime = 203,
  // station
  kStationName = 101, kObjectName = 102, kObjectKind = 103, kYardLabel = 107, kYard = 108,
  // span
  kSpanBox = 123, kFromKm = 102, kFromKmSpin = 103, kFromPk = 108, kFromPkSpin = 117, kToKm = 104, kToKmSpin = 105,
  kToPk = 106, kToPkSpin = 107, kWholeSpan = 112, kTrack = 110, kTrackSpin = 111, kAutoBlock = 109, kRegular = 121,
  kIrregular = 122,
  // train
  kTrainSpeed = 130, kTrainSpeedSpin = 131, kTrainNumber = 775, kIndexFirst = 777, kIndexSecond = 101,
  kIndexThird = 102,
};
constexpr int kLabelIds[3] = {128, 133, 116};
// The caption of the train speed's refusal: the pack's caption of the
// remote procedures' errors, which other code of the program uses unnamed.
constexpr uint32_t kTextWarnTrainNoSpeedCaption = 12643;
constexpr int kSpeedMax = 999;
constexpr int kKilometreMax = 99999;
constexpr int kPicketMax = 9;
constexpr unsigned kCbnDblClk = 2;
constexpr unsigned kCbnSelEndOk = 9;

// The pickers show the game time's wall-clock fields (the process zone
// has no offset).
SYSTEMTIME PickerTime(time_t t) { return plat::LocalFields(t); }
time_t MomentOf(const SYSTEMTIME& s) { return plat::MomentOfLocalFields(s); }

// The pickers' fixed formats show hours and minutes but no seconds. Clearing them keeps an
// invisible part out of the record: 12:34:56 is stored as 12:34:00.
int32_t PickerSecondsCleared(const wl::TDateTimePicker& picker) {
  SYSTEMTIME s{};
  picker.GetTime(s);
  s.wSecond = 0;
  return static_cast<int32_t>(MomentOf(s));
}

void SetNumber(wl::TEdit* edit, int32_t value) { edit->SetText(std::to_string(value).c_str()); }

// A text of the pack used as a format of `signature`, else the fixed
// format with the same arguments.
const char* FormatOf(uint32_t id, const char* signature, const char* fixed) {
  // A text from the pack is used only if its placeholders match the signature exactly. Handed to
  // snprintf with other placeholders, it would read arguments that were not passed. An empty
  // signature asks for a text without placeholders, as the picker formats need.
  const char* text = ResourceText(id).narrow;
  std::string found;
  return text != nullptr && text[0] != '\0' && FormatSignature(text, found) && found == signature ? text : fixed;
}

// Positions count metres, and a picket is a hundred of them: 12345 is kilometre 12, picket 3. The
// last 45 metres are dropped, so a position shown in the dialog and read back becomes 12300.
int32_t Kilometre(int32_t position) { return position / 1000; }
int32_t Picket(int32_t position) { return (position % 1000) / 100; }

}  // namespace

// The whole text must be a number, with spaces allowed around it. With the range 0 to 999, " 60 "
// gives 60, "1500" gives 999, and "60x" gives 0. Empty or unreadable text gives 0 even where lo is
// greater, so a caller with such a range has to expect a value below it.
int32_t WarnEditNumber(const std::string& text, int32_t lo, int32_t hi) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (*begin == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == begin || end == nullptr || *end != '\0') return 0;
  // On overflow strtoll returns its largest or smallest value, so the sign still tells which bound
  // applies.
  if (errno == ERANGE) return value < 0 ? lo : hi;
  return static_cast<int32_t>(std::clamp<long long>(value, lo, hi));
}

// The two ends may come in either order. For 12300 and 15700, kilometre 12 allows pickets 3 to 9,
// kilometre 15 allows 0 to 7, and those between allow 0 to 9. If both ends lie in one kilometre,
// as 12300 and 12800 do, the range is 3 to 8 whatever k is.
void WarnPicketRange(int32_t k, int32_t endA, int32_t endB, int& lo, int& hi) {
  const int32_t low = std::min(endA, endB), high = std::max(endA, endB);
  lo = 0;
  hi = kPicketMax;
  if (Kilometre(low) == Kilometre(high)) {
    lo = Picket(low);
    hi = Picket(high);
  } else if (k == Kilometre(low)) {
    lo = Picket(low);
  } else if (k == Kilometre(high)) {
    hi = Picket(high);
  }
}

void SplitTrainIndex(const std::string& index, std::string (&parts)[3]) {
  if (index.empty()) {
    parts[0] = "0000";
    parts[1] = "000";
    parts[2] = "0000";
    return;
  }
  // A hyphen anywhere makes it the first separator; otherwise a space is looked for.
  // "1234-567-8901" gives 1234, 567 and 8901.
  const char separator = index.find('-') != std::string::npos ? '-' : ' ';
  const size_t first = index.find(separator);
  // Without a separator first is npos, and the minimum still limits the part to four characters;
  // the other two parts are then left empty.
  parts[0] = index.substr(0, std::min<size_t>(first, 4));
  parts[1].clear();
  parts[2].clear();
  if (first == std::string::npos) return;
  const std::string rest = index.substr(first + 1);
  const size_t second = rest.find_first_of("- ");
  parts[1] = rest.substr(0, std::min<size_t>(second, 3));
  if (second != std::string::npos) parts[2] = rest.substr(second + 1);
}

// ------------------------------------------------------------- TWarnTimeGroup

TWarnTimeGroup::TWarnTimeGroup(wl::TWindow* parent, int groupId, int startId, int endId, int untilCancelledId,
                               int untilTimeId, wl::TModule* module)
    : wl::TGroupBox(parent, groupId, module) {
  // The pickers and radio buttons are created as children of the dialog and not of the group box,
  // so their commands and notifications arrive in the dialog's response table.
  start_ = new wl::TDateTimePicker(parent, startId, module);
  end_ = new wl::TDateTimePicker(parent, endId, module);
  untilCancelled_ = new wl::TRadioButton(parent, untilCancelledId, module);
  untilTime_ = new wl::TRadioButton(parent, untilTimeId, module);
}

// The end picker can be used only while "until time" is chosen. The dialog calls this again after
// it sets the radio buttons itself, as otherwise the picker would keep its earlier state.
void TWarnTimeGroup::Refresh() { end_->EnableWindow(untilTime_->GetCheck() == wl::TCheckBox::BF_CHECKED); }

// -------------------------------------------------------------- CWarnBase_Dlg

DEFINE_RESPONSE_TABLE2(CWarnBase_Dlg, TRpcDialog, TTimerHideWindow,
                       wl::EvCommand(kWarnCancelDialog, &CWarnBase_Dlg::CmCancelDialog),
                       wl::EvCommand(kWarnPreview, &CWarnBase_Dlg::CmPreview))

CWarnBase_Dlg::CWarnBase_Dlg(wl::TWindow* parent, WarningRecord& record, unsigned resId, const char* placementKey,
                             wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module),
      TRegPosSaveWindow(placementKey),
      TTimerHideWindow(kWarnInputLifetime, kWarnCancelDialog),
      record_(record),
      defaultSpeed_(DefaultSpeedText()) {}

CWarnBase_Dlg::~CWarnBase_Dlg() {
  // A dialog object that goes away with its window still open closes it as cancelled. At this
  // point the call reaches the Destroy of this class, since derived parts are already gone.
  if (IsWindow()) Destroy(kWarnCancelDialog);
}

// The speed offered is "60" only when the profile entry is empty. With a value there the fields
// start blank, and the operator has to type a speed.
std::string CWarnBase_Dlg::DefaultSpeedText() {
  char value[260] = {};
  ProfileReadString("пути", "ПередачаГИД_ЕЦДУ", "", value, sizeof value);
  return value[0] == '\0' ? "60" : "";
}

void CWarnBase_Dlg::SetupWindow() {
  // The window is set up first, because the stored placement and the hiding timer work on an
  // existing one.
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  TTimerHideWindow::SetupWindow();
}

void CWarnBase_Dlg::Destroy(int retVal) {
  // The timer and the placement part are dealt with while the window still exists;
  // TRpcDialog::Destroy has to stay last.
  if (IsWindow()) KillTimer(HideTimerId());
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

void CWarnBase_Dlg::EvTimer(unsigned timerId) { TTimerHideWindow::EvTimer(timerId); }

void CWarnBase_Dlg::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  // The colour is painted before the base class paints, so that it lies beneath what the base
  // draws.
  wl::FillPolygon(*this, dc, color_);
  TRpcDialog::Paint(dc, erase, rect);
}

void CWarnBase_Dlg::SetCaptionColor(wl::TColor color) {
  color_ = color;
  if (IsWindow()) Invalidate();
}

void CWarnBase_Dlg::CmCancelDialog() { Destroy(kWarnCancelDialog); }

// The record as it would be entered, in the view; nothing of it is kept.
void CWarnBase_Dlg::CmPreview() {
  // ReadRecord can write only into record_, so the earlier contents are saved in shown and then
  // swapped back. After the swap shown holds the current input and record_ is as before, which
  // lets the operator preview and still cancel. The block is noted first, to tell it later from
  // one made by the view.
  WarningRecord shown = record_;
  const uint32_t block = WarningCommentBlock(record_);
  ReadRecord();
  std::swap(shown, record_);
  WarningDisplayText text{};
  FormatTrackWorkWindow(text, shown, false);
  ShowWarningView(this, shown, text);
  // The view may have given the shown copy a comment block of its own.
  if (const uint32_t own = WarningCommentBlock(shown); own != 0 && own != block) ReleaseWarningComment(own);
}

// ------------------------------------------------------ CWarnToPlace_Base_Dlg

DEFINE_RESPONSE_TABLE1(CWarnToPlace_Base_Dlg, CWarnBase_Dlg,
                       wl::EvCommand(kOneSpeed, &CWarnToPlace_Base_Dlg::CmOneSpeed),
                       wl::EvChildNotify(kCommon, wl::EN_CHANGE, &CWarnToPlace_Base_Dlg::CmCommonSpeedChanged),
                       wl::EvCommand(kUntilTime, &CWarnToPlace_Base_Dlg::CmTimeChoice),
                       wl::EvCommand(kUntilCancelled, &CWarnToPlace_Base_Dlg::CmTimeChoice),
                       wl::EvCommand(kWindowBox, &CWarnToPlace_Base_Dlg::CmWindow),
                       wl::EvMessage(wl::WM_NOTIFY, &CWarnToPlace_Base_Dlg::EvNotify))

CWarnToPlace_Base_Dlg::CWarnToPlace_Base_Dlg(wl::TWindow* parent, WarningRecord& record, unsigned resId,
                                             const char* placementKey, wl::TModule* module)
    : CWarnBase_Dlg(parent, record, resId, placementKey, module) {
  passenger_ = new wl::TEdit(this, kPassenger, 4);
  freight_ = new wl::TEdit(this, kFreight, 4);
  multipleUnit_ = new wl::TEdit(this, kMultipleUnit, 4);
  common_ = new wl::TEdit(this, kCommon, 11);
  passengerSpin_ = new wl::TUpDown(this, kPassengerSpin);
  freightSpin_ = new wl::TUpDown(this, kFreightSpin);
  multipleUnitSpin_ = new wl::TUpDown(this, kMultipleUnitSpin);
  commonSpin_ = new wl::TUpDown(this, kCommonSpin);
  for (int i = 0; i < 3; ++i) labels_[i] = new wl::TStatic(this, kLabelIds[i]);
  oneSpeed_ = new wl::TCheckBox(this, kOneSpeed);
  window_ = new wl::TCheckBox(this, kWindowBox);
  modeText_ = new wl::TStatic(this, kModeText);
  service_ = new wl::TOrgListComboBox(this, kService, 50, false);
  serviceLabel_ = new wl::TStatic(this, kServiceLabel);
  time_ = new TWarnTimeGroup(this, kTimeGroup, kStartPicker, kEndPicker, kUntilCancelled, kUntilTime);
}

bool CWarnToPlace_Base_Dlg::WindowTicked() const { return window_->GetCheck() == wl::TCheckBox::BF_CHECKED; }

void CWarnToPlace_Base_Dlg::SetupWindow() {
  SetCaptionColor(kWarnYellow);
  CWarnBase_Dlg::SetupWindow();
  if (!WarningWithinRights(record_)) {
    wl::MessageBox(wl::kNoHandle, ResourceText(kTextHemNotEditableHere).narrow,
                   ResourceText(kTextHemLinkRepeatCaption).narrow,
                   wl::MB_TOPMOST | wl::MB_TASKMODAL | wl::MB_ICONWARNING);
    // The window is still being set up, so the cancellation is posted and handled afterwards
    // instead of destroying it here. Until then closing_ tells the derived SetupWindow methods to
    // stop, since the controls have not been filled.
    closing_ = true;
    PostMessage(wl::WM_COMMAND, kWarnCancelDialog, 0);
    return;
  }
  const std::pair<wl::TUpDown*, wl::TEdit*> spins[] = {
      {passengerSpin_, passenger_}, {freightSpin_, freight_}, {multipleUnitSpin_, multipleUnit_}, {commonSpin_, common_}};
  for (const auto& [spin, edit] : spins) {
    // The arrows stop at 1, but a typed 0 still reaches ReadRecord; RefusedAsUntickedWindow deals
    // with speeds that amount to a window.
    spin->SetRange(1, kSpeedMax);
    spin->SetBuddy(edit);
  }
  FillSpeeds();
  for (wl::TDateTimePicker* p : {&time_->Start(), &time_->End()}) (void)p;
  time_->Start().SetFormat(FormatOf(kTextWarnStartFormat, "", "HH':'mm dd'.'MM'.'yyyy"));
  time_->End().SetFormat(FormatOf(kTextWarnEndFormat, "", "HH':'mm dd'.'MM'.'yyyy"));
  const int32_t end = record_.TimeEnd;
  // An end of kWarningUntilCancelled or a real time is shown as stored. An end of 0 marks a record
  // without times: it starts now, and the end picker is set 3600 seconds later, ready if the
  // operator switches from "until cancelled" to a fixed time.
  if (end == kWarningUntilCancelled) {
    time_->UntilCancelled().SetCheck(wl::TCheckBox::BF_CHECKED);
    time_->Start().SetTime(PickerTime(record_.TimeStart));
  } else if (end != 0) {
    time_->UntilTime().SetCheck(wl::TCheckBox::BF_CHECKED);
    time_->Start().SetTime(PickerTime(record_.TimeStart));
    time_->End().SetTime(PickerTime(end));
  } else {
    const time_t now = GameClock::Instance().CurrentGameTime();
    time_->UntilCancelled().SetCheck(wl::TCheckBox::BF_CHECKED);
    time_->Start().SetTime(PickerTime(now));
    time_->End().SetTime(PickerTime(now + 3600));
  }
  // The dialog opens in restriction mode whatever the record's speeds are. The service list shows
  // the record's value but stays disabled until CmWindow turns the window mode on.
  window_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
  SetWarnStaticText(modeText_, kModeText, ResourceText(kTextWarnRestrictionMode).narrow);
  service_->SelectByData(record_.Org);
  service_->EnableWindow(false);
  serviceLabel_->EnableWindow(false);
  time_->Refresh();
}

// The fields have three states, tested in this order: a window with zeros and everything locked,
// one common speed, and three separate speeds. Separate speeds are reloaded from record_, so
// values typed but not yet read into it are lost when the mode changes.
void CWarnToPlace_Base_Dlg::FillSpeeds() {
  wl::TEdit* speeds[3] = {passenger_, freight_, multipleUnit_};
  if (WindowTicked()) {
    for (wl::TEdit* e : speeds) e->SetText("0");
    common_->SetText("");
    for (wl::TWindow* w : std::initializer_list<wl::TWindow*>{passenger_, freight_, multipleUnit_, common_,
                                                              commonSpin_, labels_[0], labels_[1], labels_[2],
                                                              oneSpeed_})
      w->EnableWindow(false);
    return;
  }
  for (wl::TStatic* l : labels_) l->EnableWindow(true);
  oneSpeed_->EnableWindow(true);
  if (oneSpeed_->GetCheck() == wl::TCheckBox::BF_CHECKED) {
    for (wl::TEdit* e : speeds) {
      e->SetText(defaultSpeed_.c_str());
      e->EnableWindow(false);
    }
    common_->SetText(defaultSpeed_.c_str());
    common_->EnableWindow(true);
    commonSpin_->EnableWindow(true);
    return;
  }
  const int32_t values[3] = {record_.Vpas, record_.Vgr, record_.Vels};
  for (int i = 0; i < 3; ++i) {
    speeds[i]->EnableWindow(true);
    // A stored speed of 0 or less is replaced by the default text. With 80, 0, 0 and the default
    // "60" the fields show 80, 60 and 60.
    speeds[i]->SetText(values[i] > 0 ? std::to_string(values[i]).c_str() : defaultSpeed_.c_str());
  }
  common_->SetText("");
  common_->EnableWindow(false);
  commonSpin_->EnableWindow(false);
}

void CWarnToPlace_Base_Dlg::CmOneSpeed() { FillSpeeds(); }

void CWarnToPlace_Base_Dlg::CmCommonSpeedChanged() {
  // FillSpeeds also empties the common field when separate speeds are in use, and that raises the
  // same notification. Without this test the empty text would be copied over the three speeds just
  // filled in.
  if (oneSpeed_->GetCheck() != wl::TCheckBox::BF_CHECKED) return;
  std::string text = common_->GetText();
  if (text.size() > 10) text.resize(10);
  for (wl::TEdit* e : {passenger_, freight_, multipleUnit_}) e->SetText(text.c_str());
}

void CWarnToPlace_Base_Dlg::CmTimeChoice() { time_->Refresh(); }

void CWarnToPlace_Base_Dlg::CmWindow() {
  const bool window = WindowTicked();
  SetWarnStaticText(modeText_, kModeText,
                    ResourceText(window ? kTextWarnWindowMode : kTextWarnRestrictionMode).narrow);
  SetCaptionColor(window ? kWarnRed : kWarnYellow);
  SetCaption(ResourceText(window ? kTextWarnWindowCaption : kTextWarnRestrictionCaption).narrow);
  // FillSpeeds reads the tick itself, so it needs no argument; unticking brings back the speeds
  // held in record_.
  FillSpeeds();
  service_->EnableWindow(window);
  serviceLabel_->EnableWindow(window);
  if (window) {
    // A window must have a fixed end, so "until cancelled" is switched off and disabled. Both
    // buttons are set explicitly, because checking a radio button from code does not clear its
    // neighbour.
    time_->UntilTime().SetCheck(wl::TCheckBox::BF_CHECKED);
    time_->UntilCancelled().SetCheck(wl::TCheckBox::BF_UNCHECKED);
    time_->UntilCancelled().EnableWindow(false);
  } else {
    time_->UntilCancelled().EnableWindow(true);
    time_->UntilCancelled().SetCheck(wl::TCheckBox::BF_CHECKED);
    time_->UntilTime().SetCheck(wl::TCheckBox::BF_UNCHECKED);
  }
  // The radio buttons changed above without a click, so the end picker has to be brought in line
  // here.
  time_->Refresh();
  Invalidate();
}

wl::LRESULT CWarnToPlace_Base_Dlg::EvNotify(wl::WPARAM, wl::LPARAM lParam) {
  const auto* note = reinterpret_cast<const wl::NMHDR*>(lParam);
  if (note == nullptr || note->code != wl::DTN_DATETIMECHANGE || note->idFrom != static_cast<uintptr_t>(kStartPicker))
    return 0;
  SYSTEMTIME start{}, end{};
  time_->Start().GetTime(start);
  time_->End().GetTime(end);
  // The end's range first (it would hold an earlier end to its bound).
  SYSTEMTIME last{};
  last.wYear = 2020;
  last.wMonth = 12;
  last.wDay = 31;
  // An end before the new start is moved up to it: with a start of 14:00, an end of 13:00 becomes
  // 14:00.
  if (MomentOf(end) < MomentOf(start)) time_->End().SetTime(start);
  time_->End().SetRange(start, MomentOf(last) > MomentOf(start) ? last : start);
  return 0;
}

// Both the acceptance and the preview come through here. The derived dialogs call this version
// first and then add the fields of their place.
void CWarnToPlace_Base_Dlg::ReadRecord() {
  record_.Type = 1;
  record_.Vpas = WarnEditNumber(passenger_->GetText(), 0, kSpeedMax);
  record_.Vgr = WarnEditNumber(freight_->GetText(), 0, kSpeedMax);
  record_.Vels = WarnEditNumber(multipleUnit_->GetText(), 0, kSpeedMax);
  WarningObjectName(PlaceObject(), record_);
  record_.TimeStart = PickerSecondsCleared(time_->Start());
  // Unless "until time" is chosen the end picker is ignored, even though it may show a time.
  record_.TimeEnd = time_->UntilTime().GetCheck() == wl::TCheckBox::BF_CHECKED ? PickerSecondsCleared(time_->End())
                                                                              : kWarningUntilCancelled;
  // This test looks at the record's speeds, so it must follow their reading above. For a
  // restriction Org keeps its old value; for a window without a selected service it becomes 0.
  if (IsTrackWorkWindow(record_)) {
    const int at = service_->GetSelIndex();
    record_.Org = at >= 0 ? static_cast<int32_t>(service_->GetItemData(at)) : 0;
  }
}

// Speeds that make the record a window are accepted only with the window box ticked. The test uses
// record_, so ReadRecord has to run first. After the message the dialog stays open with the focus
// on the passenger speed.
bool CWarnToPlace_Base_Dlg::RefusedAsUntickedWindow() {
  if (!IsTrackWorkWindow(record_) || WindowTicked()) return false;
  wl::MessageBeep(wl::MB_ICONERROR);
  wl::MessageBox(GetHandle(), ResourceText(kTextWarnAllSpeedsZero).narrow,
                 ResourceText(kTextOrderTemplateErrorCaption).narrow, wl::MB_TOPMOST | wl::MB_ICONERROR);
  passenger_->SetFocus();
  return true;
}

// ---------------------------------------------------------- CWarnToStation_Dlg

DEFINE_RESPONSE_TABLE1(CWarnToStation_Dlg, CWarnToPlace_Base_Dlg,
                       wl::EvCommand(kWarnAccept, &CWarnToStation_Dlg::CmOk))

CWarnToStation_Dlg::CWarnToStation_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t station, uint32_t object,
                                       unsigned resId, wl::TModule* module)
    : CWarnToPlace_Base_Dlg(parent, record, resId, "\\WarningToStationDialog", module),
      station_(station),
      object_(object) {
  stationName_ = new wl::TStatic(this, kStationName, 100);
  objectName_ = new wl::TStatic(this, kObjectName, 20);
  objectKind_ = new wl::TStatic(this, kObjectKind, 20);
  yardLabel_ = new wl::TStatic(this, kYardLabel, 20);
  yard_ = new wl::TComboBox(this, kYard);
  const o_base element(object);
  // Without an object the kind text stays empty, and SetupWindow then shows no name either.
  if (element.Address() == 0) return;
  switch (element.OBJ_NATURE) {
    case 1:
      // This flag is used twice later: SetupWindow shows a yard for such a track, and ReadRecord
      // does not take numbers from its name. A type 1 element gets another kind text below but
      // keeps the flag, so ReadRecord tests the type again.
      stationTrack_ = IsStationTrackElement(object);
      kindText_ = stationTrack_ ? "Путь" : "Участок";
      if (element.OBJTYPE == 1) kindText_ = "Блок-участок";
      break;
    case 2: kindText_ = "Светофор"; break;
    case 4: kindText_ = "Стрелка"; break;
    case 8: kindText_ = "Станция"; break;
    default: break;
  }
}

void CWarnToStation_Dlg::SetupWindow() {
  CWarnToPlace_Base_Dlg::SetupWindow();
  // The base has refused the record and posted the cancellation, so there is nothing to fill in.
  if (closing_) return;
  const o_base element(object_);
  SetWarnStaticText(stationName_, kStationName, StationDisplayName(StationCodeByIndex(station_)).c_str());
  const std::string full = element.Address() != 0 ? element.BaseName() : std::string();
  // The part before the apostrophe is the name and the part after it the yard: "5'2" shows 5 and
  // yard 2. Without an apostrophe substr takes the full name.
  const size_t apostrophe = full.find('\'');
  SetWarnStaticText(objectName_, kObjectName, full.substr(0, apostrophe).c_str());
  SetWarnStaticText(objectKind_, kObjectKind, kindText_.c_str());
  if (stationTrack_) {
    // Trailing characters that are not digits are cut, so "2a" gives yard 2. A name without a
    // yard, or with no digit left in it, gets yard 1.
    std::string yard = apostrophe == std::string::npos ? "1" : full.substr(apostrophe + 1);
    while (!yard.empty() && !std::isdigit(static_cast<unsigned char>(yard.back()))) yard.pop_back();
    if (yard.empty()) yard = "1";
    yard_->ClearList();
    yard_->AddString(yard.c_str());
    yard_->SetSelIndex(0);
    yard_->EnableWindow(false);
  } else {
    yard_->EnableWindow(false);
    yardLabel_->EnableWindow(false);
  }
}

void CWarnToStation_Dlg::ReadRecord() {
  CWarnToPlace_Base_Dlg::ReadRecord();
  const o_base element(object_);
  // A station track stores zeros, apart from a type 1 element, which goes on to the numbers in its
  // name.
  if (stationTrack_ && !(element.OBJ_NATURE == 1 && element.OBJTYPE == 1)) {
    record_.DistanceTo = 0;
    record_.Way = 0;
    return;
  }
  const std::string full = element.Address() != 0 ? element.BaseName() : std::string();
  const size_t apostrophe = full.find('\'');
  // Here DistanceTo receives a number from the name and not a position: "12'3" gives 12 and Way 3.
  // A name such as "A12" gives 0, because WarnEditNumber wants the whole text to be a number,
  // whereas atoi stops at the first character that is no digit.
  record_.DistanceTo = WarnEditNumber(full.substr(0, apostrophe), 0, kKilometreMax);
  record_.Way = apostrophe == std::string::npos ? 0 : std::atoi(full.c_str() + apostrophe + 1);
}

void CWarnToStation_Dlg::CmOk() {
  ReadRecord();
  if (RefusedAsUntickedWindow()) return;
  Destroy(kWarnAccept);
}

// ------------------------------------------------------------ CWarnToSpan_Dlg

DEFINE_RESPONSE_TABLE1(CWarnToSpan_Dlg, CWarnToPlace_Base_Dlg, wl::EvCommand(kWarnAccept, &CWarnToSpan_Dlg::CmOk),
                       wl::EvCommand(kWindowBox, &CWarnToSpan_Dlg::CmWindow),
                       wl::EvCommand(kWholeSpan, &CWarnToSpan_Dlg::CmWholeSpan),
                       wl::EvChildNotify(kFromKm, wl::EN_CHANGE, &CWarnToSpan_Dlg::CmKilometreFrom),
                       wl::EvChildNotify(kToKm, wl::EN_CHANGE, &CWarnToSpan_Dlg::CmKilometreTo),
                       wl::EvChildNotify(kTrack, wl::EN_CHANGE, &CWarnToSpan_Dlg::CmTrackChanged))

CWarnToSpan_Dlg::CWarnToSpan_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t stationA, int32_t stationB,
                                 int32_t, unsigned resId, wl::TModule* module)
    : CWarnToPlace_Base_Dlg(parent, record, resId, "\\WarningToSpanDialog", module),
      stationA_(stationA),
      stationB_(stationB) {
  span_ = new wl::TComboBox(this, kSpanBox);
  fromKm_ = new wl::TEdit(this, kFromKm, 6);
  fromKmSpin_ = new wl::TUpDown(this, kFromKmSpin);
  fromPk_ = new wl::TEdit(this, kFromPk, 3);
  fromPkSpin_ = new wl::TUpDown(this, kFromPkSpin);
  toKm_ = new wl::TEdit(this, kToKm, 6);
  toKmSpin_ = new wl::TUpDown(this, kToKmSpin);
  toPk_ = new wl::TEdit(this, kToPk, 3);
  toPkSpin_ = new wl::TUpDown(this, kToPkSpin);
  wholeSpan_ = new wl::TCheckBox(this, kWholeSpan);
  track_ = new wl::TEdit(this, kTrack, 3);
  trackSpin_ = new wl::TUpDown(this, kTrackSpin);
  autoBlock_ = new wl::TButton(this, kAutoBlock);
  regular_ = new wl::TCheckBox(this, kRegular);
  irregular_ = new wl::TCheckBox(this, kIrregular);
}

void CWarnToSpan_Dlg::SetupWindow() {
  CWarnToPlace_Base_Dlg::SetupWindow();
  if (closing_) return;
  fromKmSpin_->SetBuddy(fromKm_);
  fromPkSpin_->SetBuddy(fromPk_);
  toKmSpin_->SetBuddy(toKm_);
  toPkSpin_->SetBuddy(toPk_);
  trackSpin_->SetBuddy(track_);
  int32_t ends[2] = {0, 0};
  // The ends are used here just for the text of the span, the single choice in its list. Should
  // they not be found, the zeros go into the text.
  SpanZoneEnds(record_, ends);
  std::string line;
  SpanEndsText(line, record_.EsrOne, record_.EsrTwo, ends);
  span_->ClearList();
  span_->AddString(line.c_str());
  span_->SetSelIndex(0);
  RefreshSpanControls();
  SetAutoBlockGroup(false);
  // Filling the edits raises their change notifications. Until this flag is set, the kilometre and
  // track handlers ignore them, and RefreshZoneControls takes the zone from the record; set
  // earlier, it would read fields not yet filled as 0.
  setUp_ = true;
}

// The target is a parameter so that RefreshZoneControls can read the fields into a copy, while
// ReadRecord fills record_ itself.
void CWarnToSpan_Dlg::ReadSpanPart(WarningRecord& into) const {
  const int32_t fromKm = WarnEditNumber(fromKm_->GetText(), 0, kKilometreMax);
  const int32_t fromPk = WarnEditNumber(fromPk_->GetText(), 0, kPicketMax);
  const int32_t toKm = WarnEditNumber(toKm_->GetText(), 0, kKilometreMax);
  const int32_t toPk = WarnEditNumber(toPk_->GetText(), 0, kPicketMax);
  into.DistanceFrom = fromKm * 1000 + fromPk * 100;
  into.DistanceTo = toKm * 1000 + toPk * 100;
  // Equal ends would describe a zone without length, so it is extended to one picket: 12 km 3 pk
  // twice gives 12300 to 12399, which shows as picket 3 again. With the whole span ticked both
  // ends may stay equal, as 0 and 0 are its mark.
  if (wholeSpan_->GetCheck() != wl::TCheckBox::BF_CHECKED && into.DistanceFrom == into.DistanceTo)
    into.DistanceTo = into.DistanceFrom + 99;
  into.Way = WarnEditNumber(track_->GetText(), 0, 99);
}

void CWarnToSpan_Dlg::ReadRecord() {
  CWarnToPlace_Base_Dlg::ReadRecord();
  ReadSpanPart(record_);
}

void CWarnToSpan_Dlg::RefreshSpanControls() {
  // Two zero distances mean the whole span, both here and when the dialog stores its result in
  // CmOk.
  wholeSpan_->SetCheck(record_.DistanceFrom == 0 && record_.DistanceTo == 0 ? wl::TCheckBox::BF_CHECKED
                                                                           : wl::TCheckBox::BF_UNCHECKED);
  RefreshZoneControls();
  // The station numbers are preferred; a number of 0 is replaced by the record's code. With fewer
  // than two records there is no track to choose, and Way is zeroed in record_ as well as in the
  // field. With two the arrows run from 0 to 2.
  const int n = CountSpanRecords(stationA_ != 0 ? stationA_ : record_.EsrOne, stationB_ != 0 ? stationB_ : record_.EsrTwo);
  if (n < 2) {
    record_.Way = 0;
    track_->SetText("0");
    track_->EnableWindow(false);
    trackSpin_->EnableWindow(false);
  } else {
    track_->EnableWindow(true);
    trackSpin_->EnableWindow(true);
    trackSpin_->SetRange(0, n);
    SetNumber(track_, record_.Way);
  }
}

void CWarnToSpan_Dlg::RefreshZoneControls() {
  // The work is done on a copy, so a change of the controls does not alter record_ before the
  // operator accepts. After setup the copy takes what is typed now instead of what was stored.
  WarningRecord copy = record_;
  if (setUp_) ReadSpanPart(copy);
  if (wholeSpan_->GetCheck() == wl::TCheckBox::BF_CHECKED) copy.DistanceFrom = copy.DistanceTo = 0;
  int32_t ends[2] = {0, 0};
  if (SpanZoneEnds(copy, ends) && (ends[0] != 0 || ends[1] != 0)) {
    const int32_t low = std::min(ends[0], ends[1]), high = std::max(ends[0], ends[1]);
    fromKmSpin_->SetRange(Kilometre(low), Kilometre(high));
    toKmSpin_->SetRange(Kilometre(low), Kilometre(high));
    // The adjusted copy is written back to the fields below. After unticking the whole span these
    // hold zeros, which ReadSpanPart reads as 0 to 99, and this call fits that to the span's ends.
    if (wholeSpan_->GetCheck() != wl::TCheckBox::BF_CHECKED) ClampWarningZone(copy, low, high);
  } else {
    fromKmSpin_->SetRange(0, 9999);
    toKmSpin_->SetRange(0, 9999);
  }
  // The pickets get their full range first. Writing the kilometres below raises the change
  // notification, and KilometreChanged then narrows the range for the first and last kilometre.
  fromPkSpin_->SetRange(0, kPicketMax);
  toPkSpin_->SetRange(0, kPicketMax);
  wl::TEdit* zone[4] = {fromKm_, fromPk_, toKm_, toPk_};
  // The fields are zeroed and locked, and the return keeps the code below from enabling them
  // again.
  if (wholeSpan_->GetCheck() == wl::TCheckBox::BF_CHECKED) {
    for (wl::TEdit* e : zone) {
      e->SetText("0");
      e->EnableWindow(false);
    }
    return;
  }
  for (wl::TEdit* e : zone) e->EnableWindow(true);
  SetNumber(fromKm_, Kilometre(copy.DistanceFrom));
  SetNumber(fromPk_, Picket(copy.DistanceFrom));
  SetNumber(toKm_, Kilometre(copy.DistanceTo));
  SetNumber(toPk_, Picket(copy.DistanceTo));
}

void CWarnToSpan_Dlg::KilometreChanged(wl::TEdit* kilometre, wl::TUpDown* picketSpin, wl::TEdit* picket) {
  // Changes during setup are ignored, and without both stations there are no span ends to compare
  // with.
  if (!setUp_ || record_.EsrOne == 0 || record_.EsrTwo == 0) return;
  int32_t ends[2] = {0, 0};
  if (!SpanZoneEnds(record_, ends) || (ends[0] == 0 && ends[1] == 0)) {
    picketSpin->SetRange(0, kPicketMax);
    return;
  }
  int lo = 0, hi = kPicketMax;
  WarnPicketRange(WarnEditNumber(kilometre->GetText(), 0, kKilometreMax), ends[0], ends[1], lo, hi);
  picketSpin->SetRange(lo, hi);
  // A picket under the new minimum is raised at once. With ends at 12300 and 15700, changing to
  // kilometre 12 turns picket 1 into 3.
  if (WarnEditNumber(picket->GetText(), 0, kPicketMax) < lo) SetNumber(picket, lo);
}

void CWarnToSpan_Dlg::CmKilometreFrom() { KilometreChanged(fromKm_, fromPkSpin_, fromPk_); }
void CWarnToSpan_Dlg::CmKilometreTo() { KilometreChanged(toKm_, toPkSpin_, toPk_); }

void CWarnToSpan_Dlg::CmWholeSpan() { RefreshZoneControls(); }

void CWarnToSpan_Dlg::CmWindow() {
  // The base handler goes first because it switches speeds, times and service to the new mode; the
  // span's own controls follow. Passing true merely permits the auto-block group, which is still
  // disabled when the box was unticked.
  CWarnToPlace_Base_Dlg::CmWindow();
  RefreshZoneControls();
  SetAutoBlockGroup(true);
}

void CWarnToSpan_Dlg::CmTrackChanged() {
  if (!setUp_) return;
  const int32_t track = WarnEditNumber(track_->GetText(), 0, 99);
  // The button offers work on the opposite track, which exists as a pair only for 1 and 2: track 1
  // puts 2 into the caption, and track 2 puts 1.
  if (track != 1 && track != 2) {
    autoBlock_->EnableWindow(false);
    return;
  }
  char caption[128];
  std::snprintf(caption, sizeof caption, FormatOf(kTextHemAutoBlockOtherTrack, "d", "Работа по пути %d"),
                track == 1 ? 2 : 1);
  autoBlock_->SetCaption(caption);
  SetAutoBlockGroup(true);
}

// The argument is a permission and not an order. Both boxes are cleared first, so a choice made
// for an earlier track or mode does not survive, and "regular" is preselected when the group comes
// on.
void CWarnToSpan_Dlg::SetAutoBlockGroup(bool enable) {
  regular_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
  irregular_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
  const int32_t track = WarnEditNumber(track_->GetText(), 0, 99);
  // The track arrows are enabled only from two records upwards, so together with the upper limit
  // of 2 the group is available just for a span with exactly two. It also needs window mode and a
  // track other than 0.
  const bool on = enable && WindowTicked() && trackSpin_->IsWindowEnabled() &&
                  CountSpanRecords(stationA_ != 0 ? stationA_ : record_.EsrOne,
                                   stationB_ != 0 ? stationB_ : record_.EsrTwo) <= 2 &&
                  track != 0;
  for (wl::TWindow* w : std::initializer_list<wl::TWindow*>{autoBlock_, regular_, irregular_}) w->EnableWindow(on);
  if (on) regular_->SetCheck(wl::TCheckBox::BF_CHECKED);
}

// The checks run in a fixed order: the window tick, the zone, then the general validity. Each one
// works on record_, which ReadRecord has just filled, and a failure leaves the dialog open for
// correction.
void CWarnToSpan_Dlg::CmOk() {
  ReadRecord();
  if (RefusedAsUntickedWindow()) return;
  int32_t ends[2] = {0, 0};
  SpanZoneEnds(record_, ends);
  const int32_t low = std::min(ends[0], ends[1]), high = std::max(ends[0], ends[1]);
  const bool whole = wholeSpan_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  // This must come before the validity check, which then sees the whole span as 0 and 0. The zone
  // check is skipped, since the pair is a mark and not a position.
  if (whole) record_.DistanceFrom = record_.DistanceTo = 0;
  if (!whole && WarningZoneOutside(record_, low, high)) {
    char text[512];
    // The message names the span's real limits in kilometres and pickets, so 12300 appears as 12
    // km 3 pk. The signature asks for four integers, matching the arguments.
    std::snprintf(text, sizeof text,
                  FormatOf(kTextWarnZoneOutsideSpan, "d d d d", "Зона вне перегона: %d км %d пк - %d км %d пк"),
                  Kilometre(low), Picket(low), Kilometre(high), Picket(high));
    wl::MessageBeep(wl::MB_ICONERROR);
    wl::MessageBox(GetHandle(), text, ResourceText(kTextOrderTemplateErrorCaption).narrow,
                   wl::MB_TOPMOST | wl::MB_ICONERROR);
    fromKm_->SetFocus();
    return;
  }
  char text[512];
  // Code 0 is the one result that closes the dialog as accepted; with the others it stays open and
  // keeps the input.
  switch (WarningValidityCode(record_)) {
    case 0: Destroy(kWarnAccept); return;
    case 1:
      std::snprintf(text, sizeof text,
                    "Предупр-е с некорректным указанием зоны д-я ESR1=%d ESR2=%d участок[%d - %d]\nРеально участок[%d - %d]",
                    static_cast<int>(record_.EsrOne), static_cast<int>(record_.EsrTwo),
                    static_cast<int>(record_.DistanceFrom), static_cast<int>(record_.DistanceTo),
                    static_cast<int>(low), static_cast<int>(high));
      wl::MessageBox(GetHandle(), text, ResourceText(kTextSwitchRefusedCaption).narrow, wl::MB_TOPMOST | wl::MB_ICONERROR);
      return;
    case 3:
      wl::MessageBox(GetHandle(), "Недопустимое знаяение времени", ResourceText(kTextOrderTemplateErrorCaption).narrow,
                     wl::MB_TOPMOST | wl::MB_ICONERROR);
      return;
    case 5:
      wl::MessageBox(GetHandle(), ResourceText(kTextWarnClosesTrackEnd).narrow,
                     ResourceText(kTextSwitchRefusedCaption).narrow, wl::MB_TOPMOST | wl::MB_ICONERROR);
      return;
    default: return;
  }
}

// ----------------------------------------------------------- CWarnToTrain_Dlg

DEFINE_RESPONSE_TABLE1(CWarnToTrain_Dlg, CWarnBase_Dlg, wl::EvCommand(kWarnAccept, &CWarnToTrain_Dlg::CmOk))

CWarnToTrain_Dlg::CWarnToTrain_Dlg(wl::TWindow* parent, WarningRecord& record, int32_t trainNumber,
                                   const std::string& trainIndex, unsigned resId, wl::TModule* module)
    : CWarnBase_Dlg(parent, record, resId, "\\WarningToTrainDialog", module), number_(trainNumber), index_(trainIndex) {
  speed_ = new wl::TEdit(this, kTrainSpeed, 4);
  speedSpin_ = new wl::TUpDown(this, kTrainSpeedSpin);
  numberEdit_ = new wl::TEdit(this, kTrainNumber, 6);
  indexParts_[0] = new wl::TEdit(this, kIndexFirst, 5);
  indexParts_[1] = new wl::TEdit(this, kIndexSecond, 4);
  indexParts_[2] = new wl::TEdit(this, kIndexThird, 5);
}

void CWarnToTrain_Dlg::SetupWindow() {
  SetCaptionColor(kWarnYellow);
  CWarnBase_Dlg::SetupWindow();
  SetCaption(ResourceText(kTextWarnRestrictionCaption).narrow);
  speedSpin_->SetRange(1, kSpeedMax);
  speedSpin_->SetBuddy(speed_);
  const int32_t speed = record_.Vpas;
  // A record without a positive speed shows the default text, which may be blank depending on the
  // profile.
  speed_->SetText(speed > 0 ? std::to_string(speed).c_str() : defaultSpeed_.c_str());
  SetNumber(numberEdit_, number_);
  std::string parts[3];
  // The number and the index are only displayed: ReadRecord does not read them back, and the train
  // stays the one set by EnterTrainWarning.
  SplitTrainIndex(index_, parts);
  for (int i = 0; i < 3; ++i) indexParts_[i]->SetText(parts[i].c_str());
  speed_->SetFocus();
}

void CWarnToTrain_Dlg::ReadRecord() {
  record_.Type = 1;
  // Unreadable text counts as 0 and an excessive number as 999; a zero is then caught in CmOk.
  SetTrainWarningSpeeds(record_, WarnEditNumber(speed_->GetText(), 0, kSpeedMax));
}

void CWarnToTrain_Dlg::CmOk() {
  ReadRecord();
  if (record_.Vpas != 0) {
    Destroy(kWarnAccept);
    return;
  }
  wl::MessageBeep(wl::MB_ICONERROR);
  // Retry leaves the dialog open so that a speed can be typed. Another answer closes it as
  // cancelled, and EnterTrainWarning then sends nothing to the road.
  if (wl::MessageBox(wl::kNoHandle, ResourceText(kTextWarnTrainNoSpeed).narrow,
                     ResourceText(kTextWarnTrainNoSpeedCaption).narrow,
                     wl::MB_TOPMOST | wl::MB_ICONERROR | wl::MB_RETRYCANCEL) != wl::IDRETRY)
    Destroy(kWarnCancelDialog);
}
