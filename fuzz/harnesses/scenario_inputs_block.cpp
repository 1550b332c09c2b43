// The scenario inputs of a saved game as the restore reads them: a refused
// block names its damage, and a block that is taken saves to a block that
// reads back and saves to itself again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Simulate/ScenarioInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (ScenarioInputsRestoreBlock(block, error)) {
    const std::string saved = ScenarioInputsSaveBlock();
    if (!ScenarioInputsRestoreBlock(saved, error) || ScenarioInputsSaveBlock() != saved) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  ScenarioInputsClear();
  return 0;
}
