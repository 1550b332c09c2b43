// The value of a line point of the "Тракт" settings, as the settings layer
// hands it over: a text of at most 99 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzlib/TuCodeWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string value(reinterpret_cast<const char*>(data), size < 99 ? size : 99);
  value = value.c_str();  // a settings value ends at its first NUL
  const TraktLpRecord r = ParseTraktLpValue(7, value.c_str());
  if (r.number != 7) std::abort();
  if (value.find("Extra+") == std::string::npos && r.extra != kTraktNotGiven) std::abort();
  return 0;
}
