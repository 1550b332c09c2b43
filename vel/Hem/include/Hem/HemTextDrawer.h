#pragma once
// `HemTextDrawer`: what the image elements are drawn with. It holds the
// device context, the font of the mark buttons' labels, the font of the
// other element texts and the paint context (the colours that erase or
// highlight, the pen scale). The graph's surface and the mark set-up's
// sample both draw through it, so a sample shows a mark as the graph does.
#include <cstdint>
#include <string>

#include "Hem/HemImage.h"
#include "wl/dc.h"

class HemTextDrawer {
 public:
  // Mode 0 draws mark buttons with their labels; it is the only mode the
  // graph uses.
  static constexpr uint8_t kButtonMode = 0;

  HemTextDrawer(wl::TDC& dc, uint8_t mode, const wl::TFont& labelFont, const wl::TFont& secondFont,
                const HemPaintContext& elementFonts);

  // Draws an element in `colour` (its thread's colour, the highlight, or
  // the background to erase it): the pen of the element's width times the
  // pen scale, the text colour, and a mark button's label in the label font.
  void Draw(const HemImageElement& e, uint32_t colour);
  // Draws a mark button of a type's colours and label, anchored at `at`:
  // the one form of a mark, wherever it is shown.
  void DrawMarkButton(wl::TPoint at, uint32_t background, uint32_t text, const std::string& label);

  uint8_t Mode() const { return mode_; }
  const wl::TFont& LabelFont() const { return label_; }
  const HemPaintContext& Paint() const { return paint_; }
  // The two points a drawing may remember, (-1, -1) until then.
  wl::TPoint first{-1, -1}, second{-1, -1};

 private:
  wl::TDC& dc_;
  uint8_t mode_;
  wl::TFont label_;
  HemPaintContext paint_;
};

// The font of the mark buttons' labels. The buttons are laid out for its
// digits (HemButtonSetLabel with 6 x 11 pixels a character).
wl::TFont HemMarkLabelFont();
// Lays a mark button out at `at` for `label` in the label font's digit
// cells, in the type's background (face) and text colours.
HemImageElement HemMarkButton(wl::TPoint at, uint32_t background, uint32_t text, std::string_view label);
