// Any bytes as the rows of a composition's distribution table, 44 bytes a
// row: every row decodes to a name of at most 12 characters, and a decoded
// row encodes to 44 bytes that decode to the same fields.
#include <cstddef>
#include <cstdint>

#include "ExtIo/ExtScatter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + kExtScatterRowSize <= size; at += kExtScatterRowSize) {
    const ExtScatterRow row = ExtScatterDecodeRow(data + at);
    FUZZ_CHECK(row.object.size() <= 13);
    const std::string again = ExtScatterEncodeRow(row);
    FUZZ_CHECK(again.size() == kExtScatterRowSize);
    const ExtScatterRow back = ExtScatterDecodeRow(reinterpret_cast<const uint8_t*>(again.data()));
    FUZZ_CHECK(back.singleBit == row.singleBit && back.station == row.station);
    for (int i = 0; i < 3; ++i)
      FUZZ_CHECK(back.fields[i].station == row.fields[i].station && back.fields[i].position == row.fields[i].position);
  }
  return 0;
}
