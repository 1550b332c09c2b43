// The saved game's block of locomotive depots, as a restore reads it: what
// was read saves to a block that reads back the same.
#include <cstddef>
#include <cstdint>

#include "movement/Yards.h"
#include "qzlib/ByteImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::ByteReader in(data, size);
  if (ReadYards(in)) {
    qz::ByteWriter out;
    WriteYards(out);
    ClearLocomotiveYards();
    qz::ByteReader back(out.Out());
    qz::ByteWriter again;
    if (!ReadYards(back)) __builtin_trap();
    WriteYards(again);
    if (again.Out() != out.Out()) __builtin_trap();
  }
  ClearLocomotiveYards();
  return 0;
}
