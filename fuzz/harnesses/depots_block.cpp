// The saved game's block of locomotive depots, as a restore reads it: what
// was read saves to a block that reads back the same.
#include <cstddef>
#include <cstdint>

#include "depots_round_trip.h"
#include "movement/Yards.h"
#include "qzlib/ByteImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::ByteReader in(data, size);
  if (ReadYards(in)) CheckDepotsRoundTrip();
  ClearLocomotiveYards();
  return 0;
}
