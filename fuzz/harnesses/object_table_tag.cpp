// Any bytes as the start of a station file's object table: the probe
// either stands behind the 17-byte tag or leaves the stream where it was.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz_support.h"
#include "qzlib/StationShared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Text(data, size);
  std::istringstream in(bytes);
  const ObjectTableProbe p = ProbeObjectTableTag(in);
  const bool tagged = bytes.compare(0, kObjectTableTagSize, kObjectTableTag, kObjectTableTagSize) == 0 &&
                      bytes.size() >= kObjectTableTagSize;
  FUZZ_CHECK(p.status == (tagged ? 0 : -1));
  FUZZ_CHECK(p.tagPresent == tagged);
  FUZZ_CHECK(in.good());
  FUZZ_CHECK(static_cast<size_t>(in.tellg()) == (tagged ? kObjectTableTagSize : 0));
  return 0;
}
