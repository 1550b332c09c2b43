#include "Dspr/SpanTable.h"

#include <cstdlib>
#include <optional>

#include "Dspr/ApproachMarks.h"
#include "Dspr/SpanRecords.h"
#include "Dspr/WarningRecord.h"
#include "Se/SimulationServices.h"
#include "qzlib/GameSlots.h"

namespace {

// The boundaries until the build, then the built records.
struct SpanTableGame {
  std::vector<BoundaryRecord> boundaries;
  std::optional<std::vector<SpanRecord>> spans;
};
constinit const GameSlot<SpanTableGame> kSpanTableSlot("span table");

}  // namespace

void AddSpanBoundary(uint32_t object, int32_t coordinate, uint8_t stageEnd) {
  SpanTableGame& game = *kSpanTableSlot;
  if (game.spans) return;  // the table is built once, from the first reading
  game.boundaries.push_back(BoundaryRecord{static_cast<int32_t>(object), coordinate, 0, stageEnd});
}

// The station model hands over each approach section whose coordinate is
// set (its stored OBJ_IN_ROUTE).
void AddApproachEntry(uint32_t address, uint32_t value, int32_t, int32_t stageEnd) {
  if (value == 0) return;
  AddSpanBoundary(address, static_cast<int32_t>(value), static_cast<uint8_t>(stageEnd));
}

std::vector<BoundaryRecord> SpanBoundaries() { return kSpanTableSlot->boundaries; }

bool SpanTableLoaded() { return kSpanTableSlot->spans.has_value(); }

int CountSpanRecords(int32_t stationA, int32_t stationB) {
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return 0;
  const int32_t a = StationValueToCode(stationA), b = StationValueToCode(stationB);
  int count = 0;
  for (const SpanRecord& r : *spans) count += StationPairMatches(r.stationA, r.stationB, a, b);
  return count;
}

int CountSpanRecordsOfObject(uint32_t object) {
  const uint32_t codes = SpanBoundaryCodes(object);
  if (codes == 0) return 0;
  return CountSpanRecords(static_cast<int32_t>((codes >> 16) & 0xFF), static_cast<int32_t>(codes & 0xFF));
}

int CompareSpanRecords(const SpanRecord& a, const SpanRecord& b) {
  if (a.stationA != b.stationA) return a.stationA < b.stationA ? -1 : 1;
  if (a.stationB != 0) {
    if (a.stationB != b.stationB) return a.stationB < b.stationB ? -1 : 1;
    return a.way == b.way ? 0 : a.way < b.way ? -1 : 1;
  }
  // A line that ends without a station: by where the two lie.
  if (std::abs(int64_t{a.coordinateB}) < std::abs(int64_t{b.coordinateA})) return -1;
  if (std::abs(int64_t{b.coordinateB}) < std::abs(int64_t{a.coordinateA})) return 1;
  return 0;
}
