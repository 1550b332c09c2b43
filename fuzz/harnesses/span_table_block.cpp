// The saved block "Вектор засечек для предупржедений" (the span table) as a
// restore reads it from a saved game: a block that is taken saves to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Dspr/SpanTable.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::string before = SpanTableSaveBlock();
  if (SpanTableRestoreBlock(block, error)) {
    const std::string saved = SpanTableSaveBlock();
    if (!block.empty() && saved != block) __builtin_trap();
    // The lookups take whatever the records hold.
    for (const SpanRecord& r : SpanRecords()) {
      int32_t a = r.stationA, b = r.stationB;
      (void)SpanEndsByStations(a, b);
      (void)CountSpanRecords(r.stationA, r.stationB);
    }
  } else if (SpanTableSaveBlock() != before) {
    __builtin_trap();
  }
  return 0;
}
