// Any bytes as a telesignal frame for the tract check: the first byte
// gives the list's length (entries of the names file), the second the
// frame's kind, the rest is the frame. Only the list's items change, the
// group headers never, and a kind-0 frame leaves every bit red or blue.
#include <cstddef>
#include <cstdint>

#include "Tu/TractCheck.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t entries = data[0];
  const int kind = data[1] & 1 ? kTractFrameMarks : kTractFrameState;
  TractCheckItems items(entries);
  items.Feed(data + 2, size - 2, kind);
  FUZZ_CHECK(items.Data().size() == entries);
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t colour = items.Data()[i] & 0xFFFFFFu;
    if (i % 17 == 0 || kind == kTractFrameMarks || i > (size - 2) * 8 + (size - 2) / 2) {
      FUZZ_CHECK(colour == kTractGrey);
    } else if (size > 2) {
      FUZZ_CHECK(colour == kTractRed || colour == kTractBlue || colour == kTractGrey);
    }
  }
  return 0;
}
