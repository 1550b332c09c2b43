// Any bytes as a station's object grid: byte 0 the columns, byte 1 the rows
// (each 1 to 32), the rest the cells (fewer than columns x rows leave the
// grid short). Every walk from every cell, the search for joining ends and
// the erasure of every element cell must end and must not stop the program.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Se/grid/ObjectGrid.h"

namespace {

// One end per element cell, its direction taken from the cell's byte.
class EndsFromBytes : public objgrid::ElementEndsAtCell {
 public:
  bool EndsAt(const StationRecord& station, int x, int y, std::vector<objgrid::EndDescriptor>& ends) const override {
    const uint8_t code = objgrid::CellCode(station, x, y);
    objgrid::EndDescriptor e;
    e.dx = code % 3 - 1;
    e.dy = code / 3 % 3 - 1;
    e.x = code / 9 % 3 - 1;
    ends.assign(1, e);
    return code % 2 == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  StationRecord station;
  station.Columns = static_cast<int16_t>(1 + data[0] % 32);
  station.Rows = static_cast<int16_t>(1 + data[1] % 32);
  const size_t cells = static_cast<size_t>(station.Columns) * static_cast<size_t>(station.Rows);
  station.ObjectGrid.assign(data + 2, data + 2 + std::min(size - 2, cells));
  const EndsFromBytes ends;
  for (int y = -1; y <= station.Rows; ++y) {
    for (int x = -1; x <= station.Columns; ++x) {
      TraceGridLines(station, x, y, 4);
      for (int d = 0; d < 8; ++d) {
        const objgrid::GridCell step = objgrid::DirectionStep(d);
        TraceLinesToward(station, x, y, step.x, step.y, 4);
        int px = x, py = y, dx = step.x, dy = step.y;
        StepAlongLine(station, px, py, dx, dy);
        objgrid::EndDescriptor e;
        e.station = &station, e.x = x, e.y = y, e.dx = step.x, e.dy = step.y, e.anchorX = x, e.anchorY = y + 1;
        FindJoiningEnd(e, ends);
      }
      StationRecord copy = station;
      CutObjectLines(copy, x, y);
    }
  }
  return 0;
}
