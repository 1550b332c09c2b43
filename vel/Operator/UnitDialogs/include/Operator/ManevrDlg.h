#pragma once
// The shunting dialog of one shunting unit (a unit without a train
// number): start it in either direction, stop it, open its coupling
// dialog and its shunting movement dialog, identify it as a train and
// confirm its check-up; its place and speed, refreshed every second.
// Modeless, deletes itself when closed. GUI thread only.
#include <cstdint>

#include "Operator/UnitDialogBase.h"

class TTrnManOpDlg;

class TTrnManevrDlg : public TBase_PE_Dlg {
 public:
  // Controls of template 45.
  static constexpr int kDirection2 = 101;
  static constexpr int kPlace = 103;
  static constexpr int kMovement = 104;
  static constexpr int kStop = 108;
  static constexpr int kIdentify = 110;
  static constexpr int kCoupling = 111;
  static constexpr int kFault = 113;
  static constexpr int kSpeed = 114;
  static constexpr int kCheckUp = 115;
  static constexpr int kDirection1 = 130;
  static constexpr unsigned kRefreshPeriodMs = 1000;
  // The coupling dialog is gone; another unit for this dialog (wParam).
  static constexpr uint32_t kMsgCouplingClosed = 1319;
  static constexpr uint32_t kMsgSetUnit = 1321;

  TTrnManevrDlg(wl::TWindow* parent, int32_t unitNumber);

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  TTrnManOpDlg* CouplingDialog() const;

  DECLARE_RESPONSE_TABLE(TTrnManevrDlg)
 public:
  void CmDirection1() { Start(kDirection1, 1); }
  void CmDirection2() { Start(kDirection2, 2); }
  void CmStop();
  void CmIdentify();
  void CmCoupling();
  void CmMovement();
  void CmCheckUp();
  void CmNothing() {}
  void CmConsistSheet() { ShowConsistSheet(); }

 protected:
  void UpdateFromSnapshot(const UnitSnapshot& snapshot) override;
  void ShowSnapshot(const UnitSnapshot& snapshot) override;
  void OnRefreshTimer() override;

 private:
  void Start(int control, int32_t kind);
  bool Enabled(int control) const;
  // Procedure 41 with the unit's fault and `code`, when it has one.
  void TellFault(int32_t code);
};

// The shunting dialog for the unit at database address `address`, created.
TTrnManevrDlg* OpenShuntingDialog(wl::TWindow* parent, int32_t unitNumber);
