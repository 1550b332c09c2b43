#pragma once
// The drawing elements of the train graph: what a thread, a mark or an
// overlay becomes before it is painted. An image is a flat vector of
// elements in window coordinates; each element knows its kind, its area,
// its hit region and how it draws itself into a device context.
//
// Hit regions are lists of convex polygons (a thread's region is the union
// of its elements' polygons), so that hit testing needs no window.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wl/dc.h"

enum class HemElementKind : uint8_t { Segment, Numb, ComingLate, Rect, Ellipse, Primitive, Triangle, Cursor, Button };

enum : uint32_t {
  HIE_SEGMENT = 0x0001,
  HIE_TEXT = 0x0002,
  HIE_FIRST_LETTER = 0x0004,
  HIE_LAST_LETTER = 0x0008,
  HIE_UNCHANGED = 0x0010,
  HIE_SHAPE = 0x0020,
  HIE_NO_PATTERN = 0x0040,  // on thread lines: the element carries an event's place
  HIE_HIGHLIGHTED = 0x0080,
  HIE_CURSOR = 0x0100,
  HIE_PATTERNED = 0x0200,
  HIE_FILLED = 0x0400,
  HIE_NO_REGION = 0x0800,
  HIE_BUTTON = 0x1000,
  HIE_PRESSED = 0x2000,
  HIE_SYMBOL = 0x4000,
  HIE_LATENESS = 0x8000,
};

// Texts of labels keep at most this many characters.
inline constexpr size_t kHemLabelChars = 15;
inline constexpr size_t kHemMarkLabelChars = 8;
inline constexpr uint32_t kHemSolidPattern = 0xFFFFFFFFu;
inline constexpr uint32_t kHemDottedPattern = 0x11111111u;

struct HemImageElement {
  HemElementKind kind = HemElementKind::Segment;
  int32_t owner1 = -1, owner2 = -1;
  wl::TPoint p1, p2;
  uint32_t color = 0;
  uint32_t flags = 0;
  // Segments: the thread's event numbers at p1 and p2. Labels: the text
  // anchor's offset from p1. Mark buttons: the anchor. Markers: unused.
  int16_t word1 = -1, word2 = -1;
  // Labels: the text angle in tenths of a degree; lateness labels: the text
  // format; markers: the kind 1 start, 2 stop, 3 passing.
  int32_t quad = 0;
  // Segments: the letters at the ends and their offsets.
  char firstLetter = 0, lastLetter = 0;
  int16_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
  uint8_t letterWidth = 0, letterHeight = 0;
  uint32_t pattern = kHemSolidPattern;
  uint32_t fillColor = 0;
  // Rectangles with HIE_PATTERNED: the hatch's spacing and kind (2 rising,
  // 3 falling, 5 both; any other kind draws none).
  int16_t hatchSpacing = 0;
  uint8_t hatchKind = 0;
  uint8_t scale = 1;  // pen width multiplier; labels: font size in percent
  std::array<char, kHemLabelChars + 1> text{};

  static HemImageElement Line(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags);
  static HemImageElement Rect(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags);
  static HemImageElement Ellipse(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags);
  static HemImageElement Primitive(int x, int y, int kind, uint32_t color, uint32_t flags);
  static HemImageElement Triangle(int x, int y, uint32_t color, uint32_t flags);
  static HemImageElement ComingLate(int x, int y, uint32_t color, uint32_t flags);
  static HemImageElement Cursor(int x1, int y1, int x2, int y2, uint32_t color, uint32_t flags);
  // A mark button anchored at (x, y) in its background colour; its text
  // colour is `fillColor`, its label `text`, its label's offset (dx1, dy1).
  static HemImageElement Button(int x, int y, uint32_t background, uint32_t flags);

  // Keeps the first characters that fit, never more than the label holds.
  void SetText(std::string_view s, size_t limit = kHemLabelChars);
  std::string_view Text() const;
  bool Equals(const HemImageElement& other) const;
};

using HemImage = std::vector<HemImageElement>;

// Lays a mark button out around its anchor for a label of `width` x
// `height` pixels: the button holds it with its border and a pixel round
// it, the label centred; the label keeps at most 8 characters.
void HemButtonSetLabel(HemImageElement& button, std::string_view label, int width, int height);

// The three settings of [настройка] that shape hit testing and mark texts,
// read once per game on first use.
struct HemImageSettings {
  bool digitsInRegion = true;  // "ИспользоватьЦифрыДляРегионаНити"
  int32_t hitTolerance = 4;    // "ТочностьПопаданияМышью"
  int32_t markLineLength = 30;  // "ДлинаСтрокиПометки"
};
const HemImageSettings& HemImageSettingsOfGame();

using HemPolygon = std::vector<wl::TPoint>;
using HemRegion = std::vector<HemPolygon>;

// Right and bottom exclusive, as window rectangles are.
wl::TRect HemElementBounds(const HemImageElement& e);
// Empty when the element is never hit.
HemRegion HemElementRegion(const HemImageElement& e);
HemRegion HemImageRegion(const HemImage& image);
// Whether a point lies in a region (polygon edges included).
bool HemRegionContains(const HemRegion& region, wl::TPoint p);

struct HemNearestEnd {
  int32_t index = -1;
  bool atStart = true;
};
HemNearestEnd HemImageNearestEnd(const HemImage& image, wl::TPoint p);
int32_t HemImagePickEvent(const HemImage& image, wl::TPoint p);
void HemImageCompare(HemImage& now, HemImage& before);
void HemImageSetPattern(uint32_t pattern, uint8_t width, HemImage& image, size_t from, size_t to);
int32_t HemImageLastLabelSegment(const HemImage& image, int32_t start);
// The label angle of a segment in tenths of a degree.
int32_t HemSegmentAngle(const HemImageElement& e);
void HemImageAddLabel(std::string_view text, HemImage& image, int32_t index, int32_t offset, uint8_t percent);
int32_t HemImageAddHighlight(HemImage& image, int32_t index);
void HemImageAddEndLateness(int32_t minutes, HemImage& image, size_t count);
void HemImageAddSegmentLateness(int32_t minutes, HemImage& image, int32_t index);
// "+07", "-01:05" (hours modulo 24); with `shortForm` up to ten minutes as
// "+7".
std::string HemLatenessText(int32_t minutes, bool shortForm);

// How elements are painted: the colour of the thread being drawn (the
// background colour erases), the fonts and the pen scale (1 on the screen).
struct HemPaintContext {
  bool printing = false;
  uint32_t color = 0;
  uint32_t background = 0;
  uint32_t highlight = 0;  // a mark button drawn in it takes it as its face
  wl::TFont numberFont;
  wl::TFont latenessFont;
  int32_t penScale = 1;
};
// Draws with the pen, font and text colour the caller selected.
void HemDrawElement(wl::TDC& dc, const HemImageElement& e, const HemPaintContext& paint);
