#pragma once
// Shaded drawing for the program's windows: the progress gauge drawn
// with a gradient and a two-coloured label (TShadeGauge), and the diagonal
// band across a window's client area (FillPolygon). GUI thread only.
#include <memory>
#include <string>

#include "wl/dc.h"
#include "wl/dialog.h"

namespace wl {

// The six-cornered band from the top right to the bottom left of the
// window's client area, pen and brush of `color`, in `dc` (the window's
// painting context, which clips it to the update region).
void FillPolygon(TWindow& window, TDC& dc, TColor color);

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
