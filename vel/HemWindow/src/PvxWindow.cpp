/*
 * Paints a pane of running times, with one band for a station span and in it two cells, one for
 * each direction of travel. BuildEntries pairs the graph's station rows with its run-time records
 * and stores whole minutes in entries_; LayoutEntries then gives the entries their bands from the
 * rows' positions, and Paint draws from both. A build has to be followed by a layout, because new
 * entries have no place yet. Sizing and painting build the entries when there are none, and a
 * colour change message builds them again. Fonts are made at each painting, for the screen or for
 * print.
 */
#include "HemWindow/PvxWindow.h"

#include <algorithm>
#include <string>

#include "Hem/HemColors.h"
#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printer.h"

namespace {

constexpr const char* kItemRunTimes = "Перегонные времена хода";
constexpr const char* kItemBackground = "Фон окна графика";
constexpr const char* kItemGrid = "Сетка времени";
constexpr uint32_t kBlue = wl::Rgb(0, 0, 255), kRed = wl::Rgb(255, 0, 0);

// Span rows, and rows without a first station (the axis's separators):
// the rows the pane has a level for.
bool PaneRow(const HemStationRow& r) { return r.SecondESR != 0 || r.FirstESR == 0; }

// The stations may stand in either order: a row 5, 9 matches a record 9, 5.
bool SameSpan(int32_t a, int32_t b, int32_t x, int32_t y) { return (a == x && b == y) || (a == y && b == x); }

bool Empty(const wl::TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Zero means there is nothing to show, so it leaves a blank instead of a "0".
void DrawNonZero(wl::TDC& dc, int32_t value, wl::TRect area, unsigned format, const char* prefix = "") {
  if (value == 0) return;
  dc.DrawText(prefix + std::to_string(value), area, format | wl::DT_SINGLELINE | wl::DT_NOPREFIX);
}

}  // namespace

PVXWindow::PVXWindow(THemGlobal& graph, wl::TWindow* parent)
    : wl::TWindow(parent, ResourceText(kTextPvxTitle).narrow), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

// For print the printer font is tried first and the screen font stands in when there is none.
// Without a font, or with a size of zero or less, the size is 14, which gives heights of -14, -11
// and -12 after integer division. A negative height asks for character height instead of cell
// height, and the lower bound of 1 keeps a tiny size from rounding to 0, which would mean a
// default height.
PVXWindow::Fonts PVXWindow::MakeFonts(bool print) {
  Fonts f;
  const int item = HemColorFontTable::FindItem(kItemRunTimes);
  const HemFontSpec* spec = nullptr;
  if (item >= 0) {
    if (print) spec = HemColors().Font(item, HemColorFontTable::Printer);
    if (!spec) spec = HemColors().Font(item, HemColorFontTable::Screen);
  }
  const int size = spec && spec->size > 0 ? spec->size : 14;
  f.full.height = -size;
  if (spec) {
    f.full.weight = spec->bold ? wl::FW_BOLD : wl::FW_NORMAL;
    f.full.italic = spec->italic;
  }
  f.fourFifths = f.full;
  f.fourFifths.height = -std::max(1, size * 4 / 5);
  f.sevenEighths = f.full;
  f.sevenEighths.height = -std::max(1, size * 7 / 8);
  return f;
}

// Room for two cells side by side, each with a two-digit running time, two one-digit allowances
// and an extra time, plus 8 pixels in total. If "88" measures 16, "8" 6 and "+8" 12, the width is
// 32 + 24 + 24 + 8 = 88.
int32_t PVXWindow::WidthFor(wl::TDC& dc, const Fonts& f) {
  dc.SelectObject(f.full);
  const int32_t full = dc.GetTextExtent("88").cx;
  dc.SelectObject(f.fourFifths);
  const int32_t small = dc.GetTextExtent("8").cx;
  dc.SelectObject(f.sevenEighths);
  const int32_t extra = dc.GetTextExtent("+8").cx;
  dc.RestoreFont();
  return 2 * full + 4 * small + 2 * extra + 8;
}

int32_t PVXWindow::PreferredWidth() {
  // A one-pixel surface is enough, since text is measured on it and not drawn.
  wl::TMemoryDC dc(1, 1);
  return WidthFor(dc, MakeFonts(wl::PrintLayout()));
}

// Keeps the order of the station rows and drops a row that has no run-time record. Where several
// records fit, the first one wins. Seconds are cut down to minutes, not rounded: 150 becomes 2,
// and 45 becomes 0, which is later drawn as a blank.
int32_t PVXWindow::BuildEntries() {
  entries_.clear();
  for (const HemStationRow& r : graph_.stationRows) {
    if (!PaneRow(r)) continue;
    const auto item = std::find_if(graph_.runTimes.begin(), graph_.runTimes.end(), [&](const PvhPairRecord& p) {
      return SameSpan(p.a, p.b, r.FirstESR, r.SecondESR);
    });
    if (item == graph_.runTimes.end()) continue;
    PvxEntry e;
    e.minutes.a = r.FirstESR;
    e.minutes.b = r.SecondESR;
    // The freight and passenger blocks in the item's own order, in whole
    // minutes.
    for (int block = PvhPairRecord::kFreightAB; block <= PvhPairRecord::kPassengerBA; ++block)
      for (int part = 0; part < 4; ++part) e.minutes.blocks[block][part] = item->blocks[block][part] / 60;
    entries_.push_back(e);
  }
  return int32_t(entries_.size());
}

// Rows and entries are matched again by their stations. The laidOut flag lets an entry be taken
// once, so when the same span occurs in two rows, the second row gets the next entry and not the
// first one again. Before the window exists the client area is empty, and the bands get no width.
void PVXWindow::LayoutEntries() {
  for (PvxEntry& e : entries_) e.laidOut = false;
  const wl::TRect client = IsWindow() ? GetClientRect() : wl::TRect(0, 0, 0, 0);
  for (const HemStationRow& r : graph_.stationRows) {
    if (!PaneRow(r)) continue;
    const auto e = std::find_if(entries_.begin(), entries_.end(), [&](const PvxEntry& x) {
      return !x.laidOut && SameSpan(x.minutes.a, x.minutes.b, r.FirstESR, r.SecondESR);
    });
    if (e == entries_.end()) continue;
    e->laidOut = true;
    // A row with a negative y gets a band of no size, which Paint skips. Otherwise the header
    // pushes the band down: y 100, height 30 and a header of 40 give 140 to 170.
    if (r.y < 0)
      e->band = wl::TRect(-1, -1, -1, -1);
    else
      e->band = wl::TRect(client.left, r.y + headerHeight_, client.right, r.y + headerHeight_ + r.height);
  }
  if (IsWindow()) Invalidate(true);
}

void PVXWindow::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  // With no area to lay out in, the bands of the last real size are kept.
  if (size.cx == 0 || size.cy == 0) return;
  if (entries_.empty()) BuildEntries();
  LayoutEntries();
}

wl::LRESULT PVXWindow::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == kHemMsgColorsChanged) {
    // The colours and fonts are read at every painting.
    BuildEntries();
    LayoutEntries();
    return 1;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

void PVXWindow::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  const bool print = wl::PrintLayout();
  // The background is filled before the entries are looked at, so a pane without entries is still
  // cleared.
  dc.FillRect(rect, wl::TBrush(HemColors().ColorOf(kItemBackground, wl::Rgb(255, 255, 255))));
  if (entries_.empty()) {
    if (BuildEntries() == 0) return;
    LayoutEntries();
  }
  const Fonts fonts = MakeFonts(print);
  const wl::TPen pen = print ? wl::TPen(HemContrastColor(wl::Rgb(0, 0, 0), kHemPaper), 2)
                             : wl::TPen(HemColors().ColorOf(kItemGrid, wl::Rgb(0, 0, 0)), 1);
  dc.SelectObject(pen);
  // The frames are drawn over one another, band first and cells after; a filled brush would paint
  // over what lies beneath.
  dc.SelectObject(wl::TBrush::Hollow());
  dc.SetBkMode(wl::TRANSPARENT);
  // The first band with a width sets the left edge, right edge and middle for the cells of the
  // whole pane. If there is none, neither header nor cells are drawn.
  const auto first = std::find_if(entries_.begin(), entries_.end(), [](const PvxEntry& e) { return e.band.Width() != 0; });
  if (first != entries_.end()) {
    const int32_t left = first->band.left, right = first->band.right, half = (right - left) / 2;
    if (print) PaintHeader(dc, fonts);
    for (const PvxEntry& e : entries_) {
      if (Empty(e.band)) continue;
      // One pixel more at the bottom makes touching bands share a line: a band of 140 to 170 is
      // drawn to 171, and the next one starts at 170.
      const int32_t top = e.band.top, bottom = e.band.bottom + 1;
      dc.Rectangle(wl::TRect(e.band.left, top, e.band.right, bottom));
      const auto& m = e.minutes.blocks;
      // On screen the left cell reaches one pixel past the middle so that the two cells share
      // their dividing line. For a width of 100 the left cell is 0 to 51 and the right one 50 to
      // 100.
      PaintCell(dc, fonts, m[PvhPairRecord::kFreightAB], m[PvhPairRecord::kPassengerAB],
                wl::TRect(left, top, right - half + (print ? 0 : 1), bottom), true);
      PaintCell(dc, fonts, m[PvhPairRecord::kFreightBA], m[PvhPairRecord::kPassengerBA],
                wl::TRect(left + half, top, right, bottom), false);
    }
  }
  dc.RestorePen();
  dc.RestoreBrush();
}

// In F (freight, blue) and P (passenger, red) part 0 is the start allowance, 1 the running time, 2
// the extra time and 3 the stop allowance. The flag first tells which way the run goes and so
// which allowance stands on top.
void PVXWindow::PaintCell(wl::TDC& dc, const Fonts& f, const int32_t (&F)[4], const int32_t (&P)[4],
                          const wl::TRect& cell, bool first) {
  using wl::DT_BOTTOM, wl::DT_CENTER, wl::DT_LEFT, wl::DT_RIGHT, wl::DT_TOP;
  dc.Rectangle(cell);
  const wl::TRect inner(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
  // The allowances: start at the run's departure end, stop at its arrival.
  dc.SelectObject(f.fourFifths);
  dc.SetTextColor(kBlue);
  DrawNonZero(dc, first ? F[0] : F[3], inner, DT_LEFT | DT_TOP);
  DrawNonZero(dc, first ? F[3] : F[0], inner, DT_LEFT | DT_BOTTOM);
  dc.SetTextColor(kRed);
  DrawNonZero(dc, first ? P[0] : P[3], inner, DT_RIGHT | DT_TOP);
  DrawNonZero(dc, first ? P[3] : P[0], inner, DT_RIGHT | DT_BOTTOM);
  dc.RestoreFont();

  dc.SelectObject(f.full);
  const int32_t w = inner.Width(), h = inner.Height(), d = dc.GetTextMetrics().descent;
  wl::TRect area = inner;
  // The passenger time is aligned to the bottom of this area, which reaches below the middle by
  // the font's descent less one, since digits leave the descent empty. With an inner height of 40
  // and a descent of 3 the area ends at 22.
  area.bottom = inner.bottom - h / 2 + d - 1;
  wl::TRect leftOfMiddle = area;
  leftOfMiddle.right -= w / 2;
  dc.SetTextColor(kRed);
  // Without an extra time the running time is centred; with one it ends at the middle, where the
  // extra time begins.
  DrawNonZero(dc, P[1], P[2] == 0 ? area : leftOfMiddle, DT_BOTTOM | (P[2] == 0 ? DT_CENTER : DT_RIGHT));
  // Moves the area down for the freight time, which hangs from its top. In the example the shift
  // is 22 - 6 + 2 = 18, so the area becomes 18 to 40 and ends at the bottom of the cell.
  const int32_t down = area.Height() - 2 * d + 2;
  area.top += down;
  area.bottom += down;
  leftOfMiddle = area;
  leftOfMiddle.right -= w / 2;
  dc.SetTextColor(kBlue);
  DrawNonZero(dc, F[1], F[2] == 0 ? area : leftOfMiddle, DT_TOP | (F[2] == 0 ? DT_CENTER : DT_RIGHT));
  dc.RestoreFont();

  dc.SelectObject(f.sevenEighths);
  wl::TRect fromMiddle = area;
  fromMiddle.left += w / 2;
  if (F[2] != 0) DrawNonZero(dc, F[2], fromMiddle, DT_TOP | DT_LEFT, "+");
  // Back up for the passenger extra time: 3 - 1 - 22 = -20 moves the area to -2 to 20, so that its
  // lower edge lies on the middle. The freight extra time has to be drawn before this shift.
  const int32_t up = d - 1 - area.Height();
  area.top += up;
  area.bottom += up;
  fromMiddle = area;
  fromMiddle.left += w / 2;
  dc.SetTextColor(kRed);
  if (P[2] != 0) DrawNonZero(dc, P[2], fromMiddle, DT_BOTTOM | DT_LEFT, "+");
  dc.RestoreFont();
}

// Paint calls this for print only. The upper two thirds hold the title and the rest two column
// heads: a height of 40 splits at 26.
void PVXWindow::PaintHeader(wl::TDC& dc, const Fonts& f) {
  const int32_t width = GetClientRect().Width(), height = headerHeight_;
  if (height <= 0) return;
  dc.Rectangle(wl::TRect(0, 0, width, height));
  dc.SelectObject(f.sevenEighths);
  dc.SetTextColor(wl::Rgb(0, 0, 0));
  const int32_t upper = height * 2 / 3;
  wl::TRect title(0, 0, width, upper);
  dc.Rectangle(title);
  // Word-wrapped and centred both ways: the wrapped height is measured
  // first, then the text is placed in the middle of the box.
  wl::TRect measured = title;
  const std::string text = ResourceText(kTextPvxHeader).narrow;
  // DT_CALCRECT draws nothing and resizes the rectangle it is given, hence the copy of the title
  // box.
  dc.DrawText(text, measured, wl::DT_WORDBREAK | wl::DT_CENTER | wl::DT_CALCRECT | wl::DT_NOPREFIX);
  wl::TRect placed = title;
  // The bound of 0 makes a title taller than its box start at the top edge instead of above it.
  placed.top += std::max(0, (title.Height() - measured.Height()) / 2);
  dc.DrawText(text, placed, wl::DT_WORDBREAK | wl::DT_CENTER | wl::DT_NOPREFIX);
  wl::TRect left(0, upper, width / 2, height), right(width / 2, upper, width, height);
  dc.Rectangle(left);
  dc.Rectangle(right);
  constexpr unsigned kOneLine = wl::DT_SINGLELINE | wl::DT_CENTER | wl::DT_VCENTER | wl::DT_NOPREFIX;
  dc.DrawText(ResourceText(kTextPvxHeaderLeft).narrow, left, kOneLine);
  dc.DrawText(ResourceText(kTextPvxHeaderRight).narrow, right, kOneLine);
  dc.RestoreFont();
}
