// What the movement asks of the speed warnings: the smallest speed of the
// restrictions in force on a section and the limit of the unit's own train
// warning.
#include <algorithm>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/SpeedProfile.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/GameClock.h"

namespace {

// The speed of the unit's train warning in force; kNoLimit for none (a
// cancelled one has Vpas -1).
int32_t TrainWarningSpeed(const CPe& unit) {
  WarningRecord w{};
  if (!FindTrainWarning(static_cast<int32_t>(unit.address), 0, unit.NOMER_PE, 1, &w)) return kNoLimit;
  return w.Vpas < 0 ? kNoLimit : int32_t{w.Vpas};
}

}  // namespace

int32_t SectionWarningSpeed(const CPe& unit, recstore::DbAddr section) {
  if (!WarningsTableExists()) return kNoLimit;
  int32_t v = TrainWarningSpeed(unit);
  const int n = GetWarningInfo(section, nullptr, 1, 0);
  if (n <= 0) return v;
  std::vector<WarningRecord> found(static_cast<size_t>(n));
  const int got = GetWarningInfo(section, found.data(), 1, n);
  // Only a restriction that has started limits the unit; one within its
  // last hour ahead is only framed.
  const int32_t now = GameClock::Instance().Now();
  for (int i = 0; i < got; ++i)
    if (found[static_cast<size_t>(i)].TimeStart <= now) v = std::min(v, SmallestSpeed(found[static_cast<size_t>(i)]));
  return v;
}

bool SpeedWarningLimit(const CPe& unit, int32_t& limit) {
  const int32_t v = WarningsSpeedLimit(unit);
  if (v == kNoLimit) return false;
  limit = v;
  return true;
}
