// Any bytes as a peer's array of route-button questions (procedure 125):
// an array that is no whole number of 103-byte questions is refused and left
// as it was; a whole one gets an answer byte of 0 or 1 in every question and
// nothing else changes. The questions name no route (no model is loaded).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interlocking/SetunRouteButtons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> bytes(data, data + size);
  constexpr size_t kSize = sizeof(RouteButtonState);
  for (size_t at = 0; at + kSize <= bytes.size(); at += kSize) {
    std::memset(&bytes[at + offsetof(RouteButtonState, first) + offsetof(RouteRequestImage, route)], 0, 4);
    std::memset(&bytes[at + offsetof(RouteButtonState, second) + offsetof(RouteRequestImage, route)], 0, 4);
  }
  const std::vector<char> before = bytes;
  const int32_t answer = rpcgetDcSetunMenu(static_cast<int32_t>(bytes.size()), bytes.data());
  const bool whole = size > 0 && size % kSize == 0;
  if (answer != (whole ? 1 : 0)) __builtin_trap();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool answerByte = whole && i % kSize == kSize - 1;
    if (!answerByte && bytes[i] != before[i]) __builtin_trap();
    if (answerByte && bytes[i] != 0 && bytes[i] != 1) __builtin_trap();
  }
  return 0;
}
