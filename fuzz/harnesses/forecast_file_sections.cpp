// The closure and dwell sections of the running-time file: any text gives
// tables whose look-ups answer without failing, every closure and dwell
// list naming the station of its header.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Prd/ForecastRestrictions.h"
#include "Hem/HemRecords.h"
#include "fuzz_support.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadForecastFileSections(text);
  HemThread train;
  train.PeDBA = 5;
  train.ident.numberTrain = 50;
  for (const SpanClosure& c : ForecastSpanClosures().Closures()) {
    FUZZ_CHECK(c.stationA != 0);
    FUZZ_CHECK(ForecastSpanClosures().IsClosed(c.stationB, c.stationA, c.track, 0, 1, true));
  }
  for (const StationDwellNorms& s : ForecastDwellNorms().Stations()) {
    for (const DwellNorm& n : s.norms) {
      FUZZ_CHECK(s.station != 0);
      const std::vector<int32_t> route{n.previous, s.station};
      const int32_t stop = StopDuration(s.station, train, route);
      FUZZ_CHECK(stop >= -6000000 && stop <= 6000000);
    }
  }
  return 0;
}
