/*
 * Paints the report's boxes; a text item measures its text, lets the base class fill and outline
 * the box, then draws the text over it.
 */
#include "ReportItem.h"

#include "wl/dc.h"

namespace tallyhold {

namespace {
constexpr unsigned kMultiLine = wl::DT_CENTER | wl::DT_WORDBREAK | wl::DT_NOPREFIX;
}

void ReportItem::Draw(wl::TDC& dc) const {
  dc.FillRect(wl::TRect(box.left, box.top, box.right, box.bottom), wl::TBrush(colour));
  dc.MoveTo(box.left, box.top);
  dc.LineTo(box.left, box.bottom);
  dc.LineTo(box.right, box.bottom);
  dc.LineTo(box.right, box.top);
  dc.LineTo(box.left, box.top);
}

std::pair<int32_t, int32_t> ReportTextItem::Measure(wl::TDC& dc, const std::string& text) {
  // One pixel of width forces a break at every space, and DT_CALCRECT then widens the rectangle to
  // the longest word without drawing.
  wl::TRect r(0, 0, 1, 1);
  dc.DrawText(text, r, wl::DT_CALCRECT | kMultiLine);
  return {r.Width(), r.Height()};
}

void ReportTextItem::Draw(wl::TDC& dc) const {
  const auto [w, h] = Measure(dc, text);
  const int32_t x = box.left + (box.right - box.left) / 2 - w / 2;
  const int32_t y = box.bottom - (box.bottom - box.top) / 2 - h / 2;
  ReportItem::Draw(dc);
  // The box is already painted, so a row too low for its text stays coloured but blank.
  if (box.bottom - box.top < h) return;
  wl::TRect r(x, y, x + w, y + h);
  dc.DrawText(text, r, kMultiLine);
}

}  // namespace tallyhold
