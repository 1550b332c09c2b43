#pragma once
// The ratio gadget: one field of the train graph's indicator bar per
// counted category, showing the category's short name followed by its
// sectional speed, running speed and their ratio. The indicator bar itself
// belongs to the shell; the graph reaches it through `HemIndicatorBar` to
// show the speeds after the sums were recomputed.
#include <memory>
#include <string>

#include "wl/controlbar.h"
#include "wl/gadget.h"

class TrainCategoryTable;

class TRatioGadget : public wl::TButtonGadget {
 public:
  // `label` in the interface code page; `widthChars` average characters
  // wide; colours are 0x00BBGGRR.
  TRatioGadget(unsigned id, std::string label, int widthChars, uint32_t textColor, uint32_t background);
  bool IsIndicator() const override { return true; }
  std::unique_ptr<wl::TDib> GetGlyphDib() override;

  // The label followed by " %.2f/%.2f=%.2f" of the three values.
  void SetRatio(double sectional, double running, double ratio);
  // All three values 0 and the label followed by " -/-".
  void Clear();
  // The stored values shown again (Clear when all are 0).
  void Refresh();
  const std::string& Text() const { return text_; }
  const std::string& Label() const { return label_; }
  // The gadget's width in pixels on the bar.
  int PixelWidth() const;
  void SetFont(const wl::TFont& font) {
    font_ = font;
    GlyphChanged();
  }

 private:
  std::string label_, text_;
  int widthChars_;
  uint32_t textColor_, background_;
  double values_[3] = {0, 0, 0};
  wl::TFont font_{"DejaVu Sans", -12};
};

// The indicator bar of the train graph while it exists (set by the shell),
// else none.
wl::TControlBar*& HemIndicatorBar();
// The ratio gadget of `id` on the bar set to the values / cleared; nothing
// when the bar has no such gadget.
void SetRatioGadget(wl::TControlBar* bar, unsigned id, double sectional, double running, double ratio);
void ClearRatioGadget(wl::TControlBar* bar, unsigned id);
// After the sums were recomputed: every counted indicator row's gadget
// shows its speeds, or is cleared when its ratio is 0.
void ShowIndicatorSpeeds(wl::TControlBar* bar, const TrainCategoryTable& indicators);
