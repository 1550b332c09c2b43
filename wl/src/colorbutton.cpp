// The colour button and the base of the train graph's property pages.
#include "wl/colorbutton.h"

namespace wl {

namespace {
// The system's three-dimensional edge, in pixels.
constexpr int kEdgeWidth = 2;
// In bytes of the caption string; longer captions are cut.
constexpr size_t kCaptionLimit = 99;
}  // namespace

ColorButton::ColorButton(TWindow* parent, int resourceId, TModule* module)
    : TButton(parent, resourceId, module), margin_(2 * kEdgeWidth) {}

ColorButton::~ColorButton() = default;

// Before the window exists the colours are only stored; SetupWindow then draws them.
void ColorButton::SetColors(TColor background, TColor text) {
  background_ = background;
  text_ = text;
  if (IsWindow()) Redraw();
}

void ColorButton::ClearColor() {
  background_ = kNoColor;
  if (IsWindow()) Redraw();
}

void ColorButton::SetupWindow() {
  TButton::SetupWindow();
  Redraw();
}

void ColorButton::Redraw() {
  // The caption is read only once, because the coloured face later sets the button's caption to
  // "". Reading it again would lose the text.
  if (!captionTaken_) {
    caption_ = GetCaption();
    if (caption_.size() > kCaptionLimit) caption_.resize(kCaptionLimit);
    captionTaken_ = true;
  }
  face_.reset();
  // Only the top byte is compared, so any value sharing it with kNoColor counts as no colour and
  // brings the plain caption back.
  if ((background_ >> 24) == (kNoColor >> 24)) {
    SetGlyph(nullptr);
    SetCaption(caption_.c_str());
    Invalidate(true);
    return;
  }
  TRect r = GetClientRect();
  // The margin of 4 comes off on both sides: a client area of 80 x 24 leaves a face of 72 x 16.
  r = TRect(0, 0, r.Width() - 2 * margin_, r.Height() - 2 * margin_);
  if (r.Width() <= 0 || r.Height() <= 0) {
    SetGlyph(nullptr);
    Invalidate(true);
    return;
  }
  TMemoryDC dc(r.Width(), r.Height(), background_ & 0xFFFFFF);
  if (!caption_.empty()) {
    dc.SelectObject(TFont());
    const TSize extent = dc.GetTextExtent(caption_);
    dc.SetTextColor(text_);
    dc.SetBkMode(TRANSPARENT);
    dc.IntersectClipRect(r);
    dc.TextOut((r.Width() - extent.cx) / 2, (r.Height() - extent.cy) / 2, caption_);
    dc.RestoreFont();
  }
  face_ = std::make_unique<TDib>();
  dc.CopyTo(*face_);
  // The caption is on the face; the button shows the face alone.
  SetCaption("");
  SetGlyph(face_.get());
  Invalidate(true);
}

TCommonPropertyPage::TCommonPropertyPage(TWindow*, TModule*) {}

// A page still open is closed as if cancelled.
TCommonPropertyPage::~TCommonPropertyPage() {
  if (IsWindow()) Destroy(IDCANCEL);
}

}  // namespace wl
