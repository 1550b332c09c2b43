// Stand-in until the unit snapshot is built: a cleared snapshot carries the
// traction codes of its five locomotive groups and no speed limit, and a
// filled one carries the unit's record alone (no wagon summary, objects,
// direction or flags yet).
#include "Operator/UnitSnapshot.h"

#include <cstring>

void UnitSnapshot::Clear() {
  std::memset(this, 0, sizeof *this);
  for (int32_t code = 0; code < 5; ++code) std::memcpy(info + 25 + 88 * code + 4, &code, sizeof code);
  speedLimit = -1;
}

void UnitSnapshot::Fill(const recstore::PeRec& unit, recstore::DbAddr, const char*) { record = unit; }
