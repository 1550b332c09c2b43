// Any bytes as the telecontrol protocol's text split into the view's
// eight columns: every row comes from a non-empty line before the first
// carriage return, its ordinal counts those lines, and no column holds
// more than its line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ProtocolViews/ProtocolViews.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string shown = text.substr(0, text.find('\r'));
  size_t lines = 0, longest = 0, length = 0;
  for (char c : shown + '\n') {
    if (c == '\n') {
      if (length > 0) ++lines;
      longest = std::max(longest, length);
      length = 0;
    } else {
      ++length;
    }
  }
  const std::vector<TuProtocolRow> rows = SplitTuProtocol(text);
  FUZZ_CHECK(rows.size() <= lines);
  long previous = 0;
  for (const TuProtocolRow& row : rows) {
    const long ordinal = std::stol(row.columns[0]);
    FUZZ_CHECK(ordinal > previous && static_cast<size_t>(ordinal) <= lines);
    previous = ordinal;
    size_t sum = 0;
    for (int c = 1; c < 8; ++c) sum += row.columns[c].size();
    FUZZ_CHECK(sum <= longest);
    FUZZ_CHECK(row.comment == !row.columns[7].empty());
  }
  return 0;
}
