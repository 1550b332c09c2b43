#pragma once
// The zoom dialog of station windows (template 36): a fit-to-window check
// box (107), four preset scales (radio buttons 101 100 %, 103 150 %,
// 102 200 %, 104 250 %) and a free percentage (edit 105) with its up-down
// control (106). It reads and, on OK, writes the window's scale fields.
#include <cstdint>

#include "wl/rpcdialog.h"

namespace wl {
class TEdit;
class TUpDown;
}

// The scale fields of a station window that the dialog works on.
struct TZoomScale {
  int32_t fitMode = 1;  // 0 fit to the window, 1 fixed scale
  int32_t numerator = 1, denominator = 1;
  double factor = 1.0;
  int32_t cellWidth = 8, cellHeight = 8;  // the factor x 8, truncated
};

class TZoomDialog : public TRpcDialog {
 public:
  enum : unsigned { kTemplate = 36 };
  enum : int {
    kRadio100 = 101, kRadio200 = 102, kRadio150 = 103, kRadio250 = 104,
    kPercentEdit = 105, kUpDown = 106, kFitCheck = 107,
  };
  TZoomDialog(wl::TWindow* parent, TZoomScale& scale, wl::TModule* module = nullptr);

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // The scale of OK for a percentage typed into the edit: rounded up to a
  // multiple of 25, at least 25.
  static int RoundedPercent(int typed);

 private:
  void CheckPreset(int percent);
  void Preset(int id);
  void Ok();
  int TypedPercent() const;

  TZoomScale& scale_;
};
