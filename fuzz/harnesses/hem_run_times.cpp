// The running-time file of the forecast's norms: a text either gives whole
// pairs of two different stations or, on a format error, none and the
// line it stopped at; the look-ups answer a norm or -1 and never fail; the
// interval passes read the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Hem/HemRunTimes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<PvhPairRecord> pairs;
  PvhReadError error;
  if (PvhReadPairs(text, pairs, &error)) {
    FUZZ_CHECK(error.line == 0);
    for (const PvhPairRecord& p : pairs) {
      FUZZ_CHECK(p.a > 0 && p.b > 0);
      for (int request : {0x1, 0x3, 0xF, 0x10F})
        FUZZ_CHECK(ForecastPvhCheck(pairs, request, p.a, p.b == p.a ? p.a + 1 : p.b) >= -1);
    }
  } else {
    FUZZ_CHECK(pairs.empty() && error.line >= 1 && error.text != 0 && !error.what.empty());
  }
  // The interval passes over the same text: a failed direction pass leaves
  // nothing, and every record names its station.
  std::vector<IntervalNormRecord> norms;
  PvhReadError intervalError;
  if (!PvhReadDirectionIntervals(text, norms, &intervalError)) FUZZ_CHECK(norms.empty() && intervalError.line >= 1);
  PvhReadPairIntervals(text, norms);
  for (const IntervalNormRecord& r : norms) FUZZ_CHECK(int32_t{r.station} > 0);
  return 0;
}
