// The saved block "Вектор стрелок, участвующих в АД" as a restore reads it from a saved game:
// a block that is taken saves to itself again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interlocking/Routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<uint32_t> list;
  if (RestoreAddressBlock(block, list, error)) {
    std::vector<uint32_t> again;
    if (!RestoreAddressBlock(SaveAddressBlock(list), again, error) || again != list) __builtin_trap();
  } else if (!list.empty()) {
    __builtin_trap();
  }
  ClearRouteLists();
  return 0;
}
