#pragma once
// The text layer of a station window and the station's display range. The
// texts are the station's SENSE_REC records: the font index in the low byte
// of SNS_FONT and the station index (number - 1) in its high byte, the
// colour index, the place (x, y) in pixels of the station's own picture (8
// to the cell) and up to five characters; the key SENSE_COORD orders them by
// y, then x. The window's context maps the station's cells, so texts are
// drawn where they are placed.
#include <cstdint>
#include <vector>

#include "recstore/schema.h"
#include "wl/types.h"

struct StationRecord;
namespace wl {
class TDC;
}

// The display range (the visible area) is set and is not the whole picture.
bool DisplayRangeSet(const StationRecord& station);
// The rectangle (pixels) cut to the display range, or to the whole picture.
void ClipToDisplayArea(const StationRecord& station, wl::TRect& rect);
// Fills the station's text bounds (pixels) and marks them computed: the
// display range when set, else the union of the station's texts (empty:
// left and top INT32_MAX, right and bottom INT32_MIN).
void ComputeTextBounds(StationRecord& station);
// Widens a cell rectangle of the station to hold the text bounds (computed
// first when needed).
void ExtendByTexts(StationRecord& station, wl::TRect& cells);
// A text's rectangle in pixels in its font.
wl::TRect TextRect(const recstore::SenseRec& text);
// The record addresses of the texts placed within (firstX..lastX,
// firstY..lastY), in key order.
std::vector<recstore::DbAddr> TextRecordsInRange(int firstX, int firstY, int lastX, int lastY);
// Paints the station's texts that meet the rectangle (logical units of the
// window, whose context maps the station's cells).
void PaintTexts(StationRecord& station, wl::TDC& dc, wl::TRect rect);
// Paints one text clipped to the rectangle (pixels of the station picture).
void PaintText(const StationRecord& station, wl::TDC& dc, const recstore::SenseRec& text, const wl::TRect& clip);
