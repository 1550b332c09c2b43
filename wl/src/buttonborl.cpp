// The owner-drawn picture button of dialog templates.
#include "wl/buttonborl.h"

#include "wl/langpack.h"

namespace wl {

namespace {

// The colours of a three-dimensional edge, outer and inner line.
constexpr TColor kLight = Rgb(255, 255, 255), kFace = Rgb(227, 227, 227), kShadow = Rgb(160, 160, 160),
                 kDark = Rgb(0, 0, 0);

void Line(TDC& dc, int x0, int y0, int x1, int y1, TColor c) {
  dc.SelectObject(TPen(c));
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}

// A two-line edge along the four sides of `r`: raised has its light lines
// at the top and left, sunken at the bottom and right.
void DrawEdge(TDC& dc, const TRect& r, bool sunken) {
  const TColor outerTopLeft = sunken ? kShadow : kLight, outerBottomRight = sunken ? kLight : kDark;
  const TColor innerTopLeft = sunken ? kDark : kFace, innerBottomRight = sunken ? kFace : kShadow;
  const int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
  Line(dc, l, b, l, t, outerTopLeft);
  Line(dc, l, t, rt + 1, t, outerTopLeft);
  Line(dc, rt, t, rt, b, outerBottomRight);
  Line(dc, l, b, rt + 1, b, outerBottomRight);
  Line(dc, l + 1, b - 1, l + 1, t + 1, innerTopLeft);
  Line(dc, l + 1, t + 1, rt, t + 1, innerTopLeft);
  Line(dc, rt - 1, t + 1, rt - 1, b - 1, innerBottomRight);
  Line(dc, l + 1, b - 1, rt, b - 1, innerBottomRight);
  dc.RestorePen();
}

// Every other pixel of the picture's place in the highlight colour.
void DrawDithered(TDC& dc, TPoint at, const TDib& picture) {
  const TColor highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = (y & 1); x < picture.Width(); x += 2) dc.SetPixel(at.x + x, at.y + y, highlight);
}

// A dotted rectangle along the inside of `r`.
void DrawFocus(TDC& dc, const TRect& r) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  for (int x = r.left; x < r.right; x += 2) {
    dc.SetPixel(x, r.top, kDark);
    dc.SetPixel(x, r.bottom - 1, kDark);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    dc.SetPixel(r.left, y, kDark);
    dc.SetPixel(r.right - 1, y, kDark);
  }
}

}  // namespace

TButtonBorl::TButtonBorl(TWindow* parent, int controlId, TModule* module)
    : TButton(parent, controlId, module), controlId_(controlId) {}

TButtonBorl::~TButtonBorl() = default;

void TButtonBorl::SetupWindow() {
  TButton::SetupWindow();
  if ((Attr.Style & BS_TYPEMASK) != BS_OWNERDRAW || (Attr.Style & BS_BITMAP)) return;
  SetStyle(BS_OWNERDRAW, true);
  const TModule* module = GetModule();
  const TLangPack* pack = module ? module->Pack() : nullptr;
  const std::string path = pack ? pack->BitmapPath(static_cast<unsigned>(controlId_) + 1000) : std::string();
  auto picture = std::make_unique<TDib>();
  if (!path.empty() && picture->LoadFile(path) && picture->IsOk()) picture_ = std::move(picture);
}

void TButtonBorl::DrawItem(TDC& dc, const TRect& rect, unsigned state) {
  TButton::DrawItem(dc, rect, state);
  if (!picture_) return;
  const bool selected = (state & ODS_SELECTED) != 0;
  const TPoint at = selected ? TPoint(1, 1) : TPoint(0, 0);
  dc.DrawDib(at, *picture_);
  if (state & ODS_DISABLED) DrawDithered(dc, at, *picture_);
  DrawEdge(dc, rect, selected);
  if (state & ODS_FOCUS) DrawFocus(dc, TRect(rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4));
}

}  // namespace wl
