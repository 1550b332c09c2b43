#include "wl/linedda.h"

#include <algorithm>
#include <cstdint>

namespace wl {

void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int x, int y)>& each) {
  // 64-bit steps: the products of two coordinates of a full 32-bit range
  // do not overflow.
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  for (int64_t i = 0; i < steps; ++i) {
    // Rounded half away from zero along the shorter axis.
    auto along = [&](int64_t from, int64_t delta) {
      const int64_t scaled = delta * i * 2;
      const int64_t rounded = scaled >= 0 ? (scaled + steps) / (2 * steps) : -((-scaled + steps) / (2 * steps));
      return int(from + rounded);
    };
    each(along(x1, dx), along(y1, dy));
  }
}

}  // namespace wl
