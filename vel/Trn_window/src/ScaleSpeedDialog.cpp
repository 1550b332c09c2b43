/*
 * A modeless dialog that sets the train speed factor with a slider in steps of a tenth. The factor
 * lives in the shared SpeedScaleRecord: SetupWindow reads it to place the slider, and from then on
 * TakeValue carries the slider's position to the caption and back into the record. Changes
 * therefore take effect at once, and closing the dialog doesn't undo them.
 */
#include "Trn_window/ScaleSpeed.h"

#include <cstdio>

#include "Simulate/SpeedScale.h"
#include "Trn_window/TrnWindows.h"
#include "vel/CommandIds.h"
#include "wl/listview.h"

namespace {

constexpr int kSlider = 101;
constexpr int kValue = 103;
constexpr unsigned kResetButton = 104;
constexpr unsigned kCloseCommand = 901;
// Tenths of the factor: 0.0 to 5.0.
constexpr int kLastPosition = 50;
// Position 10 stands for the factor 1.0.
constexpr int kNominalPosition = 10;

}  // namespace

DEFINE_RESPONSE_TABLE2(CScaleSpeedDlg, TRpcDialog, TRegPosSaveWindow,
                       wl::EvCommand(kResetButton, &CScaleSpeedDlg::CmReset),
                       wl::EvCommand(kCloseCommand, &CScaleSpeedDlg::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &CScaleSpeedDlg::CmClose))

CScaleSpeedDlg::CScaleSpeedDlg(wl::TWindow* parent)
    : TRpcDialog(parent, wl::TResId(kScaleSpeedDialog)), TRegPosSaveWindow("\\ScaleSpeedDialog") {}

void CScaleSpeedDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  if (auto* slider = dynamic_cast<wl::TTrackBar*>(GetDlgItem(kSlider))) {
    slider->SetRange(0, kLastPosition);
    // Truncated, as the factor is kept in tenths.
    const float factor = SpeedScaleRecord().trainSpeedFactor.load();
    // The small addend keeps a factor just below a step from losing a tenth: 1.299995 gives 13,
    // while 1.25 still gives 12.
    int position = static_cast<int>(factor * 10.0f + 1e-4f);
    if (position < 0) position = 0;
    if (position > kLastPosition) position = kLastPosition;
    slider->SetPosition(position);
  }
  // Shows the value at the start and also stores it, so a factor of 1.25 is 1.2 once the dialog is
  // open.
  TakeValue();
}

void CScaleSpeedDlg::Destroy(int retVal) {
  // Read before the base classes destroy the window; without one, no deletion is posted.
  const bool hadWindow = IsWindow();
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || deletePosted_) return;
  // Modeless: it deletes itself once the call that closed it has returned,
  // out of its parent's children, so that the parent does not delete it too.
  deletePosted_ = true;
  SetParent(nullptr);
  wl::PostCall([this] { delete this; });
}

wl::LRESULT CScaleSpeedDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Every notification of the slider takes its value.
  if (id == static_cast<unsigned>(kSlider)) {
    TakeValue();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void CScaleSpeedDlg::TakeValue() {
  auto* slider = dynamic_cast<wl::TTrackBar*>(GetDlgItem(kSlider));
  // Without the slider the record keeps its factor.
  if (!slider) return;
  const int position = slider->GetPosition();
  const float factor = static_cast<float>(position * 0.1);
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", position * 0.1);
  if (wl::TWindow* value = GetDlgItem(kValue)) value->SetCaption(text);
  SpeedScaleRecord().trainSpeedFactor.store(factor);
}

void CScaleSpeedDlg::CmReset() {
  if (auto* slider = dynamic_cast<wl::TTrackBar*>(GetDlgItem(kSlider))) slider->SetPosition(kNominalPosition);
  // Called directly, so the reset doesn't rely on the slider sending a notification.
  TakeValue();
}

void CScaleSpeedDlg::CmClose() { Destroy(wl::IDCANCEL); }

void RunScaleSpeedDlg(wl::TWindow* parent) {
  auto* dialog = new CScaleSpeedDlg(parent);
  // Only a dialog that was never created is deleted here; otherwise Destroy posts the deletion.
  if (!dialog->Create()) delete dialog;
}
