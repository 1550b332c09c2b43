// The question of the moment at which a warning or window ends.
#include <ctime>
#include <string>

#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningList.h"
#include "platform/local_fields.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/shade.h"

namespace {

// Asks the user for an end moment and hands it back as a time value, with 0 for no answer.
// AskCancelTime lends the dialog a local variable; accepting writes the chosen moment through that
// pointer, and cancelling writes 0. The exit code then decides whether the variable counts. The
// mode picks the texts, the frame colour and which of two accept buttons stays visible.
enum : int { kPicker = 101, kExplanation = 102, kAcceptWindow = 901, kCancel = 902, kAcceptWarning = 906 };
constexpr unsigned kExplanationLimit = 30;
constexpr const char* kPickerFormat = "HH':'mm' 'dd'.'MM'.'yyyy";

// Gives the caption's id. SetupWindow takes the explanation from the id right after it, so each
// pair must stay adjacent.
uint32_t ModeText(int mode) { return mode == kCancelTimeWindow ? kTextCancelTimeWindow : kTextCancelTimeWarning; }

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

}  // namespace

// Both accept buttons share one handler, since just one of them is shown in either mode.
DEFINE_RESPONSE_TABLE1(TCancelWarningTime, TRpcDialog, wl::EvCommand(kCancel, &TCancelWarningTime::CmCancel),
                       wl::EvCommand(kAcceptWindow, &TCancelWarningTime::AcceptCancelTime),
                       wl::EvCommand(kAcceptWarning, &TCancelWarningTime::AcceptCancelTime))

TCancelWarningTime::TCancelWarningTime(wl::TWindow* parent, int32_t* time, int32_t earliest, int mode,
                                       wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kCancelWarningTimeTemplate), module),
      time_(time),
      initial_(time != nullptr ? *time : 0),
      earliest_(earliest),
      mode_(mode == kCancelTimeWindow ? kCancelTimeWindow : kCancelTimeWarning) {
  picker_ = new wl::TDateTimePicker(this, kPicker);
  text_ = new wl::TStatic(this, kExplanation, kExplanationLimit);
  accept_ = new wl::TButton(this, kAcceptWindow);
  acceptAlso_ = new wl::TButton(this, kAcceptWarning);
}

wl::TColor TCancelWarningTime::CaptionColor() const { return mode_ == kCancelTimeWindow ? kWarnRed : kWarnYellow; }

void TCancelWarningTime::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(Text(ModeText(mode_)).c_str());
  SetWarnStaticText(text_, kExplanation, Text(ModeText(mode_) + 1).c_str());
  if (picker_->IsWindow()) {
    picker_->SetFormat(kPickerFormat);
    // The range first, so that the initial time is held inside it. Only
    // its latest end binds the picker: a moment before the earliest is
    // refused on accepting, with the box that names the earliest, rather
    // than moved to it unseen.
    const int64_t latest = int64_t{initial_} + kCancelTimeLatest;
    picker_->SetRange(SYSTEMTIME{}, plat::LocalFields(static_cast<time_t>(latest)));
    picker_->SetTime(plat::LocalFields(initial_));
  }
  // Each mode hides the other mode's accept button.
  wl::TButton* unused = mode_ == kCancelTimeWindow ? acceptAlso_ : accept_;
  if (unused->IsWindow()) unused->Show(wl::SW_HIDE);
}

void TCancelWarningTime::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::FillPolygon(*this, dc, CaptionColor());
  TRpcDialog::Paint(dc, erase, rect);
}

void TCancelWarningTime::AcceptCancelTime() {
  SYSTEMTIME chosen{};
  picker_->GetTime(chosen);
  const time_t moment = plat::MomentOfLocalFields(chosen);
  // The earliest moment itself is accepted: with an earliest of 09:00:00, 08:59:59 is refused and
  // 09:00:00 passes. A refusal leaves the dialog open and *time_ unchanged.
  if (moment < earliest_) {
    char text[128] = {};
    const time_t earliest = earliest_;
    struct tm local {};
    const std::string format = Text(kTextCancelTimeEarliest);
    if (localtime_r(&earliest, &local) != nullptr && !format.empty())
      std::strftime(text, sizeof text, format.c_str(), &local);
    wl::MessageBox(GetHandle(), text, Text(kTextCancelTimeEarliestCaption).c_str(), wl::MB_ICONSTOP | wl::MB_TOPMOST);
    return;
  }
  if (time_ != nullptr) *time_ = static_cast<int32_t>(moment);
  // Closes with the same code for either button, because AskCancelTime tests for this one value.
  Destroy(kAcceptWindow);
}

// Lets the holder of the pointer see the dialog through it; CmCancel nulls it before the window is
// destroyed.
void TCancelWarningTime::SetOwnerPointer(TCancelWarningTime** pointer) {
  owner_ = pointer;
  if (owner_ != nullptr) *owner_ = this;
}

void TCancelWarningTime::CmCancel() {
  if (time_ != nullptr) *time_ = 0;
  if (owner_ != nullptr) *owner_ = nullptr;
  owner_ = nullptr;
  Destroy(kCancel);
}

int32_t AskCancelTime(wl::TWindow* parent, int32_t initial, int32_t earliest, int mode) {
  int32_t time = initial;
  wl::MessageBeep(wl::MB_ICONQUESTION);
  TCancelWarningTime dialog(parent, &time, earliest, mode);
  // On any other exit the local may still hold the initial moment, so 0 is returned in its place.
  return dialog.Execute() == kAcceptWindow ? time : 0;
}
