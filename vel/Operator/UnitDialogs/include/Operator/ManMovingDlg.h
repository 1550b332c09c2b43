#pragma once
// The shunting movement dialog: a shunting unit takes cars from one way of
// its yard or leaves cars of its own there, as many as the way and the unit
// allow. Run modally by the shunting dialog, which starts the unit after
// OK. One dialog per unit at a time. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

struct UnitSnapshot;
namespace wl { class TComboBox; class TCheckBox; class TStatic; class TEdit; class TUpDown; }


// The most cars that may be moved: taken from the way, the cars on it;
// left on it, the free places (never below 0) but no more than the unit's
// cars.
int32_t ManeuverMaximum(bool takeFromWay, int32_t capacity, int32_t carsOnWay, int32_t unitCars);

class TTrnManMovingDlg : public TRpcDialog {
 public:
  // Controls of template 89.
  static constexpr int kFreeEnd = 101;
  static constexpr int kTakeFromWay = 102;
  static constexpr int kWays = 103;
  static constexpr int kMaximumLabel = 104;
  static constexpr int kCount = 106;
  static constexpr int kCountArrows = 107;

  TTrnManMovingDlg(wl::TWindow* parent, int32_t unitNumber);
  ~TTrnManMovingDlg() override;

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  int32_t UnitNumber() const { return unit_; }
  int32_t YardId() const { return yard_; }
  // The maximum for the selected way and the current choice.
  int32_t Maximum();
  // The label and the input's limits from the maximum.
  void Recompute();
  void Clamp();
  void CmOk();

  // The open dialogs, one per unit.
  static const std::vector<TTrnManMovingDlg*>& Open();

  DECLARE_RESPONSE_TABLE(TTrnManMovingDlg)

 private:
  std::unique_ptr<UnitSnapshot> snapshot_;
  int32_t unit_ = 0;
  int32_t yard_ = 0;
  int32_t maximum_ = 0;
  std::vector<int32_t> wayIds_;  // of the ways in the list, in order
  wl::TCheckBox* freeEnd_;
  wl::TCheckBox* take_;
  wl::TComboBox* waysBox_;
  wl::TStatic* label_;
  wl::TEdit* count_;
  wl::TUpDown* arrows_;
};

// The open movement dialog of the unit gets the focus in the middle of
// `centreIn` (none: where it is) and none is returned; else a new one is
// made (not yet run) and listed.
TTrnManMovingDlg* OpenManeuverDialog(wl::TWindow* parent, int32_t unitNumber, wl::TWindow* centreIn = nullptr);
