// The train graph's drawing elements: areas, hit regions, image operations
// and drawing.
#include "Hem/HemImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"

namespace {

constexpr uint32_t kLightYellow = wl::Rgb(255, 255, 0);
constexpr uint32_t kLightRed = wl::Rgb(255, 0, 0);
constexpr uint32_t kLightGreen = wl::Rgb(0, 255, 0);
// Alignment bits that a lateness label carries in quad and HemDrawElement hands on to DrawText.
constexpr unsigned kVCenter = 4, kRightAlign = 2;

HemImageSettings ReadSettings() {
  HemImageSettings s;
  s.digitsInRegion = ProfileReadBool("настройка", "ИспользоватьЦифрыДляРегионаНити", true);
  s.hitTolerance = ProfileReadInt("настройка", "ТочностьПопаданияМышью", 4);
  // A tolerance is a few pixels; a negative or huge one would make every
  // click hit, or none.
  s.hitTolerance = std::clamp<int32_t>(s.hitTolerance, 0, 100);
  s.markLineLength = ProfileReadInt("настройка", "ДлинаСтрокиПометки", 30);
  return s;
}

// The profile is read once, when this object is built; later changes to the profile do not reach
// it.
struct SettingsOfGame {
  HemImageSettings settings = ReadSettings();
};
constinit const GameSlot<SettingsOfGame> kSettingsSlot("train graph element settings");

// The points keep the order given. For a segment that order matters: word1 goes with p1 and word2
// with p2 in HemImagePickEvent.
HemImageElement Base(HemElementKind kind, int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  HemImageElement e;
  e.kind = kind;
  e.p1 = {x1, y1};
  e.p2 = {x2, y2};
  e.color = color;
  e.flags = flags;
  return e;
}

// Puts p1 at the top left and p2 at the bottom right, which HatchRect and the side bands of
// HemElementRegion rely on.
HemImageElement Normalised(HemElementKind kind, int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  return Base(kind, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), color, flags);
}

// The rectangle of two points, right and bottom exclusive.
wl::TRect Span(wl::TPoint a, wl::TPoint b) {
  // The added 1 keeps a straight line from having an empty rectangle: (5,2) and (5,9) give left 5,
  // top 2, right 6, bottom 10.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

HemPolygon Box(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// The hit band of a line.
HemPolygon Band(wl::TPoint p1, wl::TPoint p2, int h) {
  if (p1 == p2) return Box(p1.x - h, p1.y - h, p1.x + h, p1.y + h);
  // Ordering the ends from left to right makes dx non-negative, so only the sign of dy is left to
  // handle below.
  const wl::TPoint a = p1.x <= p2.x ? p1 : p2;
  const wl::TPoint b = p1.x <= p2.x ? p2 : p1;
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int s = dy < 0 ? -1 : 1;
  // A horizontal line is widened by h above and below and by h/2 past its ends: (10,20) to (30,20)
  // with h 4 covers x 8 to 32 and y 16 to 24.
  if (dy == 0) return {{a.x - h / 2, a.y - h}, {b.x + h / 2, b.y - h}, {b.x + h / 2, b.y + h}, {a.x - h / 2, a.y + h}};
  if (dx == 0 || std::abs(dy) > dx) {
    // A steep line is widened sideways by h. The sign in k pushes both ends outwards whichever way
    // the line runs: with h 4 and dy -40, k is -2, so the band starts 2 below a and ends 2 above
    // b.
    const int k = (h * s) / 2;
    return {{a.x - h, a.y - k}, {a.x + h, a.y - k}, {b.x + h, b.y + k}, {b.x - h, b.y + k}};
  }
  // A gentle slope is widened along a much steeper direction, mirrored for a rising line, so the
  // band cannot fold onto the line. With h 0 every band shrinks to the line itself, which still
  // hits because PolygonContains counts edges.
  const int j = h / 2, m = h * s;
  return {{a.x - j, a.y - m}, {a.x + j, a.y + m}, {b.x + j, b.y + m}, {b.x - j, b.y - m}};
}

// The boxes start at the same offsets from the ends at which HemDrawElement writes the letters, so
// the two must change together.
void LetterBoxes(const HemImageElement& e, HemRegion& out) {
  if (e.flags & HIE_FIRST_LETTER) {
    const int x = e.p1.x + e.dx1, y = e.p1.y + e.dy1;
    out.push_back(Box(x, y, x + e.letterWidth, y + e.letterHeight));
  }
  if (e.flags & HIE_LAST_LETTER) {
    const int x = e.p2.x + e.dx2, y = e.p2.y + e.dy2;
    out.push_back(Box(x, y, x + e.letterWidth, y + e.letterHeight));
  }
}

bool OnSegment(wl::TPoint a, wl::TPoint b, wl::TPoint p) {
  // A zero cross product only says that p lies on the endless line through a and b; the range
  // checks below confine it to the segment. The products are taken in 64 bits so that large
  // coordinates do not overflow them.
  const int64_t cross = int64_t(b.x - a.x) * (p.y - a.y) - int64_t(b.y - a.y) * (p.x - a.x);
  return cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

// Counts how often the outline winds around p; anything but zero is inside, so the corners may run
// in either direction. Points on an edge are accepted first and never depend on the counting. An
// empty polygon contains nothing.
bool PolygonContains(const HemPolygon& poly, wl::TPoint p) {
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const wl::TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
    if (OnSegment(a, b, p)) return true;
    const int64_t cross = int64_t(b.x - a.x) * (p.y - a.y) - int64_t(b.y - a.y) * (p.x - a.x);
    // The start of an edge counts at its own height and the end does not, so a corner shared by
    // two edges is not counted twice.
    if (a.y <= p.y) {
      if (b.y > p.y && cross > 0) ++winding;
    } else if (b.y <= p.y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

double Distance(wl::TPoint a, wl::TPoint b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// The patterned line: every step-th pixel of the line is a sample; runs of
// samples whose pattern bit is 1 are drawn, a single one as a round dot.
void PatternedLine(wl::TDC& dc, const HemImageElement& e, const HemPaintContext& paint) {
  // At least 1, because a step of 0 would take countdown below zero and no further sample would be
  // reached.
  const int step = std::max(1, int(e.scale) * paint.penScale);
  uint32_t pattern = e.pattern;
  // Starting at 1 makes the first pixel a sample; with step 3 the samples are pixels 0, 3, 6 and
  // so on.
  int countdown = 1;
  wl::TPoint start{-1, -1}, end{-1, -1};
  bool open = false;
  // Steps 2 and 3 give r 2 and a dot of 3 by 3 pixels, step 1 a single pixel; from step 4 on, r is
  // at least 3 and an ellipse is drawn.
  const int r = step / 2 + 1;
  auto close = [&] {
    if (start == end) {
      // A circle this small is its inner square of pixels.
      if (r <= 2) {
        dc.FillRect({start.x - r + 1, start.y - r + 1, start.x + r, start.y + r}, wl::TBrush(paint.color));
      } else {
        // The pen is kept and put back because the longer runs are drawn with it; the null pen
        // stops the dot from getting an outline.
        const wl::TPen pen = dc.GetPen();
        dc.SelectObject(wl::TPen(paint.color, 1, wl::PS_NULL));
        dc.SelectObject(wl::TBrush(paint.color));
        dc.Ellipse({start.x - r, start.y - r, end.x + r, end.y + r});
        dc.SelectObject(pen);
        dc.RestoreBrush();
      }
    } else {
      dc.MoveTo(start.x, start.y);
      dc.LineTo(end.x, end.y);
    }
    open = false;
  };
  // Bresenham's walk from p1 towards p2, the end pixel excluded.
  int x = e.p1.x, y = e.p1.y;
  const int dx = std::abs(e.p2.x - x), dy = -std::abs(e.p2.y - y);
  const int sx = x < e.p2.x ? 1 : -1, sy = y < e.p2.y ? 1 : -1;
  int err = dx + dy;
  while (!(x == e.p2.x && y == e.p2.y)) {
    if (--countdown == 0) {
      countdown = step;
      if (pattern & 1u) {
        if (!open) start = {x, y};
        open = true;
        end = {x, y};
      } else if (open) {
        close();
      }
      // The lowest bit comes first, and rotating instead of shifting repeats the pattern after 32
      // samples.
      pattern = (pattern >> 1) | (pattern << 31);
    }
    // Both tests use the error from before either move, so a pixel can step in x and y at once.
    // From (0,0) to (3,1) the walk visits (0,0), (1,0) and (2,1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  // A run that reaches the end of the line has met no 0 bit to close it, so it is drawn here.
  if (open) close();
}

}  // namespace

const HemImageSettings& HemImageSettingsOfGame() { return kSettingsSlot->settings; }

HemImageElement HemImageElement::Line(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  return Base(HemElementKind::Segment, x1, y1, x2, y2, color, flags);
}
HemImageElement HemImageElement::Rect(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  return Normalised(HemElementKind::Rect, x1, y1, x2, y2, color, flags);
}
HemImageElement HemImageElement::Button(int x, int y, uint32_t background, uint32_t flags) {
  HemImageElement e = Base(HemElementKind::Button, x, y, x, y, background, flags);
  // The given point is kept apart from p1 and p2, because HemButtonSetLabel recomputes those
  // around it each time. Until then the button has no size.
  e.word1 = int16_t(x);
  e.word2 = int16_t(y);
  return e;
}

void HemButtonSetLabel(HemImageElement& b, std::string_view label, int width, int height) {
  // The system's border is one pixel wide and high.
  constexpr int kBorder = 1;
  // Leaves room for the border and one more pixel on each side. A label of 20 by 10 gives a box of
  // 24 by 14 centred on the button's point, with the text 2 pixels in from the left and top.
  const int sx = width + 2 * kBorder + 2, sy = height + 2 * kBorder + 2;
  b.p1 = {b.word1 - sx / 2, b.word2 - sy / 2};
  b.p2 = {b.word1 + sx / 2, b.word2 + sy / 2};
  b.dx1 = int16_t((b.p2.x - b.p1.x - width + 1) / 2);
  b.dy1 = int16_t((b.p2.y - b.p1.y - height + 1) / 2);
  b.SetText(label, kHemMarkLabelChars);
}

HemImageElement HemImageElement::Ellipse(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  return Normalised(HemElementKind::Ellipse, x1, y1, x2, y2, color, flags);
}
HemImageElement HemImageElement::Primitive(int x, int y, int kind, uint32_t color, uint32_t flags) {
  HemImageElement e = Base(HemElementKind::Primitive, x, y, x, y, color, flags);
  e.quad = kind;
  return e;
}
HemImageElement HemImageElement::Triangle(int x, int y, uint32_t color, uint32_t flags) {
  HemImageElement e = Base(HemElementKind::Triangle, x, y - 5, x + 5, y + 5, color, flags);
  // Bounds, region and drawing use word1 and word2, while Equals looks at p1 and p2, so both must
  // follow when a triangle is moved.
  e.word1 = int16_t(x);
  e.word2 = int16_t(y);
  return e;
}
HemImageElement HemImageElement::ComingLate(int x, int y, uint32_t color, uint32_t flags) {
  return Base(HemElementKind::ComingLate, x, y, x, y, color, flags);
}
HemImageElement HemImageElement::Cursor(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags) {
  return Base(HemElementKind::Cursor, x1, y1, x2, y2, color, flags);
}

void HemImageElement::SetText(std::string_view s, size_t limit) {
  const size_t n = std::min({s.size(), limit, kHemLabelChars});
  // Text() reads up to the first zero, so the whole array is cleared first; otherwise the tail of
  // a longer earlier label would show.
  text.fill('\0');
  std::copy_n(s.begin(), n, text.begin());
}

std::string_view HemImageElement::Text() const { return std::string_view(text.data()); }

// Scale and pattern count only for segments and the text only for text elements. The word, quad
// and letter fields are not compared at all, so a change in them alone goes unnoticed.
bool HemImageElement::Equals(const HemImageElement& o) const {
  if (kind != o.kind || !(p1 == o.p1) || !(p2 == o.p2) || color != o.color || flags != o.flags) return false;
  if ((flags & HIE_SEGMENT) && (scale != o.scale || pattern != o.pattern)) return false;
  if ((flags & HIE_TEXT) && Text() != o.Text()) return false;
  return true;
}

wl::TRect HemElementBounds(const HemImageElement& e) {
  const int h = HemImageSettingsOfGame().hitTolerance;
  switch (e.kind) {
    case HemElementKind::Primitive:
      // Six pixels to each side of the point; the 7 is there because right and bottom are
      // exclusive.
      return {e.p1.x - 6, e.p1.y - 6, e.p1.x + 7, e.p1.y + 7};
    case HemElementKind::Triangle:
      return {e.word1 - 5, e.word2 - 5, e.word1 + 6, e.word2 + 6};
    case HemElementKind::ComingLate:
      // Measured from its text: a few characters right of its point.
      return e.p1 == e.p2 ? wl::TRect{e.p1.x, e.p1.y - 8, e.p1.x + 8 * int(e.Text().size()) + 1, e.p1.y + 9}
                          : Span(e.p1, e.p2);
    case HemElementKind::Button:
      return {e.p1.x, e.p1.y, e.p2.x, e.p2.y};
    case HemElementKind::Numb: {
      // The text around its anchor, generously: the label's font is the
      // painter's.
      const int x = e.p1.x + e.word1, y = e.p1.y + e.word2;
      // Half the width at 8 pixels per character, plus 2. The text is drawn centred on its
      // baseline, hence equal room left and right but more above than below.
      const int half = 4 * int(e.Text().size()) + 2;
      return {x - half, y - 16, x + half + 1, y + 5};
    }
    default:
      break;
  }
  wl::TRect r = Span(e.p1, e.p2);
  if (e.kind == HemElementKind::Segment && (e.flags & HIE_SEGMENT)) {
    // Only vertical and horizontal lines are widened here, by half the tolerance on each side; a
    // slanting line keeps the rectangle of its ends.
    if (e.p1.x == e.p2.x) {
      r.left -= h / 2;
      r.right += h / 2;
    }
    if (e.p1.y == e.p2.y) {
      r.top -= h / 2;
      r.bottom += h / 2;
    }
    if (e.flags & HIE_FIRST_LETTER) r.left -= e.letterWidth;
    if (e.flags & HIE_LAST_LETTER) r.right += e.letterWidth;
  }
  return r;
}

// Returns the polygons that react to the mouse, in the same coordinates as the element. An empty
// result means the element cannot be hit.
HemRegion HemElementRegion(const HemImageElement& e) {
  const HemImageSettings& s = HemImageSettingsOfGame();
  const int h = s.hitTolerance;
  if (e.flags & HIE_NO_REGION) return {};
  HemRegion out;
  switch (e.kind) {
    case HemElementKind::Segment:
      if (!(e.flags & HIE_SEGMENT)) return {};
      out.push_back(Band(e.p1, e.p2, h));
      if (s.digitsInRegion) LetterBoxes(e, out);
      return out;
    case HemElementKind::Rect:
    case HemElementKind::Ellipse: {
      const wl::TPoint tl = e.p1, br = e.p2, tr{br.x, tl.y}, bl{tl.x, br.y};
      // Only the four sides are hit, not the inside. An ellipse is treated the same way, by the
      // sides of its enclosing rectangle.
      out = {Band(tl, tr, h), Band(tr, br, h), Band(tl, bl, h), Band(bl, br, h)};
      return out;
    }
    case HemElementKind::Primitive:
      out.push_back(Box(e.p1.x - 6, e.p1.y - 6, e.p1.x + 6, e.p1.y + 6));
      return out;
    case HemElementKind::Triangle:
      out.push_back({{e.word1, e.word2 - 5}, {e.word1 + 5, e.word2 + 5}, {e.word1 - 5, e.word2 + 5}});
      return out;
    case HemElementKind::ComingLate: {
      const wl::TRect r = HemElementBounds(e);
      // The bounds are exclusive on the right and bottom while a polygon's edges count as inside,
      // hence the minus 1.
      out.push_back(Box(r.left, r.top, r.right - 1, r.bottom - 1));
      return out;
    }
    case HemElementKind::Button:
      out.push_back(Box(e.p1.x, e.p1.y, e.p2.x, e.p2.y));
      return out;
    case HemElementKind::Numb:
    case HemElementKind::Cursor:
      return {};
  }
  return {};
}

// The polygons are joined without a note of their element, so a hit says only that the image was
// met; HemImagePickEvent finds the event. With digits switched off, text elements are left out
// here and the letters of segments in HemElementRegion.
HemRegion HemImageRegion(const HemImage& image) {
  const bool digits = HemImageSettingsOfGame().digitsInRegion;
  HemRegion out;
  for (const HemImageElement& e : image) {
    if ((e.flags & HIE_TEXT) && !digits) continue;
    HemRegion r = HemElementRegion(e);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

bool HemRegionContains(const HemRegion& region, wl::TPoint p) {
  return std::any_of(region.begin(), region.end(), [&](const HemPolygon& poly) { return PolygonContains(poly, p); });
}

HemNearestEnd HemImageNearestEnd(const HemImage& image, wl::TPoint p) {
  bool found = false;
  wl::TPoint best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const HemImageElement& e : image) {
    if (!(e.flags & HIE_SEGMENT)) continue;
    for (const wl::TPoint end : {e.p1, e.p2}) {
      const double d = Distance(end, p);
      // The strict comparison lets the first of several equally near ends win.
      if (d < bestDistance) {
        bestDistance = d;
        best = end;
        found = true;
      }
    }
  }
  if (!found) return {};
  // The element is looked up by the point afterwards, so where two lines meet the earlier one is
  // returned. With (0,0)-(10,0) followed by (10,0)-(20,5), a click near (10,0) gives index 0 and
  // its end, not index 1 and its start.
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i].p1 == best) return {int32_t(i), true};
    if (image[i].p2 == best) return {int32_t(i), false};
  }
  return {};
}

// A segment carries the event of its start in word1 and that of its end in word2. Returns -1 when
// the image has no segment.
int32_t HemImagePickEvent(const HemImage& image, wl::TPoint p) {
  const HemNearestEnd end = HemImageNearestEnd(image, p);
  if (end.index < 0) return -1;
  const HemImageElement& e = image[size_t(end.index)];
  return end.atStart ? e.word1 : e.word2;
}

// Marks elements present in both images. Flags are only added, and only the copy from before is
// stripped of HIE_UNCHANGED, so the elements of now must arrive without it or they will not match.
void HemImageCompare(HemImage& now, HemImage& before) {
  for (HemImageElement& e : now) {
    for (HemImageElement& old : before) {
      HemImageElement plain = old;
      plain.flags &= ~HIE_UNCHANGED;
      if (e.Equals(plain)) {
        e.flags |= HIE_UNCHANGED;
        old.flags |= HIE_UNCHANGED;
        break;
      }
    }
  }
}

// Covers the elements from from up to but not including to, which is cut to the image's size.
void HemImageSetPattern(uint32_t pattern, uint8_t width, HemImage& image, size_t from, size_t to) {
  to = std::min(to, image.size());
  for (size_t i = from; i < to; ++i) {
    HemImageElement& e = image[i];
    if (e.flags & HIE_TEXT) continue;
    // The width is set even on elements that already have a pattern; only the pattern itself is
    // protected.
    e.scale = width;
    // The first pattern other than solid stays, because it sets HIE_PATTERNED. A solid one does
    // not, so a later call can still replace it. Segments take the pattern even when marked
    // HIE_NO_PATTERN.
    if (((e.flags & HIE_SEGMENT) || !(e.flags & HIE_NO_PATTERN)) && !(e.flags & HIE_PATTERNED)) {
      e.pattern = pattern;
      if (pattern != kHemSolidPattern) e.flags |= HIE_PATTERNED;
    }
  }
}

// Searches backwards from start for a plain segment more than 5 pixels long in both directions. A
// start past the end begins at the last element; an empty image or a negative start gives -1.
int32_t HemImageLastLabelSegment(const HemImage& image, int32_t start) {
  for (int32_t i = std::min(start, int32_t(image.size()) - 1); i >= 0; --i) {
    const HemImageElement& e = image[size_t(i)];
    if ((e.flags & HIE_SEGMENT) && !(e.flags & HIE_HIGHLIGHTED) && std::abs(e.p2.x - e.p1.x) > 5 &&
        std::abs(e.p2.y - e.p1.y) > 5)
      return i;
  }
  return -1;
}

// The angle in tenths of a degree, the unit of a font's escapement. The minus turns the downward y
// axis round, so a line rising to the right is positive: (0,0) to (10,-5) gives 265. A vertical
// line returns 0 and avoids the division.
int32_t HemSegmentAngle(const HemImageElement& e) {
  const int dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
  if (dx == 0) return 0;
  return int32_t(std::atan(-double(dy) / dx) * 572.9577951308232);
}

void HemImageAddLabel(std::string_view text, HemImage& image, int32_t index, int32_t offset, uint8_t percent) {
  if (index < 0 || index >= int32_t(image.size())) return;
  const HemImageElement& s = image[size_t(index)];
  // The label keeps the ends of its segment; word1 and word2 hold the shift from p1 to the text's
  // anchor, quad the angle and scale a percentage of the font height instead of a line width.
  HemImageElement label = Base(HemElementKind::Numb, s.p1.x, s.p1.y, s.p2.x, s.p2.y, s.color, HIE_TEXT);
  const int32_t angle = HemSegmentAngle(s);
  label.quad = angle;
  label.SetText(text);
  const double dx = s.p2.x - s.p1.x, dy = s.p2.y - s.p1.y;
  const int32_t b = offset + s.scale;
  // Moves the anchor from the middle of the line to its upper side. For (0,0) to (100,-50) with
  // offset 4 and scale 2, b is 6 and the shift is 44 and -28 instead of 50 and -25.
  label.word1 = int16_t(std::trunc(dx / 2 + (angle > 0 ? -b : b)));
  label.word2 = int16_t(std::trunc(dy / 2 - b / 2));
  label.scale = percent;
  image.push_back(label);
}

// Appends a dotted yellow copy on top of the segment and returns its index, or -1 if the element
// is not a segment, has no length or refuses patterns.
int32_t HemImageAddHighlight(HemImage& image, int32_t index) {
  if (index < 0 || index >= int32_t(image.size())) return -1;
  HemImageElement& s = image[size_t(index)];
  if (s.p1 == s.p2 || !(s.flags & HIE_SEGMENT) || (s.flags & HIE_NO_PATTERN)) return -1;
  HemImageElement twin = Base(HemElementKind::Segment, s.p1.x, s.p1.y, s.p2.x, s.p2.y, kLightYellow,
                              HIE_SEGMENT | HIE_PATTERNED | HIE_HIGHLIGHTED);
  twin.pattern = kHemDottedPattern;
  twin.scale = s.scale;
  // This must come before push_back, which may move the elements and leave s pointing at freed
  // memory. The flag also keeps HemImageLastLabelSegment away from both lines.
  s.flags |= HIE_HIGHLIGHTED;
  image.push_back(twin);
  return int32_t(image.size()) - 1;
}

// Examples: 5 gives "+5" in the short form and "+05" otherwise, and -75 gives "-01:15". Whole days
// are dropped from the hours, so 1500 gives "+01:00".
std::string HemLatenessText(int32_t minutes, bool shortForm) {
  std::string out = minutes > 0 ? "+" : "-";
  // Widened before the sign is removed, because the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  const int64_t a = std::llabs(int64_t(minutes));
  char buffer[16];
  if (shortForm && a <= 10)
    std::snprintf(buffer, sizeof buffer, "%d", int(a));
  else if (a < 60)
    std::snprintf(buffer, sizeof buffer, "%02d", int(a));
  else
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", int(a / 60 % 24), int(a % 60));
  return out + buffer;
}

void HemImageAddEndLateness(int32_t minutes, HemImage& image, size_t count) {
  if (minutes == 0 || count >= image.size()) return;
  bool found = false;
  wl::TPoint at;
  // Finds the rightmost end among the first count elements; of ends equally far right the first
  // stays. The label goes 10 pixels to the right of it.
  for (size_t i = 0; i < count; ++i) {
    const HemImageElement& e = image[i];
    if (!(e.flags & HIE_SEGMENT)) continue;
    for (const wl::TPoint end : {e.p1, e.p2})
      if (!found || end.x > at.x) {
        at = end;
        found = true;
      }
  }
  // Without a line among them the label has no place.
  if (!found) return;
  HemImageElement label = HemImageElement::ComingLate(at.x + 10, at.y, minutes > 0 ? kLightRed : kLightGreen,
                                                      HIE_LATENESS);
  label.quad = int32_t(kVCenter);
  label.SetText(HemLatenessText(minutes, false));
  image.push_back(label);
}

void HemImageAddSegmentLateness(int32_t minutes, HemImage& image, int32_t index) {
  if (minutes == 0 || index < 0) return;
  // Walks back to the nearest segment that slopes, since the side on which the label goes depends
  // on the angle. If none is found, no label is added.
  for (int32_t i = std::min(index, int32_t(image.size()) - 1); i >= 0; --i) {
    const HemImageElement& s = image[size_t(i)];
    const int dx = s.p2.x - s.p1.x, dy = s.p2.y - s.p1.y;
    if (!(s.flags & HIE_SEGMENT) || dx == 0 || dy == 0) continue;
    const int32_t angle = HemSegmentAngle(s);
    const int w = s.scale;
    // The middle of the segment, moved by the line width to the right of a rising line and to the
    // left of a falling one. For (0,0) to (100,-50) with scale 2 this gives x 52 and y -25.
    const int x = std::min(s.p1.x, s.p2.x) + std::abs(dx / 2) + (angle > 0 ? w : -w);
    const int y = std::min(s.p1.y, s.p2.y) + std::abs(dy / 2);
    HemImageElement label =
        HemImageElement::ComingLate(x, y, minutes > 0 ? kLightRed : kLightGreen, HIE_LATENESS);
    label.quad = int32_t(angle < 0 ? kRightAlign | kVCenter : kVCenter);
    label.SetText(HemLatenessText(minutes, true));
    image.push_back(label);
    return;
  }
}

namespace {

// Hatches the inside of a rectangle at 45 degrees: kind 2 lines rising to
// the right, kind 3 falling, kind 5 both. Two points walk the edges from a
// corner, one step of the spacing at a time, and each pair is joined.
void HatchRect(wl::TDC& dc, const HemImageElement& e) {
  const int s = e.hatchSpacing;
  // The walks below advance by s and would never end with a spacing of 0 or less.
  if (s <= 0) return;
  const int L = e.p1.x, T = e.p1.y, R = e.p2.x, B = e.p2.y;
  if (e.hatchKind == 2 || e.hatchKind == 5) {
    // Point a climbs the left edge and then follows the top, while c follows the bottom and then
    // climbs the right edge. In a rectangle of 20 by 10 at (0,0) with spacing 4, the first pairs
    // are (0,6)-(4,10), (0,2)-(8,10) and (2,0)-(12,10).
    wl::TPoint a{L, B}, c{L, B};
    while (a.x + s <= R) {
      if (a.y > T) {
        a.y -= s;
        c.x += s;
      } else {
        a.x += s;
        if (c.x < R)
          c.x += s;
        else
          c.y -= s;
      }
      // A point that overshoots a corner carries the excess on along the next edge, which keeps
      // the joining line at 45 degrees.
      if (a.y < T) {
        a.x += T - a.y;
        a.y = T;
      }
      if (c.x > R) {
        c.y -= c.x - R;
        c.x = R;
      }
      dc.MoveTo(a.x, a.y);
      dc.LineTo(c.x, c.y);
    }
  }
  if (e.hatchKind == 3 || e.hatchKind == 5) {
    // Here c goes down the left edge and along the bottom, while a follows the top and goes down
    // the right edge, held at R - 1. With the same rectangle and spacing, the third pair is
    // (12,0)-(2,10).
    wl::TPoint a{L, T}, c{L, T};
    while (c.x + s <= R) {
      if (c.y < B) {
        c.y += s;
        a.x += s;
      } else {
        c.x += s;
        if (a.x < R - 1)
          a.x += s;
        else
          a.y += s;
      }
      if (c.y > B) {
        c.x += c.y - B;
        c.y = B;
      }
      if (a.x > R - 1) {
        a.y += a.x - (R - 1);
        a.x = R - 1;
      }
      dc.MoveTo(a.x, a.y);
      dc.LineTo(c.x, c.y);
    }
  }
}

}  // namespace

// Lines and outlines use the pen already selected in dc, so the caller has to select it first.
// paint.color serves the single pixels, dots and most fills.
void HemDrawElement(wl::TDC& dc, const HemImageElement& e, const HemPaintContext& paint) {
  switch (e.kind) {
    case HemElementKind::Segment:
      if (e.p1 == e.p2) {
        // A line without length would leave no mark, so it is set as one pixel.
        dc.SetPixel(e.p1.x, e.p1.y, paint.color);
      } else if (e.flags & HIE_PATTERNED) {
        PatternedLine(dc, e, paint);
      } else {
        dc.MoveTo(e.p1.x, e.p1.y);
        dc.LineTo(e.p2.x, e.p2.y);
      }
      if ((e.flags & HIE_FIRST_LETTER) && e.firstLetter)
        dc.TextOut(e.p1.x + e.dx1, e.p1.y + e.dy1, std::string(1, e.firstLetter));
      if ((e.flags & HIE_LAST_LETTER) && e.lastLetter)
        dc.TextOut(e.p2.x + e.dx2, e.p2.y + e.dy2, std::string(1, e.lastLetter));
      return;
    case HemElementKind::Rect:
      dc.SelectObject((e.flags & HIE_FILLED) ? wl::TBrush(e.fillColor) : wl::TBrush::Hollow());
      dc.Rectangle({e.p1.x, e.p1.y, e.p2.x, e.p2.y});
      dc.RestoreBrush();
      // On a rectangle HIE_PATTERNED asks for hatching, not for a dotted line. It follows the
      // fill, which would otherwise cover it.
      if (e.flags & HIE_PATTERNED) HatchRect(dc, e);
      return;
    case HemElementKind::Ellipse:
      dc.SelectObject((e.flags & HIE_FILLED) ? wl::TBrush(paint.color) : wl::TBrush::Hollow());
      dc.Ellipse({e.p1.x, e.p1.y, e.p2.x, e.p2.y});
      dc.RestoreBrush();
      return;
    case HemElementKind::Primitive: {
      // Kind 1 is a triangle to the left of the point and kind 2 one to its right, both with the
      // tip on the point; kind 3 is a diamond around it. The fifth corner repeats the first so
      // that kind 2 can take the last three in a row.
      const int dx = e.quad == 1 ? -6 : e.quad == 2 ? 6 : 0;
      const wl::TPoint all[5] = {{e.p1.x + dx, e.p1.y - 6}, {e.p1.x + dx + 6, e.p1.y}, {e.p1.x + dx, e.p1.y + 6},
                                 {e.p1.x + dx - 6, e.p1.y}, {e.p1.x + dx, e.p1.y - 6}};
      dc.SelectObject(wl::TBrush::Hollow());
      if (e.quad == 1) dc.Polygon(all, 3);
      if (e.quad == 2) dc.Polygon(all + 2, 3);
      if (e.quad == 3) dc.Polygon(all, 4);
      dc.RestoreBrush();
      return;
    }
    case HemElementKind::Triangle: {
      if (e.flags & HIE_NO_REGION) return;
      const wl::TPoint t[3] = {{e.word1, e.word2 - 5}, {e.word1 + 5, e.word2 + 5}, {e.word1 - 5, e.word2 + 5}};
      dc.SelectObject((e.flags & HIE_FILLED) ? wl::TBrush(paint.color) : wl::TBrush::Hollow());
      dc.Polygon(t, 3);
      dc.RestoreBrush();
      return;
    }
    case HemElementKind::ComingLate: {
      wl::TRect r = HemElementBounds(e);
      dc.SelectObject(paint.latenessFont);
      // The rectangle's width is only an estimate from the character count, so clipping is off to
      // keep wide text whole.
      dc.DrawText(std::string(e.Text()), r, unsigned(e.quad) | wl::DT_SINGLELINE | wl::DT_NOCLIP);
      return;
    }
    case HemElementKind::Numb: {
      dc.SaveDC();
      dc.SetTextAlign(wl::TA_BASELINE | wl::TA_CENTER);
      wl::TFont font = paint.numberFont;
      // Only a slanted label is turned and scaled; at angle 0 the painter's font is used
      // unchanged. A height of -20 with scale 80 becomes -16.
      if (e.quad != 0) {
        font.escapement = e.quad;
        font.height = int(e.scale) * font.height / 100;
      }
      dc.SelectObject(font);
      dc.TextOut(e.p1.x + e.word1, e.p1.y + e.word2, std::string(e.Text()));
      dc.RestoreDC();
      return;
    }
    case HemElementKind::Button: {
      const wl::TRect r{e.p1.x, e.p1.y, e.p2.x, e.p2.y};
      // Printing shows a mark's comment, which the printout draws itself.
      if (paint.printing) return;
      // Painting in the background colour wipes the button, so a plain fill replaces the border,
      // face and label.
      if (paint.color == paint.background) {
        dc.FillRect(r, wl::TBrush(paint.color));
        return;
      }
      const uint32_t face = paint.color == paint.highlight ? paint.color : e.color;
      dc.SaveDC();
      // A raised border, sunken while pressed.
      const bool pressed = (e.flags & HIE_PRESSED) != 0;
      const wl::TPen light(wl::Rgb(255, 255, 255), 1), dark(wl::Rgb(64, 64, 64), 1);
      // The first pen draws the left and top edges and the second the right and bottom, so
      // exchanging them makes the button look pressed. The minus 1 keeps the border inside the
      // exclusive right and bottom.
      dc.SelectObject(pressed ? dark : light);
      dc.MoveTo(r.left, r.bottom - 1);
      dc.LineTo(r.left, r.top);
      dc.LineTo(r.right - 1, r.top);
      dc.SelectObject(pressed ? light : dark);
      dc.LineTo(r.right - 1, r.bottom - 1);
      dc.LineTo(r.left, r.bottom - 1);
      const wl::TRect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      dc.FillRect(inside, wl::TBrush(face));
      dc.SetBkMode(wl::OPAQUE);
      dc.SetBkColor(face);
      dc.SetTextColor(e.fillColor);
      dc.TextOut(r.left + e.dx1, r.top + e.dy1, std::string(e.Text()));
      dc.RestoreDC();
      return;
    }
    case HemElementKind::Cursor: {
      dc.SaveDC();
      wl::TRect r{e.p1.x, e.p1.y, e.p2.x, e.p2.y};
      // A cursor without extent is shown as a box reaching 3 pixels to each side of its point.
      if (e.p1 == e.p2) r = {e.p1.x - 3, e.p1.y - 3, e.p1.x + 3, e.p1.y + 3};
      dc.SelectObject(wl::TPen(paint.color == paint.background ? paint.color : e.color, 1));
      dc.SelectObject(wl::TBrush::Hollow());
      dc.Rectangle(r);
      dc.RestoreDC();
      return;
    }
  }
}
