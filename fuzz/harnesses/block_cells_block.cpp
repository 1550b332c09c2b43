// The saved block "Вектор ячеек автоблокировки" of the block sets, as a
// restore reads it from a saved game into an empty list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interlocking/Blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BlockCellList().clear();
  std::string error;
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  if (BlockCellsRestoreBlock(block, error)) {
    // What was taken saves back byte for byte.
    if (BlockCellsSaveBlock() != block) __builtin_trap();
  } else if (!BlockCellList().empty()) {
    __builtin_trap();  // a refused block leaves the list as it was
  }
  BlockCellList().clear();
  return 0;
}
