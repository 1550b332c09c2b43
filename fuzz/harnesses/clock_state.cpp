// Any bytes as the system clock's state file: a state that reads back
// writes the same bytes.
#include <string>

#include "Operator/SystemClockState.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<ClockState> s = ReadClockState(bytes)) FUZZ_CHECK(WriteClockState(*s) == bytes);
  return 0;
}
