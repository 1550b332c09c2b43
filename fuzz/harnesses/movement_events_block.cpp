// The saved block "Массив событий" of the movement-event queue, as a restore
// reads it from a saved game.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Simulate/MovementEventQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MovementEventQueue& queue = MovementEventQueue::Instance();
  queue.Clear();
  std::string error;
  if (queue.RestoreBlock(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
    // What was taken saves back to the same records, in order.
    const std::string again = queue.SaveBlock();
    if (again.size() != size) __builtin_trap();
  }
  return 0;
}
