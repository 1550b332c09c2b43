#include <vector>

#include "Simulate/NeighbourServices.h"
#include "qzlib/GameSlots.h"

namespace {
// One word for every possible index: the model memory's size is a 16-bit
// count, so no index can fall outside.
struct ObjectFlagWords {
  std::vector<int32_t> words = std::vector<int32_t>(65536, 0);
};
constinit const GameSlot<ObjectFlagWords> kObjectFlagWordsSlot("object flag words");
}  // namespace

int32_t& ObjectFlagWord(uint16_t index) { return kObjectFlagWordsSlot->words[index]; }
