/*
 * Draws shaded gauges and window captions in memory and hands them out as finished bitmaps. Both
 * kinds of picture are cut into bands a 64th of the width, at least one pixel wide, whose colour
 * rises from black towards a given colour. The gauge control and the caption helper each keep
 * their last pictures and build new ones only when the inputs they compare have changed. The
 * caption helper also relies on its owner to report activation, text and system colour changes
 * through its Ev methods.
 */
#include "wl/shade.h"

#include <algorithm>

#include "impl.h"
#include "wl/window.h"

namespace wl {

// Fills a diagonal stripe from the top right corner to the bottom left one. In a client area of
// 200 by 100 the corners are (180,0), (200,0), (200,20), (20,100), (0,100) and (0,80).
void FillPolygon(TWindow& window, TDC& dc, TColor color) {
  const TRect c = window.GetClientRect();
  const TPoint corners[6] = {{c.right - 20, c.top},   {c.right, c.top},   {c.right, c.top + 20},
                             {c.left + 20, c.bottom}, {c.left, c.bottom}, {c.left, c.bottom - 20}};
  // The pen and brush selected below are put back by RestoreDC, so the caller's DC keeps its own.
  const int saved = dc.SaveDC();
  dc.SelectObject(TPen(color, 1));
  dc.SelectObject(TBrush(color));
  dc.Polygon(corners, 6);
  dc.RestoreDC(saved);
}

// Returns how many of the 64 bands are lit. A value outside the range is clamped first; 50 in
// 0..200 gives 50 * 64 / 200 = 16. The arithmetic is in long long because max - min and the
// product can exceed an int.
int ShadeGaugeBands(int min, int max, int value) {
  if (max <= min) return 0;  // no range: nothing filled (and no division by zero)
  const long long v = std::clamp<long long>(value, min, max) - min;
  return static_cast<int>(v * 64 / (static_cast<long long>(max) - min));
}

namespace {

// One colour channel of `c` (0 red, 1 green, 2 blue) times `f`, truncated.
int Channel(TColor c, int which, double f) { return static_cast<int>(((c >> (8 * which)) & 0xFF) * f); }

}  // namespace

std::unique_ptr<TDib> ShadeGaugePicture(const TSize& inner, int min, int max, int value, TColor bar,
                                        const std::string& text) {
  const int w = std::max(1, inner.cx), h = std::max(1, inner.cy);
  const TColor face = GetSysColor(COLOR_BTNFACE);
  TMemoryDC dc(w, h, face);
  const int bands = ShadeGaugeBands(min, max, value);
  // The filled width is computed in pixels, apart from the band count, since whole bands rarely
  // add up to it.
  const int filled = max > min ? static_cast<int>(static_cast<long long>(w) * (std::clamp(value, min, max) - min) /
                                                  (static_cast<long long>(max) - min))
                               : 0;
  const int band = std::max(1, w / 64);
  for (int i = 0; i < bands; ++i) {
    // Each channel times 1 - (1 - i/64)^2: dark at the left, quickly nearing
    // the bar colour.
    const double f = 1.0 - (1.0 - i / 64.0) * (1.0 - i / 64.0);
    const TColor c = Rgb(Channel(bar, 0, f), Channel(bar, 1, f), Channel(bar, 2, f));
    const int left = i * band;
    // The last lit band is stretched to the exact end of the filled part. With a width of 200 and
    // a half-full gauge, filled is 100, bands 32 and band 3: the first 31 bands reach 93 and the
    // last covers 93 to 100. In pictures narrower than 64 pixels, bands starting beyond filled are
    // skipped.
    const int right = i == bands - 1 ? filled : std::min(filled, left + band);
    if (right > left) dc.FillRect(TRect(left, 0, right, h), TBrush(c));
  }
  if (filled < w) dc.FillRect(TRect(filled, 0, w, h), TBrush(face));
  if (!text.empty()) {
    dc.SelectObject(TFont("Times New Roman Cyr", -std::max(1, h / 2), FW_BOLD));
    dc.SetBkMode(TRANSPARENT);
    const TSize extent = dc.GetTextExtent(text);
    // Text that doesn't fit in both directions isn't centred, so its beginning stays in view.
    const unsigned format = DT_SINGLELINE | DT_NOPREFIX | (extent.cx < w && extent.cy < h ? DT_CENTER | DT_VCENTER : 0);
    const TRect whole(0, 0, w, h);
    // In the face colour over everything, then in the bar colour over the
    // empty part.
    dc.SetTextColor(face);
    TRect r = whole;
    dc.DrawText(text, r, format);
    if (filled < w) {
      // The second pass draws the same text at the same place, clipped to the empty part, so a
      // letter crossing the boundary changes colour in the middle.
      dc.SelectClipRect(TRect(filled, 0, w, h));
      dc.SetTextColor(bar);
      r = whole;
      dc.DrawText(text, r, format);
      dc.RemoveClip();
    }
  }
  auto dib = std::make_unique<TDib>();
  dc.CopyTo(*dib);
  return dib;
}

int ShadeCaptionBandWidth(int width) { return std::max(1, width / 64); }

std::unique_ptr<TDib> ShadeCaptionPicture(const TSize& size, TColor base, bool active, const std::string& text,
                                          int buttons, int buttonWidth) {
  const int w = std::max(1, size.cx), h = std::max(1, size.cy);
  TMemoryDC dc(w, h, Rgb(0, 0, 0));
  const int band = ShadeCaptionBandWidth(w);
  for (int i = 0; i < 64; ++i) {
    const int left = i * band;
    if (left >= w) break;
    const double f = i / 64.0;
    // The 64th band takes up the division's remainder: at a width of 200 the bands are 3 wide, and
    // the last runs from 189 to 200.
    const int right = i == 63 ? w : std::min(w, left + band);
    dc.FillRect(TRect(left, 0, right, h), TBrush(Rgb(Channel(base, 0, f), Channel(base, 1, f), Channel(base, 2, f))));
  }
  buttons = std::max(0, buttons);
  buttonWidth = std::max(0, buttonWidth);
  // The caption buttons, from the right edge leftwards.
  for (int b = 0; b < buttons; ++b) {
    // Each button leaves two pixels free at its right, top and bottom. With w 200 and buttonWidth
    // 20 the first spans 180 to 198, the second 160 to 178.
    const TRect r(w - (b + 1) * buttonWidth, 2, w - b * buttonWidth - 2, h - 2);
    if (r.IsEmpty()) continue;
    dc.FillRect(r, TBrush(GetSysColor(COLOR_BTNFACE)));
    dc.FrameRect(r, TBrush(GetSysColor(COLOR_BTNSHADOW)));
  }
  const int textRight = std::max(2, w - buttons * buttonWidth);
  if (!text.empty()) {
    const TColor inactive = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    // The text is split before the first " -": "Editor - file" gives the bold title "Editor" and
    // the rest " - file". Without that mark the whole text is the rest, in the normal font.
    const size_t split = text.find(" -");
    const std::string title = split == std::string::npos ? std::string() : text.substr(0, split);
    const std::string rest = split == std::string::npos ? text : text.substr(split);
    const int fontHeight = -std::max(1, h * 2 / 3);
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS;
    dc.SetBkMode(TRANSPARENT);
    int x = 2;
    if (!title.empty()) {
      dc.SelectObject(TFont("Times New Roman Cyr", fontHeight, FW_BOLD));
      dc.SetTextColor(active ? kShadeTitleColour : inactive);
      TRect r(x, 0, textRight, h);
      dc.DrawText(title, r, format);
      // Measured while the bold font is still selected; after the next SelectObject the width
      // would be wrong.
      x = std::min(textRight, x + dc.GetTextExtent(title).cx);
    }
    if (x < textRight) {
      dc.SelectObject(TFont(nullptr, fontHeight, FW_NORMAL));
      dc.SetTextColor(active ? kShadeRestColour : inactive);
      TRect r(x, 0, textRight, h);
      dc.DrawText(rest, r, format);
    }
  }
  auto dib = std::make_unique<TDib>();
  dc.CopyTo(*dib);
  return dib;
}

TShadeCaption::TShadeCaption(TColor activeColour) : activeColour_(activeColour) {}
TShadeCaption::~TShadeCaption() = default;

// Keeps one picture for the active and one for the inactive state, so switching between them needs
// no drawing. The returned reference holds until the pictures are next dropped.
const TDib& TShadeCaption::CaptionPicture(const TWindow& window, const TSize& size, int buttons, int buttonWidth) {
  const std::string text = window.GetCaption();
  // Only the length of the text is compared, so a new text of equal length must be reported
  // through EvSetText. The length is stored plus one, which leaves 0 to mean that nothing matches,
  // not even an empty text.
  if (!(size == size_) || text.size() + 1 != textLength_) {
    pictures_[0].reset();
    pictures_[1].reset();
    size_ = size;
    textLength_ = text.size() + 1;
  }
  std::unique_ptr<TDib>& picture = pictures_[active_ ? 1 : 0];
  if (!picture)
    picture = ShadeCaptionPicture(size, active_ ? activeColour_ : GetSysColor(COLOR_INACTIVECAPTION), active_, text,
                                  buttons, buttonWidth);
  return *picture;
}

// A disabled window counts as inactive. Returns true only if the state changed, and so another
// picture is due.
bool TShadeCaption::EvNcActivate(const TWindow& window, bool active) {
  const bool now = window.IsWindowEnabled() && active;
  if (now == active_) return false;
  active_ = now;
  return true;
}

void TShadeCaption::EvSetText() {
  textLength_ = 0;
  pictures_[0].reset();
  pictures_[1].reset();
}

// The pictures contain system colours, so they are dropped just as for a new text.
void TShadeCaption::EvSysColorChange() { EvSetText(); }

TShadeGauge::TShadeGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool isHorizontal,
                         int margin, TModule* module)
    : TGauge(parent, title, id, x, y, w, h, isHorizontal, margin, module) {}

void TShadeGauge::MakeWidget() { Impl()->widget = new TWindowWidget(this, OwnerWidget(GetParent())); }

// When the frame and margin use up the client area, the right and bottom edges stop at the left
// and top ones, giving an empty rectangle instead of an inverted one.
TRect TShadeGauge::InnerRect() const {
  const TRect c = GetClientRect();
  const int shrink = 1 + GetMargin();  // the frame's border and the margin
  return TRect(c.left + shrink, c.top + shrink, std::max(c.left + shrink, c.right - shrink),
               std::max(c.top + shrink, c.bottom - shrink));
}

void TShadeGauge::Paint(TDC& dc, bool, TRect&) {
  const TRect c = GetClientRect();
  dc.FillRect(c, TBrush(GetSysColor(COLOR_BTNFACE)));
  dc.FrameRect(c, TBrush(GetSysColor(COLOR_BTNSHADOW)));
  const TRect inner = InnerRect();
  if (inner.IsEmpty()) return;
  Key key;
  key.size = inner.Size();
  GetRange(key.min, key.max);
  key.value = GetValue();
  key.color = GetColor();
  key.text = GetCaption();
  // A repaint with unchanged size, range, value, colour and text just copies the kept picture.
  if (!picture_ || !(key == key_)) {
    picture_ = ShadeGaugePicture(key.size, key.min, key.max, key.value, key.color, key.text);
    key_ = std::move(key);
  }
  dc.DrawDib(inner.TopLeft(), *picture_);
}

}  // namespace wl
