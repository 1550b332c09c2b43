// The running-time pane beside the train graph: on the level of every span
// row of the distance axis the span's running-time norms in whole minutes,
// one cell per direction: the freight (blue) and passenger (red) running
// times in the middle, the start and stop allowances in the corners and the
// extra time as "+n".
#pragma once

#include <cstdint>
#include <vector>

#include "Hem/HemRunTimes.h"
#include "wl/dc.h"
#include "wl/window.h"

class THemGlobal;

// One span row's norms: its band in the pane and the norm item's freight
// and passenger blocks in minutes (the other blocks 0).
struct PvxEntry {
  wl::TRect band;
  PvhPairRecord minutes;
  bool laidOut = false;
};

class PVXWindow : public wl::TWindow {
 public:
  PVXWindow(THemGlobal& graph, wl::TWindow* parent);

  // Pixels the pane wants: two "88" in the full font, four "8" in the 4/5
  // font and two "+8" in the 7/8 font, and 8.
  int32_t PreferredWidth();
  // The entries of the span rows that have a norm item, in axis order;
  // returns their number.
  int32_t BuildEntries();
  // Each entry takes the band of the next span row of its stations; a row
  // not shown gives (-1, -1, -1, -1).
  void LayoutEntries();
  // The distance from the pane's top to the graph's first row.
  void SetHeaderHeight(int32_t h) { headerHeight_ = h; }
  const std::vector<PvxEntry>& Entries() const { return entries_; }

  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  // The fonts of item "Перегонные времена хода" for the screen or a page:
  // full size, 4/5 and 7/8.
  struct Fonts {
    wl::TFont full, fourFifths, sevenEighths;
  };
  static Fonts MakeFonts(bool print);
  int32_t WidthFor(wl::TDC& dc, const Fonts& f);
  void PaintHeader(wl::TDC& dc, const Fonts& f);
  void PaintCell(wl::TDC& dc, const Fonts& f, const int32_t (&freight)[4], const int32_t (&passenger)[4],
                 const wl::TRect& cell, bool first);

  THemGlobal& graph_;
  std::vector<PvxEntry> entries_;
  int32_t headerHeight_ = 0;
};
