// Any bytes as a network range request: its "Begin" and "End" values. A
// start is only given for a valid date-time; the end is a stamp either way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BlackBox/NetBlackBox.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  int32_t from = -1, to = -1;
  const bool given = NetBbxRange(request, from, to);
  FUZZ_CHECK(to >= 0);
  FUZZ_CHECK(!given || from >= 0);
  FUZZ_CHECK(!given || request.find("Begin") != std::string::npos);
  return 0;
}
