#pragma once
// The span running-time pane beside the train graph: on the level of every
// span row the running-time norms of that span in whole minutes, the left
// cell for the direction from the row's first station to its second, the
// right cell for the way back. In a cell the freight values (blue) and the
// passenger values (red): the running time in the middle, the start and
// stop allowances in the corners and the extra time as "+n".
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemRunTimes.h"
#include "wl/dc.h"
#include "wl/window.h"

class THemGlobal;
struct HemStationRow;

// One span row's norms: the band it takes in the pane (client
// coordinates; -1 all round for a row not shown), the norm item with its
// freight and passenger blocks in whole minutes (the other blocks 0) and
// the stations of the row, and whether the last layout placed it.
struct PvxEntry {
  wl::TRect band{0, 0, 0, 0};
  PvhPairRecord norms;
  uint8_t laidOut = 0;
};

// One text a cell draws: the rectangle it is aligned in with the DrawText
// format, its colour and which of the three fonts (full, 4/5, 7/8).
struct PvxText {
  enum Font { Full, FourFifths, SevenEighths };
  std::string text;
  wl::TRect area;
  unsigned format = 0;
  uint32_t color = 0;
  Font font = Full;
};

// The entries of the axis's span rows that have a norm item, in axis order.
std::vector<PvxEntry> PvxBuildEntries(const std::vector<HemStationRow>& rows, const std::vector<PvhPairRecord>& norms);
// Places the entries on their rows' levels: the first entry not yet placed
// of each span row; `header` is the height above the graph's first row.
void PvxLayoutEntries(std::vector<PvxEntry>& entries, const std::vector<HemStationRow>& rows, int32_t left,
                      int32_t right, int32_t header);
// The texts of one cell: the direction's freight values f and passenger
// values p (start allowance, running time, extra time, stop allowance),
// `first` for the direction from a to b; `descent` of the full font.
std::vector<PvxText> PvxCellTexts(const int32_t (&f)[4], const int32_t (&p)[4], const wl::TRect& inner, bool first,
                                  int32_t descent);

class PVXWindow : public wl::TWindow {
 public:
  PVXWindow(THemGlobal& graph, wl::TWindow* parent, wl::TModule* module = nullptr);

  // Two running times, four allowances and two extras side by side, in the
  // fonts of the current variant (screen or print).
  int32_t PreferredWidth();
  int32_t BuildEntries();
  void LayoutEntries();
  // The height above the graph's first row, as the layout places the pane.
  void SetHeaderHeight(int32_t height) { header_ = height; }
  const std::vector<PvxEntry>& Entries() const { return entries_; }
  // The pen of the last paint (its width shows the variant).
  const wl::TPen& LastPen() const { return lastPen_; }
  // The texts drawn by the last paint.
  const std::vector<PvxText>& LastTexts() const { return lastTexts_; }

  // A value's decimal text in `area`, nothing for 0.
  static void DrawNonZero(std::vector<PvxText>& out, int32_t value, const wl::TRect& area, unsigned format,
                          uint32_t color, PvxText::Font font);

  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  void MakeFonts();
  const wl::TFont& FontOf(PvxText::Font f) const;
  // The cell's frame and its texts.
  void PaintCell(wl::TDC& dc, const int32_t (&f)[4], const int32_t (&p)[4], const wl::TRect& cell, bool first);
  void PaintHeader(wl::TDC& dc);
  void Draw(wl::TDC& dc, const PvxText& t);

  THemGlobal& graph_;
  std::vector<PvxEntry> entries_;
  wl::TFont fonts_[2][3];  // screen and print: full, 4/5, 7/8
  uint32_t background_ = 0xFFFFFF;
  int32_t header_ = 0;
  wl::TPen lastPen_;
  std::vector<PvxText> lastTexts_;
};
