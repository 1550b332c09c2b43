#pragma once
// The depots read so far save to a block that reads back to the same block.
#include "movement/Yards.h"
#include "qzlib/ByteImage.h"

inline void CheckDepotsRoundTrip() {
  qz::ByteWriter out;
  WriteYards(out);
  ClearLocomotiveYards();
  qz::ByteReader in(out.Out());
  qz::ByteWriter again;
  if (!ReadYards(in)) __builtin_trap();
  WriteYards(again);
  if (again.Out() != out.Out()) __builtin_trap();
  ClearLocomotiveYards();
}
