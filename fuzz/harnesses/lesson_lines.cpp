// Any bytes as one line of a lesson's unit file, read by each line reader
// of a consist: the wagon line, the wagon's additional description (no
// record store open: the wagon is never found) and the locomotive line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Simulate/ModelSingletons.h"
#include "movement/Locomotives.h"
#include "movement/Wagons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool parameters = [] {
    InitSimulationParameters(false, false);
    return true;
  }();
  (void)parameters;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  CCar car;
  car.ParseLine(line);
  car.OutOfGaugeDescribed();
  CCar::ApplyAdditionalDescription(line);
  CLok lok;
  lok.ParseDescription(line);
  lok.SeriesTraction();
  return 0;
}
