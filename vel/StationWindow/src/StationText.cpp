// The text layer of a station window (see StationText.h).
#include "StationWindow/StationText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "qzlib/text_utils.h"
#include "recstore/engine.h"
#include "wl/dc.h"

namespace {

// Finds, measures and paints the text records that belong to a station. The texts lie in the
// record store under the SENSE_COORD key, sorted by row and then by x, and TextRecordsInRange
// walks that index for the other functions. ComputeTextBounds keeps a station's text bounds in its
// StationRecord, and ExtendByTexts and PaintTexts compute them on first need. PaintTexts picks the
// station's own texts near the update rectangle and passes each to PaintText. Text positions are
// in unscaled picture pixels, eight to a cell.
constexpr size_t kTextBytes = sizeof recstore::SenseRec::SNS_DATA;

// SNS_FONT packs two bytes: 0x0203 is font 3 of station index 2, which is the station with Number
// 3.
int FontOf(const recstore::SenseRec& t) { return static_cast<uint16_t>(t.SNS_FONT) & 0xFF; }
int StationIndexOf(const recstore::SenseRec& t) { return (static_cast<uint16_t>(t.SNS_FONT) >> 8) & 0xFF; }
// A text that fills the whole field has no terminating zero, so the length is bounded by the
// field.
size_t LengthOf(const recstore::SenseRec& t) { return strnlen(t.SNS_DATA, kTextBytes); }

// The character size of a font of the font set (0 x 0 when none).
wl::TSize FontSize(int font) {
  const std::vector<FontEntry>& list = TheFontSet().List();
  if (font < 0 || font >= static_cast<int>(list.size())) return {};
  return {list[static_cast<size_t>(font)].Width, list[static_cast<size_t>(font)].Height};
}

// Moves the store's current record to the address. The walk in TextRecordsInRange passes only the
// address it has just got from the store.
bool ReadText(recstore::DbAddr address, recstore::SenseRec& text) {
  if (recstore::SetCurrentRecord(address) != recstore::kOk) return false;
  return recstore::ReadRecord(text) == recstore::kOk;
}

// Plain integer division rounds towards zero; these round outwards, so pixel -3 falls in cell -1
// and pixel 39 gives the edge 5.
int FloorDiv8(int v) { return static_cast<int>(std::floor(v / 8.0)); }
int CeilDiv8(int v) { return static_cast<int>(std::ceil(v / 8.0)); }

}  // namespace

bool DisplayRangeSet(const StationRecord& s) {
  const StationRecord::Point& a = s.ViewTopLeft;
  const StationRecord::Point& b = s.ViewBottomRight;
  if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0) return false;
  // A range that covers the whole grid counts as not set, so the text bounds are then taken from
  // the texts themselves.
  return !(a.x == 0 && a.y == 0 && b.x == s.Columns && b.y == s.Rows);
}

void ClipToDisplayArea(const StationRecord& s, wl::TRect& rect) {
  // The bottom right corner is a cell inside the area, hence the added 8: corners 2 and 5 give
  // pixels 16 to 48.
  const wl::TRect area = DisplayRangeSet(s)
                             ? wl::TRect(s.ViewTopLeft.x * 8, s.ViewTopLeft.y * 8, s.ViewBottomRight.x * 8 + 8,
                                         s.ViewBottomRight.y * 8 + 8)
                             : wl::TRect(0, 0, s.Columns * 8 + 8, s.Rows * 8 + 8);
  rect = rect & area;
}

// Returns the texts whose start point lies in the range, both ends included, or an empty list when
// the store is closed. For x 10 to 20 and y 5 to 6, meeting a text at x 25 in row 5 jumps straight
// to the key of row 6, x 10.
std::vector<recstore::DbAddr> TextRecordsInRange(int firstX, int firstY, int lastX, int lastY) {
  std::vector<recstore::DbAddr> found;
  if (!recstore::IsOpen()) return found;
#pragma pack(push, 1)
  // The layout must match the index key: y before x, with no padding. Clamping keeps a far
  // coordinate from wrapping round in 16 bits.
  struct {
    int16_t y, x;
  } key{static_cast<int16_t>(std::clamp(firstY, -32768, 32767)), static_cast<int16_t>(std::clamp(firstX, -32768, 32767))};
#pragma pack(pop)
  int s = recstore::FindKey(recstore::SENSE_COORD, &key, sizeof key);
  if (s == recstore::kNotFound) s = recstore::NextKey(recstore::SENSE_COORD);
  while (s == recstore::kOk) {
    recstore::DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    recstore::SenseRec t{};
    // A record that cannot be read ends the walk; the addresses found so far are still returned.
    if (!ReadText(a, t)) break;
    if (t.SNS_Y > lastY) break;
    if (t.SNS_X > lastX) {
      // On to the next row, from its first x.
      if (t.SNS_Y >= 32767) break;
      // The check above keeps the sum within 16 bits; row 32767 plus one would wrap to the
      // smallest row.
      key = {static_cast<int16_t>(t.SNS_Y + 1), static_cast<int16_t>(std::clamp(firstX, -32768, 32767))};
      s = recstore::FindKey(recstore::SENSE_COORD, &key, sizeof key);
      if (s == recstore::kNotFound) s = recstore::NextKey(recstore::SENSE_COORD);
      continue;
    }
    // NextKey can cross into a new row whose first texts lie left of firstX; they are stepped
    // over.
    if (t.SNS_X >= firstX) found.push_back(a);
    s = recstore::NextKey(recstore::SENSE_COORD);
  }
  return found;
}

wl::TRect TextRect(const recstore::SenseRec& t) {
  const wl::TSize f = FontSize(FontOf(t));
  return {t.SNS_X, t.SNS_Y, t.SNS_X + static_cast<int>(LengthOf(t)) * f.cx, t.SNS_Y + f.cy};
}

void ComputeTextBounds(StationRecord& s) {
  int32_t* b = s.TextBounds;
  if (DisplayRangeSet(s)) {
    b[0] = s.ViewTopLeft.x * 8;
    b[1] = s.ViewTopLeft.y * 8;
    b[2] = s.ViewBottomRight.x * 8 + 8;
    b[3] = s.ViewBottomRight.y * 8 + 8;
  } else {
    // Inverted limits stand for a station without texts; both users of the bounds test for left
    // above right.
    b[0] = b[1] = INT32_MAX;
    b[2] = b[3] = INT32_MIN;
    for (recstore::DbAddr a : TextRecordsInRange(INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX)) {
      recstore::SenseRec t{};
      if (!ReadText(a, t) || StationIndexOf(t) + 1 != s.Number) continue;
      const wl::TSize f = FontSize(FontOf(t));
      b[0] = std::min<int32_t>(b[0], t.SNS_X);
      b[1] = std::min<int32_t>(b[1], t.SNS_Y);
      // These edges are the last pixels covered: three characters 8 wide from x 16 end at 39.
      b[2] = std::max<int32_t>(b[2], t.SNS_X + static_cast<int32_t>(LengthOf(t)) * f.cx - 1);
      b[3] = std::max<int32_t>(b[3], t.SNS_Y + f.cy - 1);
    }
  }
  s.TextBoundsComputed = true;
}

void ExtendByTexts(StationRecord& s, wl::TRect& cells) {
  if (!s.TextBoundsComputed) ComputeTextBounds(s);
  const int32_t* b = s.TextBounds;
  if (b[0] > b[2] || b[1] > b[3]) return;  // no texts
  cells.left = std::min(cells.left, FloorDiv8(b[0]));
  cells.top = std::min(cells.top, FloorDiv8(b[1]));
  cells.right = std::max(cells.right, CeilDiv8(b[2]));
  cells.bottom = std::max(cells.bottom, CeilDiv8(b[3]));
}

void PaintText(const StationRecord& s, wl::TDC& dc, const recstore::SenseRec& t, const wl::TRect& clip) {
  const wl::TSize f = FontSize(FontOf(t));
  if (f.cx <= 0 || f.cy <= 0) return;
  const wl::TRect whole = TextRect(t);
  const wl::TRect visible = whole & clip;
  if (visible.IsEmpty()) return;
  // FindGlyph below has no font argument, so the font must be selected first; PaintTexts puts the
  // earlier one back.
  SelectFont(FontOf(t));
  const wl::TColor colour = static_cast<wl::TColor>(PaletteRgb(static_cast<uint8_t>(t.SNS_COLOR) & 0x0F));
  const wl::TBrush ink(colour);
  // Glyph rows are padded to whole bytes, highest bit leftmost: a font 12 wide takes 2 bytes a
  // row.
  const int rowBytes = (f.cx + 7) / 8;
  const size_t length = LengthOf(t);
  int x = t.SNS_X;
  for (size_t i = 0; i < length && x < visible.right; ++i, x += f.cx) {
    // A character whose right edge reaches the visible part's left edge is
    // drawn, one left of it is not.
    if (x + f.cx < visible.left) continue;
    const uint8_t* glyph = FindGlyph(t.SNS_DATA[i]);
    if (!glyph) continue;
    for (int row = 0; row < f.cy; ++row)
      for (int col = 0; col < f.cx; ++col)
        if (glyph[row * rowBytes + col / 8] & (0x80 >> (col % 8)))
          dc.FillRect(wl::TRect(x + col, t.SNS_Y + row, x + col + 1, t.SNS_Y + row + 1), ink);
  }
  if (s.DisplayMode == 3) {
    dc.SelectObject(wl::TPen(wl::Rgb(255, 255, 255), 1));
    dc.SelectObject(wl::TBrush::Hollow());
    dc.Rectangle(whole);
    dc.RestoreBrush();
    dc.RestorePen();
  }
}

void PaintTexts(StationRecord& s, wl::TDC& dc, wl::TRect rect) {
  dc.SaveDC();
  if (!s.TextBoundsComputed) ComputeTextBounds(s);
  const int32_t* b = s.TextBounds;
  // Adding one turns the last covered pixels into the exclusive edges that the intersection needs.
  const wl::TRect bounds(b[0], b[1], b[2] + 1, b[3] + 1);
  if (b[0] > b[2] || b[1] > b[3] || (bounds & rect).IsEmpty()) {
    dc.RestoreDC();
    return;
  }
  rect = rect & bounds;
  const CurrentFont current = CurrentFontInfo();
  const int previous = current.Index, w = current.Width, h = current.Height;
  if (w > 0 && h > 0) {
    // The index knows only where a text starts, so the search begins further left and higher. With
    // a current font of 8 x 16 and a rectangle from 100, 50 it begins at x 69, y 35.
    for (recstore::DbAddr a : TextRecordsInRange(rect.left - 4 * w + 1, rect.top - h + 1, rect.right, rect.bottom)) {
      recstore::SenseRec t{};
      if (ReadText(a, t) && StationIndexOf(t) + 1 == s.Number) PaintText(s, dc, t, rect);
    }
  }
  SelectFont(previous);
  dc.RestoreDC();
}
