#include "TsClient.h"

namespace {

uint8_t Sum(const uint8_t* data, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool TakeTsFrame(std::vector<uint8_t>& input, TsFrame& frame) {
  size_t start = 0;
  while (start < input.size() && !(input[start] == 'T' && (start + 1 == input.size() || input[start + 1] == 'S')))
    ++start;
  input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(start));
  constexpr size_t kHeader = 22;
  if (input.size() < kHeader) return false;
  frame.number = Le32(&input[2]);
  frame.station = static_cast<int32_t>(Le32(&input[6]));
  frame.data.clear();
  if (Sum(input.data(), 21) != input[21]) {
    // A length under a wrong sum means nothing: the frame is reported and
    // the search goes on after its 'T' 'S'.
    frame.sumsRight = false;
    input.erase(input.begin(), input.begin() + 2);
    return true;
  }
  const size_t n = input[19] | (static_cast<size_t>(input[20]) << 8);
  if (input.size() < n + 23) return false;
  frame.data.assign(input.begin() + kHeader, input.begin() + static_cast<std::ptrdiff_t>(kHeader + n));
  frame.sumsRight = Sum(input.data() + kHeader, n) == input[kHeader + n];
  input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n + 23));
  return true;
}

std::vector<uint8_t> TkReceipt(uint32_t number) {
  return {'T', 'K', static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
          static_cast<uint8_t>(number >> 24), 0, 0, 0, 0};
}
