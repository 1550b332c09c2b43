// The mouse confirmation of a switch command: a small dialog next to the
// click that chooses the plus (button 1, 363) or the minus command
// (button 9, 472); the caller executes what was chosen.
#include "Tu/TuSwitchConfirm.h"

#include "Tu/TuSystem.h"
#include "Tu/TuWindowServices.h"
#include "Tu/TuWindows.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"

DEFINE_RESPONSE_TABLE1(CMouseTuSwitchPodtv, TRpcDialog, wl::EvCommand(kPlusButton, &CMouseTuSwitchPodtv::CmPlus),
                       wl::EvCommand(kMinusButton, &CMouseTuSwitchPodtv::CmMinus))

CMouseTuSwitchPodtv::CMouseTuSwitchPodtv(wl::TWindow* parent, const char* caption, wl::TPoint cursor, int commands,
                                         int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module), caption_(caption ? caption : ""), cursor_(cursor), commands_(commands) {}

void CMouseTuSwitchPodtv::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(caption_.c_str());
  if (TheTuSystem().OptionOn(kTuOptSwitchByMouseTips)) {
    if (wl::TWindow* minus = GetDlgItem(kMinusButton)) minus->SetToolTip(ResourceText(kTextTuSwitchMinusTip).narrow);
    if (wl::TWindow* plus = GetDlgItem(kPlusButton)) plus->SetToolTip(ResourceText(kTextTuSwitchPlusTip).narrow);
  }
  if (commands_ == 1)
    if (wl::TWindow* minus = GetDlgItem(kMinusButton)) minus->EnableWindow(false);
  if (commands_ == 2)
    if (wl::TWindow* plus = GetDlgItem(kPlusButton)) plus->EnableWindow(false);
  const wl::TRect r = GetWindowRect();
  // The placement keeps the dialog inside the cursor monitor's work area;
  // the dialog base's keep-on-screen would move its corner onto the cursor
  // and cover the click, so it is not asked for.
  MoveWindow(wl::TRect(PlaceWindowNearPoint(r.Width(), r.Height(), cursor_), r.Size()));
}

// The close box and Escape end with IDCANCEL, which chooses nothing.
void CMouseTuSwitchPodtv::CmPlus() { Destroy(kAnswerPlus); }
void CMouseTuSwitchPodtv::CmMinus() { Destroy(kAnswerMinus); }

int RunMouseSwitchConfirm(wl::TWindow* parent, wl::TPoint point, const char* text, int commands) {
  return CMouseTuSwitchPodtv(parent, text, point, commands).Execute();
}
