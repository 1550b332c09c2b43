// The train categories dialog's rules.
#include "HemWindow/PEGroups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "wl/linedda.h"
#include "wl/lang.h"

namespace {

constexpr uint32_t kTextForecastRange = 12940;
constexpr uint32_t kTextForecastNamed = 12941;
constexpr uint32_t kTextForecastPriority = 12942;
constexpr uint32_t kTextWidthTooSmall = 12943;
constexpr uint32_t kTextWidthTooLarge = 12945;
constexpr size_t kSchemeNameLimit = 250;

// Builds a tree label. A low of 0 means the row has no number range: 1 to 99 named "X" gives "1-99
// X", and without a range only the name. Forecast labels also carry the value, and fall back to
// the value alone when there is no name. Text beyond the buffer is cut off.
std::string NodeText(const TrainCategoryRow& r, bool forecast) {
  char buffer[512];
  if (!forecast) {
    if (r.low != 0)
      std::snprintf(buffer, sizeof buffer, "%d-%d %s", r.low, r.high, r.name.c_str());
    else
      std::snprintf(buffer, sizeof buffer, "%s", r.name.c_str());
  } else if (r.low != 0) {
    std::snprintf(buffer, sizeof buffer, ResourceText(kTextForecastRange).narrow, int(r.value), int(r.low), int(r.high),
                  r.name.c_str());
  } else if (!r.name.empty()) {
    std::snprintf(buffer, sizeof buffer, ResourceText(kTextForecastNamed).narrow, int(r.value), r.name.c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, ResourceText(kTextForecastPriority).narrow, int(r.value));
  }
  return buffer;
}

// Appends the rows under parent depth first, so a parent comes directly before its descendants.
// All children are marked in placed before the descent, so a row is listed at most once.
void PlaceUnder(const TrainCategoryTable& t, bool forecast, uint32_t parent, int depth, std::vector<bool>& placed,
                std::vector<PEGroupsNode>& out) {
  std::vector<int32_t> children;
  for (size_t i = 0; i < t.rows.size(); ++i)
    if (!placed[i] && t.rows[i].parentKey == parent) {
      placed[i] = true;
      children.push_back(static_cast<int32_t>(i));
    }
  // Only the forecast is sorted; other tables keep their row order, as do forecast rows that
  // compare equal.
  if (forecast)
    std::stable_sort(children.begin(), children.end(), [&](int32_t a, int32_t b) {
      return TwPrdComparator(t, t.rows[a].Key(), t.rows[b].Key()) < 0;
    });
  for (int32_t i : children) {
    out.push_back({i, depth, NodeText(t.rows[i], forecast)});
    // A row that names itself as its parent would never end.
    if ((t.rows[i].flags & kCategoryHasSubs) && t.rows[i].Key() != parent)
      PlaceUnder(t, forecast, t.rows[i].Key(), depth + 1, placed, out);
  }
}

}  // namespace

// Starts from parent key 0, so a row whose chain of parents does not lead there is left out. The
// nodes hold indexes into table.rows, not copies of rows.
std::vector<PEGroupsNode> PEGroupsTreeRows(const TrainCategoryTable& table, bool forecast) {
  std::vector<PEGroupsNode> out;
  std::vector<bool> placed(table.rows.size(), false);
  PlaceUnder(table, forecast, 0, 0, placed, out);
  return out;
}

// Negative means a comes first: the higher value wins, then the smaller low, then the smaller
// high. Value 50 therefore goes before 30.
int TwPrdComparator(const TrainCategoryTable& forecast, uint32_t a, uint32_t b) {
  const int32_t ia = forecast.Find(a), ib = forecast.Find(b);
  if (ia < 0) return -1;
  if (ib < 0) return 1;
  const TrainCategoryRow& x = forecast.rows[ia];
  const TrainCategoryRow& y = forecast.rows[ib];
  if (x.value != y.value) return x.value > y.value ? -1 : 1;
  if (x.low != y.low) return x.low < y.low ? -1 : 1;
  if (x.high != y.high) return x.high < y.high ? -1 : 1;
  return 0;
}

// Accepts widths 1 to 4; otherwise it gives the message to show and the nearest allowed text. "7"
// is corrected to "4"; "0", "-2" or an empty text, which strtol reads as 0, to "1".
PEGroupsWidth PEGroupsCheckWidth(const std::string& typed) {
  PEGroupsWidth out;
  const long v = std::strtol(typed.c_str(), nullptr, 10);
  if (v >= 1 && v <= 4) {
    out.ok = true;
    out.width = static_cast<uint8_t>(v);
  } else if (v >= 5) {
    out.boxText = kTextWidthTooLarge;
    out.corrected = "4";
  } else {
    out.boxText = kTextWidthTooSmall;
    out.corrected = "1";
  }
  return out;
}

// Box i becomes bit i, and the 16 bits are repeated in the upper half. Boxes 0 and 2 give
// 0x00050005.
uint32_t PEGroupsPattern(const bool boxes[16]) {
  uint32_t low = 0;
  for (int i = 0; i < 16; ++i)
    if (boxes[i]) low |= 1u << i;
  return low | (low << 16);
}

// Breaks a horizontal line into dashes, using one pattern bit, lowest first, for every w-th point.
// From 0 to 8 with width 2 and pattern 0x00030003, points 0 and 2 are set and 4 and 6 clear,
// giving one dash from 0 to 2.
std::vector<PEGroupsDash> PEGroupsLineSample(int32_t left, int32_t right, uint8_t width, uint32_t pattern) {
  std::vector<PEGroupsDash> out;
  // A width of 0 would make the remainder below a division by zero.
  const int32_t w = std::max<int32_t>(width, 1);
  bool open = false;
  int32_t start = 0, end = 0;
  auto close = [&] {
    out.push_back({start == end, start, end});
    open = false;
  };
  int32_t step = 0;
  wl::LineDDA(left, 0, right, 0, [&](int x, int) {
    if (step++ % w != 0) return;
    if (pattern & 1u) {
      if (!open) {
        open = true;
        start = x;
      }
      end = x;
    } else if (open) {
      close();
    }
    // Rotating instead of shifting lets the pattern start over on a line longer than its 32 bits.
    pattern = (pattern >> 1) | (pattern << 31);
  });
  // A dash that reaches the end of the line meets no clear bit to close it, so it is added here.
  if (open) out.push_back({false, start, end});
  return out;
}

// A category cannot be counted without a short name to show for it; the flag is cleared and the
// row stays.
void PEGroupsPrepareIndicators(TrainCategoryTable& indicators) {
  for (TrainCategoryRow& r : indicators.rows)
    if ((r.flags & kCategoryCounted) && r.shortName.empty()) r.flags &= ~kCategoryCounted;
}

// Writes everything to a ".tmp" file beside the target and renames it only when each section
// succeeded, so a failed write leaves the previous file in place.
bool SaveCategoriesTo(const TrainCategoryTables& tables, const std::string& path) {
  if (path.empty()) return false;
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path temporary = target.string() + ".tmp";
  std::error_code ec;
  // Removes a leftover of an earlier attempt. The error is ignored because usually there is
  // nothing to remove.
  fs::remove(temporary, ec);
  {
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
  }
  TrainCategoryFile file;
  bool ok = file.WriteInfo(temporary.string());
  // An empty table has no section to write.
  ok = ok && (tables.names.Empty() || file.WriteNames(temporary.string(), tables.names));
  ok = ok && (tables.display.Empty() || file.WriteDisplay(temporary.string(), tables.display));
  ok = ok && (tables.indicators.Empty() || file.WriteIndicators(temporary.string(), tables.indicators));
  ok = ok && (tables.forecast.Empty() || file.WriteForecast(temporary.string(), tables.forecast));
  if (ok) {
    // The rename replaces an existing target.
    fs::rename(temporary, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temporary, ec);
  return ok;
}

// Changes name in place, even when it returns false: the length is cut first, then trailing white
// space goes. "Night  " becomes "Night"; a name of blanks only, or one with a backslash, is
// refused.
bool SchemeNameUsable(std::string& name) {
  if (name.size() > kSchemeNameLimit) name.resize(kSchemeNameLimit);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  return !name.empty() && name.find('\\') == std::string::npos;
}
