// Any bytes as a relay board report: the table is built from the bytes
// held alone, every row number and bit cell stays within its range.
#include <cstddef>
#include <cstdint>

#include "Uart/RelayBoard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RelayBoardTable t;
  RelayBoardStatusTable(data, static_cast<int>(size > 4096 ? 4096 : size), t);
  for (int r = 0; r < kRelayBoardRows; ++r) {
    FUZZ_CHECK(t.cells[r][0] >= 0 && t.cells[r][0] <= 120);
    for (int c = 3; c <= 12; ++c) FUZZ_CHECK(t.cells[r][c] == 0 || t.cells[r][c] == c - 2);
    FUZZ_CHECK(t.cells[r][13] >= 0 && t.cells[r][13] <= 8);
  }
  return 0;
}
