#include "Trn_window/StationDialogs.h"

#include <vector>

#include "Net/ControlRights.h"
#include "Net/StationRights.h"
#include "Se/StationIdentity.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

constexpr int kEventGroupBox = 101;
constexpr int kEventText = 102;
constexpr int kShowStationButton = 103;
constexpr int kEventCloseButton = 104;
constexpr int kConfirmText = 101;

// The layout rules of the message's controls: the text and its frame
// stretch with the dialog, the buttons keep to its bottom.
constexpr unsigned kStretch = wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                              wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows;
constexpr unsigned kKeepToBottom = wl::CCtrlResize::kBottomFollows;

std::string PackText(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

}  // namespace

int32_t PreferredStationNumber(int32_t stationCode) {
  if (stationCode <= 0) return 0;
  if (stationCode < 256) return stationCode <= StationCount() ? stationCode : 0;
  const std::vector<uint8_t>& numbers = StationNumbersOfCode(stationCode);
  for (const uint8_t n : numbers)
    if (HasControlRights(n)) return n;
  return numbers.empty() ? 0 : numbers.front();
}

DEFINE_RESPONSE_TABLE1(CApprEventDlg, TRpcDialog,
                       wl::EvCommand(kShowStationButton, &CApprEventDlg::CmShowStation),
                       wl::EvCommand(kEventCloseButton, &CApprEventDlg::CmClose))

CApprEventDlg::CApprEventDlg(wl::TWindow* parent, int32_t stationCode, const char* text, unsigned resId)
    : TRpcDialog(parent, wl::TResId(resId)),
      HeirVelStation(PreferredStationNumber(stationCode)),
      text_(text ? text : ""),
      stationCode_(stationCode) {}

void CApprEventDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  resize_.SetWindow(this);
  resize_.AddControl(kEventText, kStretch);
  resize_.AddControl(kEventGroupBox, kStretch);
  resize_.AddControl(kShowStationButton, kKeepToBottom);
  resize_.AddControl(kEventCloseButton, kKeepToBottom);
  resize_.Remember();
  SetCaption(PackText(kTextStationEventCaption).c_str());
  if (wl::TWindow* group = GetDlgItem(kEventGroupBox)) group->SetCaption("");
  if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kEventText))) {
    edit->SetText(text_.c_str());
    edit->SetReadOnly(true);
  }
  if (wl::TWindow* button = GetDlgItem(kShowStationButton)) button->SetCaption(PackText(kTextShowStationButton).c_str());
  resize_.Resize(false);
}

void CApprEventDlg::Destroy(int retVal) {
  const bool hadWindow = IsWindow();
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || deletePosted_) return;
  // The message deletes itself once the call that closed it has returned;
  // out of its parent's children, so that a parent going first does not
  // delete it a second time.
  deletePosted_ = true;
  SetParent(nullptr);
  wl::PostCall([this] { delete this; });
}

void CApprEventDlg::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

void CApprEventDlg::RightsChanged() {
  if (StationNumber() == 0 || !IsWindow()) return;
  if (!HasControlRights() || IsStationViewOnly(stationCode_)) PostMessage(wl::WM_CLOSE);
}

void CApprEventDlg::CmShowStation() {
  const int32_t number = PreferredStationNumber(stationCode_);
  if (number == 0) return;
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame || !frame->IsWindow()) return;
  frame->PostMessage(wl::WM_COMMAND, kCmStationWindowFirst + static_cast<unsigned>(number - 1));
  PostMessage(wl::WM_CLOSE);
}

void CApprEventDlg::CmClose() { PostMessage(wl::WM_CLOSE); }

DEFINE_RESPONSE_TABLE1(CConfirmDlg, TRpcDialog, wl::EvMessage(wl::WM_CLOSE, &CConfirmDlg::EvCloseMsg))

CConfirmDlg::CConfirmDlg(wl::TWindow* parent, const char* text, const char* caption, int32_t withCancel)
    : TRpcDialog(parent, wl::TResId(kConfirmDialog)),
      text_(text ? text : ""),
      caption_(caption ? caption : ""),
      withCancel_(withCancel) {}

void CConfirmDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The template's caption is taken when the window is made: this one
  // replaces it.
  SetCaption(caption_.c_str());
  if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kConfirmText))) edit->SetText(text_.c_str());
  if (withCancel_ == 0)
    if (wl::TWindow* cancel = GetDlgItem(wl::IDCANCEL)) cancel->Show(wl::SW_HIDE);
}

// Closed from its frame the question is answered with Cancel, with or
// without a Cancel button.
wl::LRESULT CConfirmDlg::EvCloseMsg(wl::WPARAM, wl::LPARAM) {
  Destroy(wl::IDCANCEL);
  return 0;
}
