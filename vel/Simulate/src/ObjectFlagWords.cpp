#include <vector>

#include "Simulate/NeighbourServices.h"

int32_t& ObjectFlagWord(uint16_t index) {
  // One word for every possible index: the model memory's size is a 16-bit
  // count, so no index can fall outside.
  static std::vector<int32_t> words(65536, 0);
  return words[index];
}
