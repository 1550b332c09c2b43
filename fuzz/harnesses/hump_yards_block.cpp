// The saved block "Вводная" of the hump yards, as a restore reads it from a
// saved game, into a polygon of one station (code 12340).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "movement/Hump.h"
#include "Se/composition/StationLoading.h"
#include "empty_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  StationRecord station{};
  station.EsrCode = 12340;
  station.Number = 1;
  StationTable() = {station};
  std::string error;
  if (HumpYardsRestoreBlock(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
    // What was placed saves to a block that restores to itself.
    const std::string saved = HumpYardsSaveBlock();
    StationTable()[0].HumpList = nullptr;
    if (!HumpYardsRestoreBlock(saved, error) || HumpYardsSaveBlock() != saved) __builtin_trap();
  }
  StationTable().clear();
  return 0;
}
