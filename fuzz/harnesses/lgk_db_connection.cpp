// The logic-fault database client's connection-parameters file: parsed as
// the client's Connect parses it. A file it takes names a user and a port in
// range; one it refuses says why; nothing stops.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LgkDbClient/ConnectionFile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lgkdb::ConnectionParameters p;
  std::string why;
  if (lgkdb::ParseConnectionParameters(std::string_view(reinterpret_cast<const char*>(data), size), p, why)) {
    FUZZ_CHECK(!p.user.empty() && p.user.size() <= 255);
    FUZZ_CHECK(p.port >= 1 && p.port <= 65535);
    FUZZ_CHECK(p.password.empty());
  } else {
    FUZZ_CHECK(!why.empty());
  }
  return 0;
}
