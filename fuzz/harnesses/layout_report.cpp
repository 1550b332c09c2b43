// The layout driver's lines: the byte stream cut into lines and each line
// parsed as a report; a parsed report formats and parses back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Layout/LayoutLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LayoutLineSplitter splitter;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Fed in two pieces, as a socket may hand them over.
  const size_t half = size / 2;
  for (std::string_view piece : {bytes.substr(0, half), bytes.substr(half)}) {
    for (const std::string& line : splitter.Feed(piece)) {
      if (line.size() > kLayoutLineMax) std::abort();
      LayoutReport r;
      std::string why;
      if (!ParseLayoutReport(line, r, why)) continue;
      if (r.fromPercent < 0 || r.toPercent > 100 || r.fromPercent > r.toPercent) std::abort();
      LayoutReport again;
      if (!ParseLayoutReport(FormatLayoutReport(r), again, why) || again.section != r.section) std::abort();
    }
  }
  return 0;
}
