// The drawer of image elements and the one form of a mark button.
#include "Hem/HemTextDrawer.h"

#include <algorithm>

namespace {
// A label character's cell: the buttons are sized for the label font's
// digits.
constexpr int kLabelCharWidth = 6, kLabelCharHeight = 11;
}  // namespace

HemTextDrawer::HemTextDrawer(wl::TDC& dc, uint8_t mode, const wl::TFont& labelFont, const wl::TFont& secondFont,
                             const HemPaintContext& elementFonts)
    : dc_(dc), mode_(mode), label_(labelFont), paint_(elementFonts) {
  paint_.numberFont = secondFont;
}

void HemTextDrawer::Draw(const HemImageElement& e, uint32_t colour) {
  paint_.color = colour;
  dc_.SelectObject(wl::TPen(colour, std::max(1, int(e.scale) * paint_.penScale)));
  dc_.SetTextColor(colour);
  if (e.kind != HemElementKind::Button) {
    HemDrawElement(dc_, e, paint_);
    return;
  }
  dc_.SaveDC();
  dc_.SelectObject(label_);
  HemDrawElement(dc_, e, paint_);
  dc_.RestoreDC();
}

void HemTextDrawer::DrawMarkButton(wl::TPoint at, uint32_t background, uint32_t text, const std::string& label) {
  const HemImageElement button = HemMarkButton(at, background, text, label);
  // In its own colour a button shows its own face.
  Draw(button, background);
}

wl::TFont HemMarkLabelFont() {
  wl::TFont f;
  f.height = -kLabelCharHeight;
  return f;
}

HemImageElement HemMarkButton(wl::TPoint at, uint32_t background, uint32_t text, std::string_view label) {
  HemImageElement button = HemImageElement::Button(at.x, at.y, background, HIE_BUTTON);
  button.fillColor = text;
  label = label.substr(0, std::min(label.size(), kHemMarkLabelChars));
  HemButtonSetLabel(button, label, kLabelCharWidth * int(label.size()), kLabelCharHeight);
  return button;
}
