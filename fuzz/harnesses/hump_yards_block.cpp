// The saved block "Вводная" of the hump yards, as a restore reads it from a
// saved game, into a polygon of one station (code 12340).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "movement/Hump.h"
#include "qzlib/ByteImage.h"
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
  // The same bytes as part of a larger file: the bounded reader stops after
  // the yards and never reads beyond the input.
  StationTable() = {station};
  qz::ByteReader in(std::string_view(reinterpret_cast<const char*>(data), size));
  if (HumpYardsRestoreFrom(in, error) && in.Position() > size) __builtin_trap();
  StationTable().clear();
  return 0;
}
