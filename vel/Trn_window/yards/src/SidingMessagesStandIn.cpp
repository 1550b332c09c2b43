// Stand-in of the siding messages until they travel between workstations:
// the message is recorded in the game and traced.
#include "TrnYards/SidingOperators.h"
#include "TrnYards/ShipYard.h"
#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<std::vector<SentSidingMessage>> kSent("siding messages sent");

}  // namespace

bool SendSidingMessage(const TDescrShipYard* yard, int32_t kind, int32_t value) {
  if (!yard) return false;
  kSent->push_back(SentSidingMessage{yard->sidingKey, kind, value});
  return true;
}

const std::vector<SentSidingMessage>& SentSidingMessages() { return *kSent; }
