#pragma once
// The drawable pieces of the players' actions report: a box filled with its
// colour and outlined with the context's current pen, and a box with a text
// centred in it (the header, the section and station rows).
#include <cstdint>
#include <string>

#include "ReportBars.h"

namespace wl {
class TDC;
}

namespace tallyhold {

class ReportItem {
 public:
  virtual ~ReportItem() = default;
  // Fills the box with the colour, then outlines it with the current pen
  // from the left top down, along the bottom, up the right and back.
  virtual void Draw(wl::TDC& dc) const;

  ReportBox box;
  uint32_t colour = 0xFFFFFF;  // a Windows colour value, red in the low byte
};

class ReportTextItem : public ReportItem {
 public:
  // The box, and the text (the program's code page) centred in it, word
  // broken, when the box is at least as high as the text.
  void Draw(wl::TDC& dc) const override;
  // The width and height of the text as drawing would lay it out (multi-
  // line, word breaks).
  static std::pair<int32_t, int32_t> Measure(wl::TDC& dc, const std::string& text);

  std::string text;
};

}  // namespace tallyhold
