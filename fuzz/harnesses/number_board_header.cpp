// Any bytes as a number board's painting header in the station data: the
// reader never reads past the end, a header it takes is 28 bytes and its
// text, and a count below 1 is looked at first (the reader's fatal stop is
// for the program's own data).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Operator/NumberBoardHeader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  NumberBoardHeader peeked;
  if (!PeekNumberBoardHeader(qz::ByteReader(bytes), peeked)) return 0;
  if (peeked.count < 1) return 0;
  qz::ByteReader in(bytes);
  int32_t counter = 0;
  NumberBoardHeader h;
  const int32_t length = ReadNumberBoardHeader(in, counter, &h);
  FUZZ_CHECK(length == 28 + static_cast<int32_t>(h.text.size()));
  FUZZ_CHECK(counter == length);
  FUZZ_CHECK(in.Position() == static_cast<size_t>(length));
  FUZZ_CHECK(h.text == peeked.text);
  return 0;
}
