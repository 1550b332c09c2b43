#pragma once
// The train dialog of one train (a unit with a train number): its number
// and train index, its place and speed refreshed every second, and the
// train's operations: renumber, disband into a shunting unit, the
// coupling dialog, the movement operations, the repair permission and the
// check-up confirmation. Modeless, deletes itself when closed. GUI thread
// only.
#include <cstdint>

#include "Operator/UnitDialogBase.h"

class TTrnManOpDlg;

class TTrnTrainDlg : public TBase_PE_Dlg {
 public:
  // Controls of template 44.
  static constexpr int kMove = 101;
  static constexpr int kApplyNumber = 102;
  static constexpr int kPlace = 103;
  static constexpr int kNumber = 104;
  static constexpr int kIndex1 = 105;
  static constexpr int kIndex2 = 106;
  static constexpr int kIndex3 = 107;
  static constexpr int kStop = 108;
  static constexpr int kMoveOnSignal = 109;
  static constexpr int kDisband = 110;
  static constexpr int kCoupling = 111;
  static constexpr int kShunt = 112;
  static constexpr int kRepair = 113;
  static constexpr int kSpeed = 114;
  static constexpr int kCheckUp = 115;
  static constexpr unsigned kRefreshPeriodMs = 1000;
  // The most characters of the number edit that are read.
  static constexpr size_t kNumberChars = 20;

  TTrnTrainDlg(wl::TWindow* parent, int32_t unitNumber);

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  TTrnManOpDlg* CouplingDialog() const;

  DECLARE_RESPONSE_TABLE(TTrnTrainDlg)
 public:
  void CmApplyNumber();
  void CmDisband();
  void CmCoupling();
  void CmStop() { Operate(3, 1, -1); }
  void CmMove() { Operate(0, 2, -1); }
  void CmShunt() { Operate(5, 2, -1); }
  void CmMoveOnSignal() { Operate(4, 5, 5); }
  void CmRepair();
  void CmCheckUp();
  void CmConsistSheet() { ShowConsistSheet(); }

 protected:
  void UpdateFromSnapshot(const UnitSnapshot& snapshot) override;
  void ShowSnapshot(const UnitSnapshot& snapshot) override;
  void OnRefreshTimer() override;

 private:
  // Procedure 2 with `operation`; procedure 41 with `after` (and `before`
  // first, when not -1) for a faulty unit; then the fresh snapshot.
  void Operate(int32_t operation, int32_t after, int32_t before);
  void TellFault(int32_t code);
  void RepairState();
  void ShowNumberAndIndex(const UnitSnapshot& s);
};

// The train dialog for the unit of that number, created.
TTrnTrainDlg* OpenTrainDialog(wl::TWindow* parent, int32_t unitNumber);

// Opens the train dialog (kinds 0, 8, 10) or the shunting dialog of the unit
// at database address `address`; the dialog, none when the unit cannot be
// read.
wl::TWindow* OpenUnitDialogAt(wl::TWindow* parent, uint32_t address);
