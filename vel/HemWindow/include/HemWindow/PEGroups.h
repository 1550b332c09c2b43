#pragma once
// The pieces of the train categories dialog `TPEGroupsDlg` that decide
// what it shows and writes: the rows placed in its tree, the order of the
// forecast rows, the line width's check, the line sample's dashes, the
// indicator rows made ready for writing, and the category file written
// whole; and the checks of `TSaveNameShema`'s scheme name.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/TrainCategories.h"

// A row placed in the tree: its index in the table, its depth (0 under the
// group node) and its node text (1251).
struct PEGroupsNode {
  int32_t index;
  int depth;
  std::string text;
};
// The rows of a table in tree order: a row goes under the row its parent
// key names (top level for 0), in table order; a row whose parent names no
// row is not placed. Forecast rows are ordered by `TwPrdComparator` among
// their siblings and named with texts 12940 to 12942.
std::vector<PEGroupsNode> PEGroupsTreeRows(const TrainCategoryTable& table, bool forecast);

// `TPEGroupsDlg::TwPrdComparator`: negative when row a goes first. A key
// not in the table goes first; then higher priority, lower first number,
// lower last number.
int TwPrdComparator(const TrainCategoryTable& forecast, uint32_t a, uint32_t b);

// The line width typed into edit 111: 1..4 is taken; otherwise the box
// text (12943 for 0 or no number, 12945 for 5 and more) and the edit's new
// text.
struct PEGroupsWidth {
  bool ok = false;
  uint8_t width = 0;
  uint32_t boxText = 0;
  const char* corrected = nullptr;
};
PEGroupsWidth PEGroupsCheckWidth(const std::string& typed);

// The 16 pattern boxes (box 200 first) as a pattern word, both halves.
uint32_t PEGroupsPattern(const bool boxes[16]);

// One piece of the line sample: a dot is a filled circle in the square
// [x - r, x + r] with r = width / 2 + 1, a dash a line of the row's width
// from x1 to x2.
struct PEGroupsDash {
  bool dot;
  int32_t x1, x2;
};
// The sample across [left, right) walked pixel by pixel: every width-th
// pixel acts, on the pattern's bit 0 (rotated right by one at each).
std::vector<PEGroupsDash> PEGroupsLineSample(int32_t left, int32_t right, uint8_t width, uint32_t pattern);

// Before the tables are handed back: an indicator shown with an empty text
// is not shown.
void PEGroupsPrepareIndicators(TrainCategoryTable& indicators);

// Writes the four tables as a category file at `path`: into a temporary
// file beside it, renamed over it only when every section was written, so
// that a failed write leaves the old file whole. False for an empty path
// or a failure.
bool SaveCategoriesTo(const TrainCategoryTables& tables, const std::string& path);

// The scheme name of `TSaveNameShema` (at most 250 characters, trailing
// white space cut): empty, or with a '\' (it would name another key), is
// refused.
bool SchemeNameUsable(std::string& name);
