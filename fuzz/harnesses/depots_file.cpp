// Any bytes as the lesson's depots-and-sidings file of a polygon whose
// record store holds the track sections 1Д and 2Д of station 1: every line
// is read, and the depots made save to a block that reads back the same.
#include <cstddef>
#include <cstdint>

#include "depots_round_trip.h"
#include "movement/Yards.h"
#include "objects_scratch.h"
#include "read_in_child.h"
#include "recstore/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("depots.txt", data, size);
  // A fresh store for every input; the store's own stops run in the child.
  ReadInChild([&] {
    OpenStoreWithObjects(path, {"1\xC4\x01", "2\xC4\x01"});  // 1Д, 2Д with the suffix of station 1
    LoadDepotsFile(path);
    CheckDepotsRoundTrip();
    recstore::Close();
  });
  return 0;
}
