#pragma once
// Shaded drawing for the program's windows: the progress gauge drawn
// with a gradient and a two-coloured label (TShadeGauge), and the diagonal
// band across a window's client area (FillPolygon). GUI thread only.
#include <memory>
#include <string>

#include "wl/dc.h"
#include "wl/dialog.h"

namespace wl {

// The colours of window captions (GetSysColor).
enum : int { COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_CAPTIONTEXT = 9, COLOR_INACTIVECAPTIONTEXT = 19 };

// The six-cornered band from the top right to the bottom left of the
// window's client area, pen and brush of `color`, in `dc` (the window's
// painting context, which clips it to the update region).
void FillPolygon(TWindow& window, TDC& dc, TColor color);

// The caption picture of a window with a shaded caption: `size` pixels in
// 64 vertical bands (each max(1, width / 64) wide, the last reaching the
// right edge) from black to `base`; the window text (interface code page)
// split at its first " -": the part before in the bold title font, light
// yellow when `active`, the rest in the caption font, white when `active`;
// a text without " -" wholly in the caption font, white. Inactive text is in
// the inactive-caption text colour. The text starts at x = 2 and stays out
// of the `buttons` caption buttons (each `buttonWidth` wide) at the right,
// which are drawn from the right edge leftwards.
std::unique_ptr<TDib> ShadeCaptionPicture(const TSize& size, TColor base, bool active, const std::string& text,
                                          int buttons, int buttonWidth);
// The width of a band of a caption `width` pixels wide.
int ShadeCaptionBandWidth(int width);
inline constexpr TColor kShadeTitleColour = Rgb(255, 255, 128);  // light yellow
inline constexpr TColor kShadeRestColour = Rgb(255, 255, 255);

// The second base of a window whose caption is shaded: it keeps the look
// (active or not), the active colour given at construction, and the caption
// pictures of both looks, reused until the caption's size or the length of
// the window text changes.
class TShadeCaption {
 public:
  explicit TShadeCaption(TColor activeColour);
  virtual ~TShadeCaption();
  TShadeCaption(const TShadeCaption&) = delete;
  TShadeCaption& operator=(const TShadeCaption&) = delete;

  // The caption picture of `window` (its caption text, `size` pixels) in
  // the current look; `buttons` caption buttons of `buttonWidth` each.
  const TDib& CaptionPicture(const TWindow& window, const TSize& size, int buttons = 1, int buttonWidth = 18);
  // Activation: the look becomes active only when the window is enabled
  // and the activation says so; true when the look changed (the caption is
  // then to be drawn again).
  bool EvNcActivate(const TWindow& window, bool active);
  // A new window text: the pictures are made again at the next drawing.
  void EvSetText();
  // System settings or colours changed: pictures dropped.
  void EvSysColorChange();
  bool IsActive() const { return active_; }
  TColor ActiveColour() const { return activeColour_; }

 private:
  bool active_ = false;
  TColor activeColour_;
  size_t textLength_ = 0;  // length + 1 of the text the pictures were made for, 0 none
  TSize size_;
  std::unique_ptr<TDib> pictures_[2];  // inactive, active
};

// The number of 64ths of the gauge's range that `value` fills (0 to 64).
int ShadeGaugeBands(int min, int max, int value);

// The gauge's picture of `inner` pixels: the filled part in bands that grow
// from black towards `bar`, the rest in the 3-D face colour, and `text`
// (interface code page) in the face colour over the filled part and in the
// bar colour over the rest.
std::unique_ptr<TDib> ShadeGaugePicture(const TSize& inner, int min, int max, int value, TColor bar,
                                        const std::string& text);

// A gauge drawn as ShadeGaugePicture within its frame and margin. Its label
// is its caption (SetCaption). The picture is kept until the label, the
// value, the range, the colour or the size changes.
class TShadeGauge : public TGauge {
 public:
  TShadeGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool isHorizontal = true,
              int margin = 1, TModule* module = nullptr);
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // The rectangle the picture fills: the client less the border and margin.
  TRect InnerRect() const;

 protected:
  void MakeWidget() override;

 private:
  struct Key {
    TSize size;
    int min = 0, max = 0, value = 0;
    TColor color = 0;
    std::string text;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  std::unique_ptr<TDib> picture_;
};

}  // namespace wl
