// The own section's stations of [ГИД] "листДУ" over a few station rows:
// each mark lands on at most one row, and a span row is in the section
// exactly when both its stations are.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Hem/HemProperties.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<HemStationRow> rows(5);
  const int32_t codes[5][2] = {{12340, 0}, {12340, 12350}, {12350, 0}, {12340, 0}, {7, 0}};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].FirstESR = codes[i][0];
    rows[i].SecondESR = codes[i][1];
  }
  HemSectionStationsApply(rows, text.substr(0, text.find('\0')));
  int ch = 0, n = 0;
  for (const HemStationRow& r : rows) {
    ch += (r.flags & kRowChMark) ? 1 : 0;
    n += (r.flags & kRowNMark) ? 1 : 0;
  }
  FUZZ_CHECK(ch <= 1 && n <= 1);
  const bool span = (rows[1].flags & kRowInArea) != 0;
  FUZZ_CHECK(span == ((rows[0].flags & kRowInArea) && (rows[2].flags & kRowInArea)));
  return 0;
}
