#pragma once
// The progress dialog of long operations: a gauge with a text on a dialog
// of the language pack (its control 201 marks the gauge's place). The user
// cannot close it; its owner destroys it when the operation is done.
#include <cstdint>

#include "wl/dialog.h"
#include "wl/rpcdialog.h"

class TVectDialog : public TRpcDialog {
 public:
  TVectDialog(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TVectDialog)
 public:
  // Centres the dialog on the screen and puts the gauge where control 201
  // stands: range 0 to 1000, value 0, a solid bar.
  void SetupWindow() override;
  // Shows `value` (0 to 1000 = 0 to 100 %) with the percentage text and
  // `text` behind it; with the largest int and a text, the text alone.
  // Updates closer than 501 ms to the last one shown (by any instance)
  // are dropped. Nothing without a window or a gauge.
  void SetProgress(int value, const char* text = nullptr);

  wl::TGauge* Gauge;

 protected:
  // Cancel and the close box only repaint the gauge.
  void CmCancelGauge();
  wl::LRESULT EvCloseGauge(wl::WPARAM, wl::LPARAM);

 private:
  wl::TStatic* Placeholder;
};
