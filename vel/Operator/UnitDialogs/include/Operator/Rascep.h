#pragma once
// The uncoupling choice: before cars are uncoupled from a train, the
// operator is shown the train's unit and chooses how it is uncoupled. The
// caller turns the answer into the locomotive flag of its request (101:
// flag 0, 130: flag 1); any other result abandons the uncoupling.
#include <cstdint>

#include "wl/rpcdialog.h"

class CRascep : public TRpcDialog {
 public:
  static constexpr int kNumberEdit = 102;
  static constexpr int kWithoutLocomotive = 101;
  static constexpr int kWithLocomotive = 130;

  // Run modally by the caller, which reads the result.
  CRascep(wl::TWindow* parent, int32_t number, const wl::TResId& resId, wl::TModule* module = nullptr);

  void SetupWindow() override;

  DECLARE_RESPONSE_TABLE(CRascep)
 public:
  void CmWithout();
  void CmWith();

 private:
  int32_t number_;
};

// The locomotive flag of an uncoupling for the result of CRascep: 0 or 1,
// -1 when the operator abandoned it.
int32_t RascepLocomotiveFlag(int result);
