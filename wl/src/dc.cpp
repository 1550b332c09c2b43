// Device contexts over the toolkit's painter, memory contexts and pictures.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <vector>

#include "impl.h"
#include "wl/shade.h"

namespace wl {

// A colour built this way is opaque, and FromQColor drops the alpha on the way back, so
// transparency can't travel through TColor.
QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

// Fallback for a context with no selected font, and the base TemplateFont starts from, so a change
// here alters drawn text and the size of dialogs alike.
QFont InterfaceFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSize(9);
  return f;
}

// What SaveDC copies and RestoreDC brings back. Mapping, pen, brush, font and clip are mirrored in
// the painter; text colours, modes, alignment and the current point are read from here when
// something is drawn. A new field that affects the painter needs handling in both Apply and
// ApplyChanged.
struct DcState {
  TPen pen;
  TBrush brush;
  TFont font;
  bool fontSelected = false;
  TColor textColor = 0, bkColor = Rgb(255, 255, 255);
  int bkMode = OPAQUE;
  unsigned textAlign = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  TPoint winOrg, vpOrg;
  TSize winExt{1, 1}, vpExt{1, 1};
  TPoint current;
  // Separates "no clip" from an empty clip: intersecting two disjoint rectangles leaves this true
  // with an empty region.
  bool clipped = false;
  QRegion clip;  // device units
};

// Both pointers are borrowed: the painter comes from MakePainterDC, SetDcPainter or a memory
// context, and it must be set before anything is selected or drawn. A non-null image makes direct
// pixel access possible.
struct TDC::Impl {
  QPainter* painter = nullptr;
  QImage* image = nullptr;  // memory contexts
  DcState s;
  std::vector<DcState> saved;

  // The viewport extent that the isotropic mode actually uses.
  void EffectiveExt(double& sx, double& sy) const {
    if (s.mapMode == MM_TEXT) {
      sx = sy = 1.0;
      return;
    }
    // A window extent of zero counts as 1, which keeps the division defined.
    double wx = s.winExt.cx ? s.winExt.cx : 1, wy = s.winExt.cy ? s.winExt.cy : 1;
    sx = s.vpExt.cx / wx;
    sy = s.vpExt.cy / wy;
    // Isotropic mode takes the smaller scale for both axes but keeps each sign, so a flipped axis
    // stays flipped. Window 100 by 100 with viewport 200 by -300 gives scales 2 and -3, which
    // become 2 and -2.
    if (s.mapMode == MM_ISOTROPIC) {
      double m = std::min(std::fabs(sx), std::fabs(sy));
      sx = sx < 0 ? -m : m;
      sy = sy < 0 ? -m : m;
    }
  }
  // Folds both origins into one offset. With winOrg.x 10, vpOrg.x 5 and scale 2 the offset is 5 -
  // 20 = -15, so logical 12 maps to 24 - 15 = 9, the same as (12 - 10) * 2 + 5.
  QTransform Transform() const {
    double sx, sy;
    EffectiveExt(sx, sy);
    // device = (logical - winOrg) * scale + vpOrg
    return QTransform(sx, 0, 0, sy, s.vpOrg.x - s.winOrg.x * sx, s.vpOrg.y - s.winOrg.y * sy);
  }
  // The painter takes the whole state. Every operation that changes the
  // painter beyond this state puts it back (save / restore), so the
  // selections below may set only the part they change.
  void Apply() {
    painter->setWorldTransform(Transform());
    ApplyPen();
    ApplyBrush();
    painter->setFont(MakeFont());
    painter->setClipping(false);
    if (s.clipped) {
      // The painter reads a clip region in the coordinates active at the call. The region is in
      // device units, so the transform is the identity while it is set and the mapping returns
      // afterwards.
      painter->setWorldTransform(QTransform());
      painter->setClipRegion(s.clip);
      painter->setWorldTransform(Transform());
    }
  }
  // Brings the painter from the state `was` to the current one, setting
  // only what differs (a restore after drawing one element mostly changes
  // nothing, and a font or a clip region costs far more than the drawing).
  void ApplyChanged(const DcState& was) {
    const bool mapping = was.mapMode != s.mapMode || was.winOrg.x != s.winOrg.x || was.winOrg.y != s.winOrg.y ||
                         was.vpOrg.x != s.vpOrg.x || was.vpOrg.y != s.vpOrg.y || was.winExt.cx != s.winExt.cx ||
                         was.winExt.cy != s.winExt.cy || was.vpExt.cx != s.vpExt.cx || was.vpExt.cy != s.vpExt.cy;
    if (mapping) painter->setWorldTransform(Transform());
    if (was.pen.color != s.pen.color || was.pen.width != s.pen.width || was.pen.style != s.pen.style) ApplyPen();
    if (was.brush.color != s.brush.color || was.brush.hollow != s.brush.hollow) ApplyBrush();
    const TFont& a = was.font;
    const TFont& b = s.font;
    // The font fields count only while a font is selected; otherwise MakeFont ignores them and a
    // difference needs no work.
    if (was.fontSelected != s.fontSelected ||
        (s.fontSelected && (a.face != b.face || a.height != b.height || a.weight != b.weight || a.italic != b.italic ||
                            a.underline != b.underline || a.strikeOut != b.strikeOut)))
      painter->setFont(MakeFont());
    // Two unclipped states are equal whatever region they still hold. A change from clipped to
    // unclipped ends after setClipping(false).
    if (was.clipped != s.clipped || (s.clipped && was.clip != s.clip)) {
      painter->setClipping(false);
      if (s.clipped) {
        painter->setWorldTransform(QTransform());
        painter->setClipRegion(s.clip);
        painter->setWorldTransform(Transform());
      }
    }
  }
  void ApplyPen() {
    QPen pen;
    // Has to be tested before the table lookup, whose clamp would turn the null style into a
    // visible line.
    if (s.pen.style == PS_NULL) {
      pen = QPen(Qt::NoPen);
    } else {
      pen = QPen(ToQColor(s.pen.color));
      Qt::PenStyle st[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
      // The style is the index into the table; values outside 0 to 4 take the nearest end, so 9
      // draws as dash-dot-dot.
      pen.setStyle(st[std::clamp(s.pen.style, 0, 4)]);
      // Widths of 0 and 1 are one device pixel at any scale. A wider pen follows the mapping:
      // width 3 at scale 2 covers 6 pixels.
      if (s.pen.width <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
      } else {
        pen.setWidth(s.pen.width);
      }
    }
    painter->setPen(pen);
  }
  // The clip stays in device units when the mapping changes.
  void ApplyTransform() { painter->setWorldTransform(Transform()); }
  void ApplyBrush() { painter->setBrush(s.brush.hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(s.brush.color))); }
  QFont MakeFont() const {
    if (!s.fontSelected) return InterfaceFont();
    QFont f(QString::fromStdString(s.font.face));
    // The sign of the height is dropped, so -12 and 12 both ask for 12 pixels; 0 leaves the
    // toolkit's default size.
    int h = std::abs(s.font.height);
    if (h > 0) f.setPixelSize(h);
    // Weights collapse to two steps: FW_BOLD and above is bold, anything lighter is normal.
    f.setWeight(s.font.weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(s.font.italic);
    f.setUnderline(s.font.underline);
    f.setStrikeOut(s.font.strikeOut);
    return f;
  }
  QRect LogicalToDevice(const TRect& r) const { return Transform().mapRect(ToQRect(r)); }
};

// The painter is still null here. A creator attaches one and then runs Apply, which brings the
// painter in line with the state.
TDC::TDC() : impl_(std::make_unique<Impl>()) {}

// A context whose painter has just begun on its device takes its state.
void ApplyDcState(TDC& dc) { dc.GetImpl()->Apply(); }
// Only swaps the pointer. The new painter knows nothing of the selected pen, font or clip until
// ApplyDcState is called.
void SetDcPainter(TDC& dc, QPainter* painter) { dc.GetImpl()->painter = painter; }
TDC::~TDC() = default;

// Borrows the painter, which must outlive the context. Apply replaces its transform, pen, brush,
// font and clip, and nothing puts them back at the end, so a caller that still needs its own state
// saves the painter first, as OwnerDrawnItems does.
std::unique_ptr<TDC> MakePainterDC(QPainter& painter) {
  struct PainterDC : TDC {
    explicit PainterDC(QPainter& p) {
      impl_->painter = &p;
      impl_->Apply();
    }
  };
  return std::make_unique<PainterDC>(painter);
}

// The choice goes into the state as well as the painter, because ApplyChanged later compares
// states and never asks the painter what it holds.
void TDC::SelectObject(const TPen& pen) { impl_->s.pen = pen; impl_->ApplyPen(); }
void TDC::SelectObject(const TBrush& brush) { impl_->s.brush = brush; impl_->ApplyBrush(); }
void TDC::SelectObject(const TFont& font) {
  impl_->s.font = font;
  impl_->s.fontSelected = true;
  impl_->Apply();
}
void TDC::RestorePen() { SelectObject(TPen()); }
void TDC::RestoreBrush() { SelectObject(TBrush()); }
// The font last selected stays in the state but no longer counts; MakeFont falls back to the
// interface font.
void TDC::RestoreFont() {
  impl_->s.fontSelected = false;
  impl_->Apply();
}
const TPen& TDC::GetPen() const { return impl_->s.pen; }
const TBrush& TDC::GetBrush() const { return impl_->s.brush; }

// Returns the previous value so that a caller can put it back. The painter is untouched, since the
// text methods read these settings on each call.
TColor TDC::SetTextColor(TColor c) { return std::exchange(impl_->s.textColor, c); }
TColor TDC::SetBkColor(TColor c) { return std::exchange(impl_->s.bkColor, c); }
TColor TDC::GetTextColor() const { return impl_->s.textColor; }
TColor TDC::GetBkColor() const { return impl_->s.bkColor; }
int TDC::SetBkMode(int mode) { return std::exchange(impl_->s.bkMode, mode); }
unsigned TDC::SetTextAlign(unsigned align) { return std::exchange(impl_->s.textAlign, align); }

bool TDC::TextOut(int x, int y, const std::string& text) {
  QPainter* p = impl_->painter;
  QString t = FromCp(text);
  QFontMetrics fm(p->font());
  int w = fm.horizontalAdvance(t);
  unsigned a = impl_->s.textAlign;
  // TA_CENTER contains the bit of TA_RIGHT, so the full mask is compared first. With x = 100 and a
  // text 40 wide, left becomes 80 for centre, 60 for right and 100 for left.
  int left = (a & TA_CENTER) == TA_CENTER ? x - w / 2 : (a & TA_RIGHT) ? x - w : x;
  // TA_BASELINE overlaps TA_BOTTOM in the same way and is likewise tested first.
  int top = (a & TA_BASELINE) == TA_BASELINE ? y - fm.ascent() : (a & TA_BOTTOM) ? y - fm.height() : y;
  if (impl_->s.bkMode == OPAQUE) p->fillRect(QRect(left, top, w, fm.height()), ToQColor(impl_->s.bkColor));
  // The text colour is set as a pen, so the selected pen has to be saved around the drawing.
  p->save();
  p->setPen(ToQColor(impl_->s.textColor));
  p->drawText(QPoint(left, top + fm.ascent()), t);
  p->restore();
  return true;
}

int TDC::DrawText(const std::string& text, TRect& rect, unsigned format) {
  QPainter* p = impl_->painter;
  QString t = FromCp(text);
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    flags |= Qt::TextSingleLine;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  // Without DT_NOPREFIX an ampersand isn't printed but underlines the next character, and the
  // measuring below counts it the same way.
  if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  // Qt clips a text to its rectangle unless told not to.
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  QFontMetrics fm(p->font());
  QRect r = ToQRect(rect);
  if (format & DT_CALCRECT) {
    // Measuring draws nothing. Only a word-broken text is held to the rectangle's width; otherwise
    // there is practically unlimited room.
    QRect bound = fm.boundingRect(QRect(r.left(), r.top(), (format & DT_WORDBREAK) ? r.width() : 1 << 20, 1 << 20), flags, t);
    // The left and top edges stay and the other two move: a rectangle at (10, 5) with a text of 80
    // by 15 ends at (90, 20).
    rect.right = rect.left + bound.width();
    rect.bottom = rect.top + bound.height();
    return bound.height();
  }
  QRect bound;
  p->save();
  if (impl_->s.bkMode == OPAQUE) {
    QRect b = fm.boundingRect(r, flags, t);
    p->fillRect(b, ToQColor(impl_->s.bkColor));
  }
  p->setPen(ToQColor(impl_->s.textColor));
  // Intersecting keeps the context's own clip in force, where replacing it would let text out of
  // that clip.
  if (!(format & DT_NOCLIP)) p->setClipRect(r, Qt::IntersectClip);
  p->drawText(r, flags, t, &bound);
  p->restore();
  return bound.height();
}

// Measures with the painter's current font, so the font must be selected before the call. The
// height is that of the font, whatever the text.
TSize TDC::GetTextExtent(const std::string& text) {
  QFontMetrics fm(impl_->painter->font());
  return TSize(fm.horizontalAdvance(FromCp(text)), fm.height());
}

TTextMetrics TDC::GetTextMetrics() {
  QFontMetrics fm(impl_->painter->font());
  TTextMetrics m;
  m.height = fm.height();
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  m.aveCharWidth = fm.averageCharWidth();
  m.maxCharWidth = fm.maxWidth();
  m.externalLeading = fm.leading();
  return m;
}

// Draws nothing. The point is kept in logical units and is part of the state that SaveDC and
// RestoreDC carry.
void TDC::MoveTo(int x, int y) { impl_->s.current = {x, y}; }
void TDC::LineTo(int x, int y) {
  impl_->painter->drawLine(QPoint(impl_->s.current.x, impl_->s.current.y), QPoint(x, y));
  impl_->s.current = {x, y};
}
TPoint TDC::GetCurrentPosition() const { return impl_->s.current; }

void TDC::Rectangle(const TRect& r) {
  if (r.IsEmpty()) return;
  // The outline lies inside the rectangle, whose right and bottom are
  // exclusive. A rectangle one pixel wide or high is its outline alone, which
  // Qt does not draw as a rectangle of no width: draw it as a line.
  if (r.Width() == 1 || r.Height() == 1) {
    impl_->painter->drawLine(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    return;
  }
  // An outline one pixel wide covers one pixel more than the width given to Qt. For left 5 and
  // right 15 the width passed is 9, and the outline runs from column 5 to 14.
  impl_->painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void TDC::Ellipse(const TRect& r) { impl_->painter->drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1)); }

void TDC::FillRect(const TRect& r, const TBrush& brush) {
  // Uses the brush passed in and leaves the selected one alone; a hollow brush paints nothing.
  if (!brush.hollow) impl_->painter->fillRect(ToQRect(r), ToQColor(brush.color));
}

void TDC::FrameRect(const TRect& r, const TBrush& brush) {
  QPainter* p = impl_->painter;
  p->save();
  QPen pen(ToQColor(brush.color));
  // Cosmetic, so the frame stays one device pixel thick under any mapping.
  pen.setCosmetic(true);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  p->restore();
}

void TDC::Polygon(const TPoint* points, int count) {
  if (!points || count < 2) return;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  // Where the outline crosses itself, the odd-even rule leaves the doubly enclosed areas unfilled.
  impl_->painter->drawPolygon(poly, Qt::OddEvenFill);
}

void TDC::Polyline(const TPoint* points, int count) {
  if (!points || count < 2) return;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  impl_->painter->drawPolyline(poly);
}

void TDC::SetPixel(int x, int y, TColor c) {
  QPainter* p = impl_->painter;
  if (impl_->image) {
    // A memory context writes straight to its picture and bypasses the painter, so the mapping,
    // the picture's bounds and the clip, which is in device units, are applied by hand.
    const QPoint d = impl_->Transform().map(QPoint(x, y));
    if (impl_->image->rect().contains(d) && (!impl_->s.clipped || impl_->s.clip.contains(d))) impl_->image->setPixel(d, ToQColor(c).rgb());
    return;
  }
  // Only the pen changes for the point (a whole save and restore of the
  // painter's state costs more than the point).
  const QPen pen = p->pen();
  p->setPen(ToQColor(c));
  p->drawPoint(x, y);
  p->setPen(pen);
}

void TDC::SetPixels(const TPoint* points, int count, TColor c) {
  if (!points || count < 1) return;
  if (impl_->image) {
    // Goes through SetPixel so that each point gets the same mapping, bounds and clip tests.
    for (int i = 0; i < count; ++i) SetPixel(points[i].x, points[i].y, c);
    return;
  }
  // One pen for all the points, drawn in one call.
  QPainter* p = impl_->painter;
  QPolygon spots;
  spots.reserve(count);
  for (int i = 0; i < count; ++i) spots << QPoint(points[i].x, points[i].y);
  const QPen pen = p->pen();
  p->setPen(ToQColor(c));
  p->drawPoints(spots);
  p->setPen(pen);
}

TColor TDC::GetPixel(int x, int y) {
  // A context without a picture can't be read back. It answers with the same value as a point
  // outside the picture.
  if (!impl_->image) return 0xFFFFFFFFu;
  QPoint d = impl_->Transform().map(QPoint(x, y));
  if (!impl_->image->rect().contains(d)) return 0xFFFFFFFFu;
  return FromQColor(impl_->image->pixelColor(d));
}

bool TDC::AlphaBlend(const TRect& r, const TMemoryDC& source, int constantAlpha) {
  const QImage* picture = source.GetImpl()->image;
  if (!picture || r.Width() <= 0 || r.Height() <= 0) return false;
  QPainter* p = impl_->painter;
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The constant alpha scales whatever alpha the source has: 255 leaves it as it is, 0 draws
  // nothing, and values beyond that range are clamped.
  p->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  p->drawImage(ToQRect(r), *picture);
  p->restore();
  return true;
}

bool TDC::DrawDib(TPoint at, const TDib& dib, bool grayed) {
  if (!dib.IsOk()) return false;
  QPainter* p = impl_->painter;
  p->save();
  if (grayed) p->setOpacity(0.35);
  p->drawImage(QPoint(at.x, at.y), dib.GetImpl()->image);
  p->restore();
  return true;
}

bool TDC::StretchDib(const TRect& rect, const TDib& dib) {
  if (!dib.IsOk() || rect.Width() <= 0 || rect.Height() <= 0) return false;
  QPainter* p = impl_->painter;
  p->save();
  // Source mode replaces the target's pixels instead of blending, unlike DrawDib, which blends.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), dib.GetImpl()->image);
  p->restore();
  return true;
}

int TDC::SetMapMode(int mode) {
  int old = std::exchange(impl_->s.mapMode, mode);
  if (mode == MM_TEXT) {
    // Back to one to one, so a later scaled mode doesn't start from extents set earlier.
    impl_->s.winExt = impl_->s.vpExt = TSize(1, 1);
  }
  impl_->ApplyTransform();
  return old;
}
int TDC::GetMapMode() const { return impl_->s.mapMode; }
void TDC::SetWindowOrg(const TPoint& p) { impl_->s.winOrg = p; impl_->ApplyTransform(); }
void TDC::SetViewportOrg(const TPoint& p) { impl_->s.vpOrg = p; impl_->ApplyTransform(); }
// Extents count only in the isotropic and anisotropic modes.
void TDC::SetWindowExt(const TSize& s) {
  if (impl_->s.mapMode == MM_TEXT) return;
  impl_->s.winExt = s;
  impl_->ApplyTransform();
}
void TDC::SetViewportExt(const TSize& s) {
  if (impl_->s.mapMode == MM_TEXT) return;
  impl_->s.vpExt = s;
  impl_->ApplyTransform();
}
TPoint TDC::GetWindowOrg() const { return impl_->s.winOrg; }
TSize TDC::GetWindowExt() const { return impl_->s.winExt; }
TPoint TDC::GetViewportOrg() const { return impl_->s.vpOrg; }
TSize TDC::GetViewportExt() const {
  double sx, sy;
  impl_->EffectiveExt(sx, sy);
  if (impl_->s.mapMode != MM_ISOTROPIC) return impl_->s.vpExt;
  // In isotropic mode the answer is the extent really used, not the one set: window 100 by 100
  // with viewport 200 by 300 yields 200 by 200.
  return TSize(static_cast<int>(std::lround(sx * impl_->s.winExt.cx)), static_cast<int>(std::lround(sy * impl_->s.winExt.cy)));
}
TPoint TDC::LPtoDP(TPoint p) const {
  // Maps in floating point and rounds once at the end, which matters for fractional scales.
  QPointF d = impl_->Transform().map(QPointF(p.x, p.y));
  return {static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))};
}
TPoint TDC::DPtoLP(TPoint p) const {
  QPointF l = impl_->Transform().inverted().map(QPointF(p.x, p.y));
  return {static_cast<int>(std::lround(l.x())), static_cast<int>(std::lround(l.y()))};
}

void TDC::IntersectClipRect(const TRect& r) {
  // The rectangle is turned into device units at once, so a later change of mapping doesn't move
  // the clip.
  QRegion d(impl_->LogicalToDevice(r));
  impl_->s.clip = impl_->s.clipped ? impl_->s.clip.intersected(d) : d;
  impl_->s.clipped = true;
  impl_->Apply();
}

void TDC::SelectClipRect(const TRect& r) {
  impl_->s.clip = QRegion(impl_->LogicalToDevice(r));
  impl_->s.clipped = true;
  impl_->Apply();
}

void TDC::RemoveClip() {
  impl_->s.clipped = false;
  impl_->s.clip = QRegion();
  impl_->Apply();
}

TRect TDC::GetClipBox() const {
  // Without a clip the box is the whole device. Either way it is mapped back to logical units, in
  // which callers draw.
  QRect dev = impl_->s.clipped ? impl_->s.clip.boundingRect()
                               : QRect(QPoint(0, 0), impl_->painter->device() ? QSize(impl_->painter->device()->width(), impl_->painter->device()->height()) : QSize());
  return FromQRect(impl_->Transform().inverted().mapRect(dev));
}

int TDC::SaveDC() {
  impl_->saved.push_back(impl_->s);
  return static_cast<int>(impl_->saved.size());
}

bool TDC::RestoreDC(int saved) {
  int n = static_cast<int>(impl_->saved.size());
  // A positive number is a level returned by SaveDC, a negative one counts back from the latest.
  // With three saved states, -1 gives index 2 and 1 gives index 0.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return false;
  // The old state is kept for ApplyChanged, which needs both sides to find what differs.
  const DcState was = std::move(impl_->s);
  impl_->s = std::move(impl_->saved[index]);
  // Drops the restored state and those saved after it, so their levels are no longer valid.
  impl_->saved.resize(index);
  impl_->ApplyChanged(was);
  return true;
}

// ---------------------------------------------------------------------------

struct TMemoryDC::Image {
  // Declared before the painter: members are destroyed in reverse order, so the painter goes
  // before the picture it draws on.
  QImage image;
  QPainter painter;
};

// A deep copy, so drawing on this context later leaves the picture handed out unchanged.
void TMemoryDC::CopyTo(TDib& dib) const { dib.GetImpl()->image = image_->image.copy(); }

TMemoryDC::TMemoryDC(int width, int height, TColor fill) : image_(std::make_unique<Image>()) {
  EnsureToolkit();
  // An image with a zero side is null and can't be painted on, hence at least 1 by 1. The format
  // has no alpha channel.
  image_->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image_->image.fill(ToQColor(fill));
  image_->painter.begin(&image_->image);
  impl_->painter = &image_->painter;
  impl_->image = &image_->image;
  impl_->Apply();
}

TMemoryDC::~TMemoryDC() { image_->painter.end(); }

// The window isn't consulted. Drawing lands in a picture of one pixel, while text measuring works
// as in other memory contexts.
TWindowDC::TWindowDC(const TWindow&) : TMemoryDC(1, 1) {}

TSize TMemoryDC::GetSize() const { return TSize(image_->image.width(), image_->image.height()); }

bool TMemoryDC::SavePng(const std::string& path) {
  // The painter is closed while the file is written. Beginning again resets it to defaults, so
  // Apply must follow, whether or not the save succeeded.
  image_->painter.end();
  bool ok = image_->image.save(QString::fromStdString(path), "PNG");
  image_->painter.begin(&image_->image);
  impl_->Apply();
  return ok;
}

// ---------------------------------------------------------------------------

TDib::TDib() : impl_(std::make_unique<Impl>()) {}
TDib::~TDib() = default;

TColor GetSysColor(int index) {
  // The palette belongs to the application, so the toolkit has to be up first.
  EnsureToolkit();
  const QPalette pal = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW: return FromQColor(pal.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(pal.color(QPalette::Text));
    case COLOR_HIGHLIGHT: return FromQColor(pal.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(pal.color(QPalette::HighlightedText));
    case COLOR_GRAYTEXT: return FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNFACE: return FromQColor(pal.color(QPalette::Button));
    case COLOR_BTNSHADOW: return FromQColor(pal.color(QPalette::Dark));
    case COLOR_BTNTEXT: return FromQColor(pal.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return FromQColor(pal.color(QPalette::Light));
    case COLOR_3DLIGHT: return FromQColor(pal.color(QPalette::Midlight));
    case COLOR_INFOTEXT: return FromQColor(pal.color(QPalette::ToolTipText));
    case COLOR_INFOBK: return FromQColor(pal.color(QPalette::ToolTipBase));
    case COLOR_ACTIVECAPTION: return FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
    case COLOR_INACTIVECAPTION: return FromQColor(pal.color(QPalette::Dark));
    case COLOR_CAPTIONTEXT: return FromQColor(pal.color(QPalette::HighlightedText));
    case COLOR_INACTIVECAPTIONTEXT: return FromQColor(pal.color(QPalette::Midlight));
    default: return Rgb(0, 0, 0);
  }
}

bool TDib::LoadFile(const std::string& path) {
  EnsureToolkit();
  return impl_->image.load(QString::fromStdString(path));
}

bool TDib::CopyPart(const TDib& from, const TRect& part) {
  const QImage& image = from.impl_->image;
  // The part must lie wholly inside the source; it is refused rather than cropped, and this
  // picture then stays as it was.
  if (image.isNull() || part.IsEmpty() || part.left < 0 || part.top < 0 || part.right > image.width() ||
      part.bottom > image.height())
    return false;
  impl_->image = image.copy(part.left, part.top, part.Width(), part.Height());
  return !impl_->image.isNull();
}

bool TDib::IsOk() const { return !impl_->image.isNull(); }
int TDib::Width() const { return impl_->image.width(); }
int TDib::Height() const { return impl_->image.height(); }

TColor TDib::GetPixel(int x, int y) const {
  if (!impl_->image.rect().contains(x, y)) return 0xFFFFFFFFu;
  return FromQColor(impl_->image.pixelColor(x, y));
}

void TDib::MapUIColors(unsigned mapFlags) {
  if (!IsOk()) return;
  QPalette pal = QApplication::palette();
  // One row per flag: a pixel of exactly the `from` colour takes the palette colour `to`. Near
  // matches are left alone.
  struct Map { unsigned flag; QRgb from; QColor to; };
  const Map maps[] = {
      {MapFace, qRgb(192, 192, 192), pal.color(QPalette::Button)},
      {MapText, qRgb(0, 0, 0), pal.color(QPalette::ButtonText)},
      {MapShadow, qRgb(128, 128, 128), pal.color(QPalette::Dark)},
      {MapHighlight, qRgb(255, 255, 255), pal.color(QPalette::Light)},
  };
  QImage& img = impl_->image;
  // The loop below reads a scan line as 32-bit pixels, which holds only after this conversion.
  if (img.format() != QImage::Format_ARGB32) img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb px = line[x];
      if (qAlpha(px) == 0) continue;
      for (const Map& m : maps) {
        if ((mapFlags & m.flag) && (px & 0xFFFFFF) == (m.from & 0xFFFFFF)) {
          // Changes the colour bits and keeps the alpha, so a half transparent grey stays half
          // transparent.
          line[x] = (m.to.rgb() & 0xFFFFFF) | (px & 0xFF000000u);
          break;
        }
      }
    }
  }
}

}  // namespace wl
