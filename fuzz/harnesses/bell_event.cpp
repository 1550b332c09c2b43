// Any bytes as a bell event from another workstation: only a record of
// exactly 9 bytes is held, it writes back to the same bytes, and only kinds 1
// and 2 have a bell list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interlocking/BellLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BellEventHolder holder;
  const bool held = holder.Read(bytes);
  if (held != (size == sizeof(BellRecord))) __builtin_trap();
  if (!held) return 0;
  if (holder.Write() != bytes) __builtin_trap();
  const int32_t kind = holder.Record().kind;
  if ((holder.List() != nullptr) != (kind == kBellSwitchBurst || kind == kBellApproach)) __builtin_trap();
  return 0;
}
