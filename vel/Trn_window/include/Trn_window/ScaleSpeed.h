#pragma once
// The speed scale dialog (template 129, modeless, placement
// "\ScaleSpeedDialog"): slider 101 from 0 to 50 sets the movement model's
// train-speed scale factor in steps of 0.1 (Simulate/SpeedScale.h), static
// 103 shows it ("%.1f"), button 104 resets it to 1.0, command 901 closes
// the dialog. Made with new and created; once its window is gone it
// deletes itself.
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

class CScaleSpeedDlg : public TRpcDialog, public TRegPosSaveWindow {
 public:
  explicit CScaleSpeedDlg(wl::TWindow* parent);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  DECLARE_RESPONSE_TABLE(CScaleSpeedDlg)
 public:
  void CmReset();
  void CmClose();

 private:
  // The slider's position as the factor, shown and stored.
  void TakeValue();

  bool deletePosted_ = false;
};
