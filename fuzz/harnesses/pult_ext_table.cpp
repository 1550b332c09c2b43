// Any bytes as the control-panel extension table of a station file: every
// entry that reads completely is kept, the rest is refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "movement/InitialState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadPultExtTable(std::string_view(reinterpret_cast<const char*>(data), size));
  PultExtEntry entry;
  FindPultExtByHeader(entry, "P");
  return 0;
}
