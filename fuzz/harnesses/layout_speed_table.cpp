// The speed tables of the layout file's [поезда] ("step:speed;..."): every
// entry kept has a step of 0..127 and a finite speed, only the first 1023
// characters count, and the step for any speed is one of 0..127.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Layout/LayoutTrains.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const LayoutSpeedTable table = ParseLayoutSpeedTable(text, 1);
  for (const auto& [speed, step] : table)
    if (!std::isfinite(speed) || step < 0 || step > 127) std::abort();
  if (text.size() > 1023 && ParseLayoutSpeedTable(text.substr(0, 1023), 1) != table) std::abort();
  for (const auto& [speed, step] : table)
    for (double v : {speed - 0.5, speed, speed + 0.5, -speed, speed * 2}) {
      const int s = LayoutSpeedStep(table, v);
      if (s < 0 || s > 127) std::abort();
    }
  return 0;
}
