#pragma once
// A push button of a dialog template that shows a picture when the
// template makes it owner-drawn ("ownerdraw"): the picture is the bitmap
// of id (control id + 1000) in the pack of the module the button is given;
// the application's own module holds none, and a button without a picture
// draws nothing. Pressed, the picture sits one pixel right and down in a
// sunken edge, otherwise at the corner in a raised one; disabled, it is
// drawn again dithered with the highlight colour; with the focus, a dotted
// rectangle runs 4 pixels inside the edge. A button that is not owner-drawn
// is a plain push button.
#include <memory>

#include "wl/dc.h"
#include "wl/dialog.h"

namespace wl {

class TButtonBorl : public TButton {
 public:
  TButtonBorl(TWindow* parent, int controlId, TModule* module = nullptr);
  ~TButtonBorl() override;

  void SetupWindow() override;
  void DrawItem(TDC& dc, const TRect& rect, unsigned state) override;
  bool HasPicture() const { return picture_ != nullptr; }

 private:
  int controlId_;
  std::unique_ptr<TDib> picture_;
};

}  // namespace wl
