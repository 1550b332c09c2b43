// The saved block "Блок текущих задаваемых маршрутов" as a restore reads it from a saved game:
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
  std::vector<RouteRequest> list;
  if (RestoreRequestBlock(block, list, error)) {
    const std::string saved = SaveRequestBlock(list);
    std::vector<RouteRequest> again;
    if (!RestoreRequestBlock(saved, again, error) || SaveRequestBlock(again) != saved) __builtin_trap();
  } else if (error != kSavedGameRefusal || !list.empty()) {
    __builtin_trap();
  }
  ClearRouteLists();
  return 0;
}
