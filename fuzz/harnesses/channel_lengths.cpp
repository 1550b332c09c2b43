// Any bytes as the start of a received message of every protocol kind: the
// length rule reads only the bytes held, and a text's length (kind 7) lies
// within them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Uart/DcBase.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // An exact copy, so that a read past the bytes held is a finding.
  const std::vector<uint8_t> held(data, data + size);
  for (int kind = 0; kind < 256; ++kind) {
    const int length = UartMessageLength(static_cast<uint8_t>(kind), held.data(), static_cast<int>(held.size()));
    if (kind == 7) FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= size);
    if (kind == 4 || kind == 5) FUZZ_CHECK(length == 0 || length == 4);
  }
  return 0;
}
