/*
 * Draws a one-bit bitmap as filled-in runs of set pixels, using as few rectangle calls as its
 * simple merging finds. Each row is split into runs, equal runs in consecutive rows become one
 * rectangle, and the remaining runs are drawn one row high.
 */
#include "wl/glyph.h"

#include <vector>

namespace {

constexpr int kMaxGlyphBytes = 60;

struct Run {
  int first, end;  // columns [first, end)
  bool drawn = false;
};

// The highest bit of a byte is its leftmost pixel: 0x70 at width 8 gives the single run [1, 4).
std::vector<Run> RowRuns(const uint8_t* row, int width) {
  std::vector<Run> runs;
  int x = 0;
  while (x < width) {
    auto set = [&](int c) { return (row[c / 8] >> (7 - c % 8)) & 1; };
    if (!set(x)) {
      ++x;
      continue;
    }
    int start = x;
    while (x < width && set(x)) ++x;
    runs.push_back({start, x});
  }
  return runs;
}

}  // namespace

void DrawGlyphRects(wl::TDC& dc, wl::TPoint at, const uint8_t* bitmap, int width, int height) {
  if (!bitmap || width <= 0 || height <= 0) return;
  const int stride = (width + 7) / 8;
  if (stride > kMaxGlyphBytes) return;
  // Only whole rows within 60 bytes are read: width 12 takes 2 bytes a row, so at most 30 rows.
  if (height > kMaxGlyphBytes / stride) height = kMaxGlyphBytes / stride;

  std::vector<std::vector<Run>> rows(height);
  for (int r = 0; r < height; ++r) rows[r] = RowRuns(bitmap + r * stride, width);

  auto take = [](std::vector<Run>& row, const Run& like) -> Run* {
    for (Run& run : row)
      if (!run.drawn && run.first == like.first && run.end == like.end) return &run;
    return nullptr;
  };
  // Runs shared by consecutive rows first: one rectangle over all of them.
  for (int r = 0; r + 1 < height; ++r) {
    for (Run& run : rows[r]) {
      if (run.drawn) continue;
      int last = r;
      while (last + 1 < height && take(rows[last + 1], run)) ++last;
      if (last == r) continue;
      run.drawn = true;
      // Marking the lower rows' runs keeps later passes from drawing them again.
      for (int k = r + 1; k <= last; ++k) take(rows[k], run)->drawn = true;
      dc.Rectangle(wl::TRect(at.x + run.first, at.y + r, at.x + run.end, at.y + last + 1));
    }
  }
  for (int r = 0; r < height; ++r)
    for (const Run& run : rows[r])
      if (!run.drawn) dc.Rectangle(wl::TRect(at.x + run.first, at.y + r, at.x + run.end, at.y + r + 1));
}
