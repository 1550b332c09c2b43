#pragma once
// The floating bar of the train graph's indicators (`TDockParamWindow`):
// one ratio gadget per counted indicator category, dragged by any point of
// it. The main window makes it hidden at start; the train graph's commands
// show and hide it, and the graph shows the speeds in its gadgets after
// each recomputation of the sums (HemWindow/RatioGadget.h).
#include <cstdint>

#include "vel/CommandIds.h"
#include "wl/controlbar.h"
#include "wl/dc.h"

// The bar takes its font from the graph's settings again.
inline constexpr uint32_t kMsgIndicatorFontAgain = 0x512;
// The first gadget, until the indicators are built.
inline constexpr unsigned kIndicatorPlaceholderId = 0xFFFFFFFFu;

class TDockParamWindow : public wl::TAnywhereDraggableControlBar {
 public:
  explicit TDockParamWindow(wl::TWindow* parent, wl::TModule* module = nullptr);
  ~TDockParamWindow() override;

  // Shows or hides the bar (SW_HIDE) and keeps the graph's option bit of
  // the shown indicators with it.
  void ShowBar(int cmd);
  bool Shown() const { return shown_; }
  // The gadgets again: the old gadget of every indicator row removed, a new
  // one for every counted row.
  void RebuildIndicators();
  // The font of the graph's settings ("Показатели ГИД") for every gadget.
  void SetFontAgain();
  void ShowIndicatorValues(unsigned id, double sectional, double running, double ratio);
  void ClearIndicator(unsigned id);
  const wl::TFont& GadgetFont() const { return gadgetFont_; }

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  bool shown_ = false;
  wl::TFont gadgetFont_{"DejaVu Sans", -12};
};

// The bar of the main window, none before it is made or after it closed.
TDockParamWindow* DockParamWindow();
// Makes the bar over the main window, hidden, with its placeholder gadget.
TDockParamWindow* BuildDockParamWindow(wl::TWindow& frame, wl::TModule* module);
