// Any bytes as the saved state of the switch-burst bells: loaded without a
// model (nothing sounds), every whole 9-byte piece becomes a bell, and the
// state saved again reloads to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "empty_settings.h"
#include "interlocking/BellLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  COocBellList& list = COocBellList::Instance();
  list.Load(std::string_view(reinterpret_cast<const char*>(data), size));
  if (list.Bells().size() > size / sizeof(int32_t)) __builtin_trap();
  std::vector<uint8_t> saved;
  list.Save(saved);
  if (saved.size() != list.Bells().size() * kSavedBellSize) __builtin_trap();
  list.Load(std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size()));
  std::vector<uint8_t> again;
  list.Save(again);
  if (again != saved) __builtin_trap();
  return 0;
}
