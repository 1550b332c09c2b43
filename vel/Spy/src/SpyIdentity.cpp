#include "Spy/SpyIdentity.h"

#include "HemPlaces/HemPlaces.h"
#include "Spy/Occupancy.h"
#include "recstore/schema.h"

namespace {

// Unit records live below this address; the graph's pseudo-units of the
// stations (0x7B000000 + number) and other marks lie above it.
constexpr uint32_t kUnitAddressLimit = 0x10000000;

}  // namespace

int SpyThreadUnitInfo(uint32_t unit, HemTrainIdent& out) {
  out = HemTrainIdent{};
  if (unit == 0 || unit >= kUnitAddressLimit) return 0;
  return HemFillUnitIdent(static_cast<int32_t>(unit), out) ? 1 : 0;
}

bool SpyApplyThreadIdentity(int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType) {
  recstore::PeRec written{};
  if (!HemWriteUnitIdent(unit, ident, withMarks, withType, &written)) return false;
  SpyPropagateOccupancy(static_cast<uint32_t>(unit), written, 1, 0);
  return true;
}
