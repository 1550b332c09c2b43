// The saved block "Вектор объектов в двух маршрутах" as a restore reads it from a saved game:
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
  if (RestoreDoubleClaimBlock(block, error)) {
    const std::string saved = SaveDoubleClaimBlock();
    if (!RestoreDoubleClaimBlock(saved, error) || SaveDoubleClaimBlock() != saved) __builtin_trap();
  }
  ClearRouteLists();
  return 0;
}
