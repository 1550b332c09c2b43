/*
 * Shows a label with two speeds and their ratio as text on a control bar button. SetRatio and
 * Clear compose the text and report a changed glyph, and GetGlyphDib paints the text into a
 * bitmap. The free functions look a gadget up by its id, do nothing if the bar has no ratio gadget
 * under it, and repaint the bar after a change. ShowIndicatorSpeeds feeds them from the category
 * table, using the category's key as the gadget id.
 */
#include "HemWindow/RatioGadget.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Hem/TrainCategories.h"
#include "wl/dc.h"

namespace {
constexpr int kAverageCharWidth = 7;
}  // namespace

TRatioGadget::TRatioGadget(unsigned id, std::string label, int widthChars, uint32_t textColor, uint32_t background)
    : wl::TButtonGadget(0, id, Command, true),
      label_(std::move(label)),
      text_(label_),
      widthChars_(widthChars),
      textColor_(textColor),
      background_(background) {}

// The width is an estimate and ignores the text: 20 characters give 20 * 7 + 4 = 144 pixels. A
// count below 1 is taken as 1, so the bitmap has a width.
int TRatioGadget::PixelWidth() const { return std::max(1, widthChars_) * kAverageCharWidth + 4; }

std::unique_ptr<wl::TDib> TRatioGadget::GetGlyphDib() {
  const int w = PixelWidth(), h = wl::TControlBar::kButtonSide - 4;
  wl::TMemoryDC dc(w, h, background_);
  dc.SelectObject(font_);
  dc.SetTextColor(textColor_);
  dc.SetBkMode(wl::TRANSPARENT);
  wl::TRect r(2, 0, w, h);
  dc.DrawText(text_, r, wl::DT_LEFT | wl::DT_VCENTER | wl::DT_SINGLELINE | wl::DT_NOPREFIX);
  auto dib = std::make_unique<wl::TDib>();
  dc.CopyTo(*dib);
  return dib;
}

void TRatioGadget::SetRatio(double sectional, double running, double ratio) {
  values_[0] = sectional;
  values_[1] = running;
  values_[2] = ratio;
  // With 45, 60 and 0.75 the label is followed by " 45.00/60.00=0.75". Longer output is cut to fit
  // the buffer.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " %.2f/%.2f=%.2f", sectional, running, ratio);
  text_ = label_ + numbers;
  GlyphChanged();
}

void TRatioGadget::Clear() {
  values_[0] = values_[1] = values_[2] = 0;
  text_ = label_ + " -/-";
  GlyphChanged();
}

// Composes the text again from the kept values; three zeros stand for the cleared state.
void TRatioGadget::Refresh() {
  if (values_[0] == 0 && values_[1] == 0 && values_[2] == 0)
    Clear();
  else
    SetRatio(values_[0], values_[1], values_[2]);
}

// Returns a reference, so callers can set the shared pointer as well as read it. It is null until
// someone does.
wl::TControlBar*& HemIndicatorBar() {
  static wl::TControlBar* bar = nullptr;
  return bar;
}

namespace {
TRatioGadget* RatioGadgetOf(wl::TControlBar* bar, unsigned id) {
  // The cast also gives null when the id belongs to a gadget of another type.
  return bar ? dynamic_cast<TRatioGadget*>(bar->GadgetWithId(id)) : nullptr;
}
void Repaint(wl::TControlBar* bar) {
  if (bar && bar->IsWindow()) bar->Invalidate(false);
}
}  // namespace

void SetRatioGadget(wl::TControlBar* bar, unsigned id, double sectional, double running, double ratio) {
  if (TRatioGadget* g = RatioGadgetOf(bar, id)) {
    g->SetRatio(sectional, running, ratio);
    Repaint(bar);
  }
}

void ClearRatioGadget(wl::TControlBar* bar, unsigned id) {
  if (TRatioGadget* g = RatioGadgetOf(bar, id)) {
    g->Clear();
    Repaint(bar);
  }
}

void ShowIndicatorSpeeds(wl::TControlBar* bar, const TrainCategoryTable& indicators) {
  if (!bar) return;
  for (const TrainCategoryRow& row : indicators.rows) {
    if ((row.flags & kCategoryCounted) == 0) continue;
    // A ratio of zero is shown as dashes, not as numbers.
    if (row.ratio == 0)
      ClearRatioGadget(bar, row.Key());
    else
      SetRatioGadget(bar, row.Key(), row.sectionalSpeed, row.runningSpeed, row.ratio);
  }
}
