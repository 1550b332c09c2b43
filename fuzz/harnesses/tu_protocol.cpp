// Any bytes as a telecontrol protocol file: every listed record is a whole
// 15-byte record of the file, each listed once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Tu/TuProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t listed = TuProtocolRecords(bytes).size();
  const size_t whole = size < sizeof(TuProtocolRecord) ? 0 : (size - 4) / sizeof(TuProtocolRecord);
  if (listed != whole) __builtin_trap();
  return 0;
}
