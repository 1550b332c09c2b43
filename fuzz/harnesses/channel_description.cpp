// Any text as a channel description value (the settings hand over at most
// 199 bytes): the parser either refuses it with a message or fills a record
// whose text fields stay terminated and whose stations lie in 1..127.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Uart/ChannelDescription.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string value(reinterpret_cast<const char*>(data), size < 199 ? size : 199);
  value = value.c_str();  // the settings text ends at its first NUL
  ChannelDescription d;
  std::string error;
  const int lana = NetbiosLana;
  if (!ParseChannelDescription("ЛК_1", value.c_str(), d, error)) {
    FUZZ_CHECK(!error.empty());
  } else {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(std::memchr(d.portName, 0, sizeof d.portName) != nullptr);
    FUZZ_CHECK(std::memchr(d.portParams, 0, sizeof d.portParams) != nullptr);
    FUZZ_CHECK(std::memchr(d.keyName, 0, sizeof d.keyName) != nullptr);
    if (d.portKind != 2) FUZZ_CHECK(std::memchr(d.name3, 0, sizeof d.name3) != nullptr);
    FUZZ_CHECK(!d.stations.test(0));
    FUZZ_CHECK(d.protocol != 0);
  }
  NetbiosLana = lana;
  return 0;
}
