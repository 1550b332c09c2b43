// What the movement asks of the speed warnings: the smallest speed of the
// restrictions in force on a section and the limit of the unit's own train
// warning.
#include <algorithm>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Net/ModelInterface.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/SpeedProfile.h"
#include "movement/UnitSnapshot.h"
#include "movement/MovementServices.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
#include "Simulate/ModelLock.h"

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

// Procedure 81: the unit takes the limits of the warnings in force at once
// (a train warning entered, changed or cancelled). Nothing where no model
// runs (the field equipment's display, a pupil's workstation). The address
// comes from a peer: only a unit's own record is touched.
int32_t rpcpeUpdate(int32_t address, int32_t /*value*/) {
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Field || mode == Exchange::Pupil) return 0;
  if (address == 0) return 0;
  // The unit's record and its events are the model's: the check and the
  // update run under the model lock (a peer's call holds it already; the
  // thread that owns the model goes on at once).
  const CNetFuncSync inside;
  if (!inside.Open() || !recstore::IsOpen()) return 0;
  {
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
    int type = 0;
    if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) != recstore::kOk ||
        recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::PE_REC)
      return 0;
  }
  CPe unit(static_cast<recstore::DbAddr>(address));
  if (unit.address == 0) return 0;
  ApplyWarningLimit(unit);
  return 1;
}
