// The span running-time pane.
#include "HemWindow/RunningTimePane.h"

#include <cstdio>

#include "Hem/HemColors.h"
#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printer.h"

namespace {

constexpr const char* kFontItem = "Перегонные времена хода";
constexpr const char* kBackgroundItem = "Фон окна графика";
constexpr const char* kGridItem = "Сетка времени";
constexpr uint32_t kFreightColor = wl::Rgb(0, 0, 255);
constexpr uint32_t kPassengerColor = wl::Rgb(255, 0, 0);
constexpr int kSecondsPerMinute = 60;
constexpr unsigned kOneLine = wl::DT_SINGLELINE;

// A row the pane has a level for: a span row, or a row without stations.
bool SpanLevel(const HemStationRow& r) { return r.SecondESR != 0 || r.FirstESR == 0; }

// Accepts the stations in both orders, as a row and a record may name the span from opposite ends.
bool SameSpan(int32_t a, int32_t b, int32_t x, int32_t y) { return (a == x && b == y) || (a == y && b == x); }

// Multiplies before dividing, since 4 / 5 alone would be 0 in whole numbers. The default size 12
// gives heights of -12, -9 and -10 for the full, four-fifths and seven-eighths fonts.
wl::TFont FontOfSize(const HemFontSpec* font, int numerator, int denominator) {
  wl::TFont f;
  const int size = font && font->size > 0 ? font->size : 12;
  f.height = -(size * numerator / denominator);
  f.weight = font && font->bold ? wl::FW_BOLD : wl::FW_NORMAL;
  f.italic = font && font->italic;
  return f;
}

std::string Plus(int32_t value) {
  char s[16];
  std::snprintf(s, sizeof s, "+%d", int(value));
  return s;
}

}  // namespace

// Works on plain lists and needs no window. The result follows the order of the rows; a row
// without a matching record is left out, and the first matching record ends the search. Division
// drops the remaining seconds, so 119 becomes 1 minute and 59 becomes 0.
std::vector<PvxEntry> PvxBuildEntries(const std::vector<HemStationRow>& rows, const std::vector<PvhPairRecord>& norms) {
  std::vector<PvxEntry> out;
  for (const HemStationRow& r : rows) {
    if (!SpanLevel(r)) continue;
    for (const PvhPairRecord& item : norms) {
      if (!SameSpan(item.a, item.b, r.FirstESR, r.SecondESR)) continue;
      PvxEntry e;
      e.norms.a = r.FirstESR;
      e.norms.b = r.SecondESR;
      // The freight and passenger blocks as the item holds them.
      for (int block = PvhPairRecord::kFreightAB; block <= PvhPairRecord::kPassengerBA; ++block)
        for (int part = 0; part < 4; ++part) e.norms.blocks[block][part] = item.blocks[block][part] / kSecondsPerMinute;
      out.push_back(e);
      break;
    }
  }
  return out;
}

// Gives the entries their places from the rows. Entries that no row claims keep laidOut at 0 and
// their earlier band.
void PvxLayoutEntries(std::vector<PvxEntry>& entries, const std::vector<HemStationRow>& rows, int32_t left,
                      int32_t right, int32_t header) {
  for (PvxEntry& e : entries) e.laidOut = 0;
  for (const HemStationRow& r : rows) {
    if (!SpanLevel(r)) continue;
    for (PvxEntry& e : entries) {
      // An entry already placed is passed over, so a repeated span moves on to its next entry.
      if (e.laidOut || !SameSpan(e.norms.a, e.norms.b, r.FirstESR, r.SecondESR)) continue;
      e.laidOut = 1;
      // A negative y marks a row without a place; its band has no width and is left out at
      // painting.
      if (r.y < 0)
        e.band = {-1, -1, -1, -1};
      else
        e.band = {left, r.y + header, right, r.y + header + r.height};
      break;
    }
  }
}

// Adds the text to a list instead of drawing it, and leaves zero values out, so a cell without
// times yields no texts.
void PVXWindow::DrawNonZero(std::vector<PvxText>& out, int32_t value, const wl::TRect& area, unsigned format,
                            uint32_t color, PvxText::Font font) {
  if (value == 0) return;
  out.push_back({std::to_string(value), area, format | kOneLine, color, font});
}

// Works out what a cell shows and where, without a device context; that is why the caller measures
// the descent and passes it in. Both arrays hold start allowance, running time, extra time and
// stop allowance, in that order.
std::vector<PvxText> PvxCellTexts(const int32_t (&f)[4], const int32_t (&p)[4], const wl::TRect& inner, bool first,
                                  int32_t descent) {
  std::vector<PvxText> out;
  using W = PVXWindow;
  // The allowances in the corners: the start allowance at the end the run
  // leaves from, the stop allowance at the end it arrives at.
  const int32_t topF = first ? f[0] : f[3], bottomF = first ? f[3] : f[0];
  const int32_t topP = first ? p[0] : p[3], bottomP = first ? p[3] : p[0];
  W::DrawNonZero(out, topF, inner, wl::DT_LEFT | wl::DT_TOP, kFreightColor, PvxText::FourFifths);
  W::DrawNonZero(out, bottomF, inner, wl::DT_LEFT | wl::DT_BOTTOM, kFreightColor, PvxText::FourFifths);
  W::DrawNonZero(out, topP, inner, wl::DT_RIGHT | wl::DT_TOP, kPassengerColor, PvxText::FourFifths);
  W::DrawNonZero(out, bottomP, inner, wl::DT_RIGHT | wl::DT_BOTTOM, kPassengerColor, PvxText::FourFifths);

  const int32_t w = inner.Width(), h = inner.Height(), d = descent;
  // The passenger running time above the middle, the freight one below it;
  // with an extra time the running time stands left of the middle.
  wl::TRect area = inner;
  // Take an inner height of 60 from 0 and a descent of 4: the area ends at 60 - 30 + 4 - 1 = 33.
  // The text sits on that edge, and its unused descent may reach past the middle at 30.
  area.bottom = inner.bottom - h / 2 + d - 1;
  // Both helpers take the rectangle by value, so area itself stays whole for the next shift.
  auto beside = [w](wl::TRect r) {
    r.right -= w / 2;
    return r;
  };
  auto after = [w](wl::TRect r) {
    r.left += w / 2;
    return r;
  };
  if (p[2] == 0)
    W::DrawNonZero(out, p[1], area, wl::DT_CENTER | wl::DT_BOTTOM, kPassengerColor, PvxText::Full);
  else
    W::DrawNonZero(out, p[1], beside(area), wl::DT_RIGHT | wl::DT_BOTTOM, kPassengerColor, PvxText::Full);
  // Now the lower half: 33 - 8 + 2 = 27 moves the area to 27 to 60, flush with the bottom. The
  // freight running and extra times both use this position and must come before the next shift.
  area.Offset(0, area.Height() - 2 * d + 2);
  if (f[2] == 0)
    W::DrawNonZero(out, f[1], area, wl::DT_CENTER | wl::DT_TOP, kFreightColor, PvxText::Full);
  else
    W::DrawNonZero(out, f[1], beside(area), wl::DT_RIGHT | wl::DT_TOP, kFreightColor, PvxText::Full);
  if (f[2] != 0)
    out.push_back({Plus(f[2]), after(area), wl::DT_LEFT | wl::DT_TOP | kOneLine, kFreightColor, PvxText::SevenEighths});
  // Shifts by 4 - 1 - 33 = -30, to -3 to 30, so the smaller passenger extra time stands with its
  // lower edge on the middle line.
  area.Offset(0, d - 1 - area.Height());
  if (p[2] != 0)
    out.push_back(
        {Plus(p[2]), after(area), wl::DT_LEFT | wl::DT_BOTTOM | kOneLine, kPassengerColor, PvxText::SevenEighths});
  return out;
}

// The background colour and the fonts are read here once and kept; WindowProc reads them again
// when the colours change.
PVXWindow::PVXWindow(THemGlobal& graph, wl::TWindow* parent, wl::TModule* module)
    : wl::TWindow(parent, ResourceText(kTextHemRunTimesTitle).narrow, module), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  background_ = HemColors().ColorOf(kBackgroundItem, wl::Rgb(255, 255, 255));
  MakeFonts();
}

// Fills two sets, 0 for the screen and 1 for the printer. If the item isn't found, both sets get
// FontOfSize's defaults.
void PVXWindow::MakeFonts() {
  const int item = HemColorFontTable::FindItem(kFontItem);
  for (int v = 0; v < 2; ++v) {
    const HemFontSpec* font =
        item >= 0 ? HemColors().Font(item, v == 0 ? HemColorFontTable::Screen : HemColorFontTable::Printer) : nullptr;
    fonts_[v][PvxText::Full] = FontOfSize(font, 1, 1);
    fonts_[v][PvxText::FourFifths] = FontOfSize(font, 4, 5);
    fonts_[v][PvxText::SevenEighths] = FontOfSize(font, 7, 8);
  }
}

// Asks for the print layout at each call, so measuring and painting switch font sets without a
// rebuild.
const wl::TFont& PVXWindow::FontOf(PvxText::Font f) const { return fonts_[wl::PrintLayout() ? 1 : 0][f]; }

// The sum covers both cells: in each a two-digit running time, two single-digit allowances and one
// extra time, with 8 pixels to spare. FontOf picks the set, so the width can differ between screen
// and print.
int32_t PVXWindow::PreferredWidth() {
  wl::TMemoryDC dc(1, 1);
  auto width = [&](PvxText::Font f, const char* text) {
    dc.SelectObject(FontOf(f));
    const int32_t cx = dc.GetTextExtent(text).cx;
    dc.RestoreFont();
    return cx;
  };
  return 2 * width(PvxText::Full, "88") + 4 * width(PvxText::FourFifths, "8") + 2 * width(PvxText::SevenEighths, "+8") +
         8;
}

// Replaces the whole list, so earlier bands are gone and LayoutEntries has to run before the
// entries can be painted.
int32_t PVXWindow::BuildEntries() {
  entries_ = PvxBuildEntries(graph_.stationRows, graph_.runTimes);
  return int32_t(entries_.size());
}

void PVXWindow::LayoutEntries() {
  // Before the window exists the size set in Attr serves instead, so a layout is possible without
  // a window.
  const wl::TRect c = IsWindow() ? GetClientRect() : wl::TRect{0, 0, Attr.W, Attr.H};
  PvxLayoutEntries(entries_, graph_.stationRows, c.left, c.right, header_);
  if (IsWindow()) Invalidate();
}

void PVXWindow::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  // A size without area keeps the earlier layout.
  if (size.cx == 0 || size.cy == 0) return;
  // Existing entries are just placed anew; a resize doesn't read the run times again.
  if (entries_.empty()) BuildEntries();
  LayoutEntries();
}

// Draws one text and records it in lastTexts_, which thus lists the texts of the last painting in
// drawing order. The area is copied because DrawText gets a rectangle it may change, while t is
// constant.
void PVXWindow::Draw(wl::TDC& dc, const PvxText& t) {
  dc.SelectObject(FontOf(t.font));
  dc.SetTextColor(t.color);
  wl::TRect r = t.area;
  dc.DrawText(t.text, r, t.format);
  dc.RestoreFont();
  lastTexts_.push_back(t);
}

void PVXWindow::PaintCell(wl::TDC& dc, const int32_t (&f)[4], const int32_t (&p)[4], const wl::TRect& cell,
                          bool first) {
  dc.Rectangle(cell);
  const wl::TRect inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  // The descent comes from the full-size font, in which the running times around the middle are
  // set. The font is restored at once, as Draw selects its own for each text.
  dc.SelectObject(FontOf(PvxText::Full));
  const int32_t descent = dc.GetTextMetrics().descent;
  dc.RestoreFont();
  for (const PvxText& t : PvxCellTexts(f, p, inner, first, descent)) Draw(dc, t);
}

void PVXWindow::PaintHeader(wl::TDC& dc) {
  const wl::TRect c = GetClientRect();
  const wl::TRect box{0, 0, c.Width(), header_};
  dc.Rectangle(box);
  // Two thirds of the header go to the title: of 90 pixels it takes 60, and the two column heads
  // share the remaining 30.
  const wl::TRect title{0, 0, box.right, box.Height() * 2 / 3};
  dc.Rectangle(title);
  const wl::TRect left{0, title.bottom, box.right / 2, box.bottom};
  const wl::TRect right{box.right / 2, title.bottom, box.right, box.bottom};
  dc.Rectangle(left);
  dc.Rectangle(right);
  const uint32_t black = wl::Rgb(0, 0, 0);
  Draw(dc, {ResourceText(kTextHemRunTimesHeader).narrow, title, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_WORDBREAK, black,
            PvxText::SevenEighths});
  Draw(dc, {ResourceText(kTextHemRunTimesForward).narrow, left, wl::DT_CENTER | wl::DT_VCENTER | kOneLine, black,
            PvxText::SevenEighths});
  Draw(dc, {ResourceText(kTextHemRunTimesBack).narrow, right, wl::DT_CENTER | wl::DT_VCENTER | kOneLine, black,
            PvxText::SevenEighths});
}

void PVXWindow::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  const bool print = wl::PrintLayout();
  // Emptied before the early return below, so a painting without entries leaves no old texts
  // behind.
  lastTexts_.clear();
  dc.FillRect(rect, wl::TBrush(print ? kHemPaper : background_));
  if (entries_.empty()) {
    if (BuildEntries() == 0) return;
    LayoutEntries();
  }
  // Print uses a wider line in a colour that contrasts with the paper; the screen takes the grid
  // colour, which is looked up at each painting and not cached like the background.
  lastPen_ = print ? wl::TPen(HemContrastColor(wl::Rgb(0, 0, 0), kHemPaper), 2)
                   : wl::TPen(HemColors().ColorOf(kGridItem, wl::Rgb(128, 128, 128)), 1);
  dc.SelectObject(lastPen_);
  // Without a hollow brush the cell frames would fill over the band and the header boxes over one
  // another.
  dc.SelectObject(wl::TBrush::Hollow());
  dc.SetBkMode(wl::TRANSPARENT);
  // LayoutEntries gives visible bands the same left and right edges, so the first one with a width
  // can stand for the rest.
  const PvxEntry* sized = nullptr;
  for (const PvxEntry& e : entries_)
    if (e.band.Width() != 0) {
      sized = &e;
      break;
    }
  if (sized) {
    const int32_t width = sized->band.Width();
    // For a band from 0 to 200 the left cell ends at 101 on screen and the right one starts at
    // 100, so they overlap on the dividing line. In print the left cell ends at 100.
    const int32_t leftEnd = sized->band.right - width / 2 + (print ? 0 : 1);
    const int32_t rightStart = sized->band.left + width / 2;
    if (print) PaintHeader(dc);
    for (const PvxEntry& e : entries_) {
      if (e.band.IsEmpty()) continue;
      // The extra pixel lets the bottom line of a band fall on the top line of the one that
      // touches it.
      const int32_t top = e.band.top, bottom = e.band.bottom + 1;
      dc.Rectangle({e.band.left, top, e.band.right, bottom});
      const PvhPairRecord& n = e.norms;
      // The left cell takes the AB blocks and the right one the BA blocks; the last argument swaps
      // start and stop allowances between top and bottom.
      PaintCell(dc, n.blocks[PvhPairRecord::kFreightAB], n.blocks[PvhPairRecord::kPassengerAB],
                {sized->band.left, top, leftEnd, bottom}, true);
      PaintCell(dc, n.blocks[PvhPairRecord::kFreightBA], n.blocks[PvhPairRecord::kPassengerBA],
                {rightStart, top, sized->band.right, bottom}, false);
    }
  }
  dc.RestorePen();
  dc.RestoreBrush();
}

wl::LRESULT PVXWindow::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == kHemMsgColorsChanged) {
    // Refreshes what the constructor cached. The entries and their bands don't depend on colours
    // or fonts and stay, so a repaint is enough.
    background_ = HemColors().ColorOf(kBackgroundItem, wl::Rgb(255, 255, 255));
    MakeFonts();
    Invalidate(true);
    return 1;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}
