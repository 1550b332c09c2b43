// Taking a unit's train number away (procedure 11 of the model interface).
#include "movement/TrainNumbers.h"

#include <cstring>
#include <vector>

#include "Hem/HemIntake.h"
#include "Simulate/SimulationClock.h"
#include "movement/Coupling.h"
#include "movement/InitialState.h"
#include "recstore/engine.h"
#include "UnitStore.h"

namespace {

// The train graph's reports of a unit that left its path and of a unit
// that the graph no longer follows.
constexpr uint32_t kHemLeftPath = 33;
constexpr uint32_t kHemUnitRemoved = 2;

std::vector<int32_t> LocomotiveNumbers(const CPe& unit) {
  std::vector<int32_t> out;
  if ((unit.FEATURES & kPeHasLocomotive) == 0) return out;
  for (const CPe::Member& m : unit.Members()) {
    recstore::LokRec l{};
    if (m.type == recstore::LOK_REC && ReadMemberRecord(m.address, l)) out.push_back(l.NOMER_LOK);
  }
  return out;
}

}  // namespace

bool MayNotRenumber(CPe& unit) { return !unit.Reload() || unit.IsMoving() || unit.OnHaul(); }

int32_t ClearTrainNumber(CPe& unit, int32_t number) {
  CPe holder;
  if (number != unit.PlainNumber() && holder.FindByNumber(number)) return 0;
  if (unit.OnHaul()) return 2;
  const int32_t id = static_cast<int32_t>(unit.address);
  if (unit.G_PE != 0 && NeighbourInDirection(unit.G_PE, (number & 1) != 0) != unit.SG_PE) unit.Reverse();
  HemEventIntake(kHemLeftPath, id, 0, SimSecond(), 0);
  HemEventIntake(kHemUnitRemoved, id, 0, SimSecond(), 0);
  unit.NOMER_PE = number;
  unit.TIP_PE = 1;
  std::memset(unit.INDEX_PE, 0, sizeof unit.INDEX_PE);
  std::memset(unit.LITER_PE, 0, sizeof unit.LITER_PE);
  unit.CheckJointDistance();
  return 1;
}

int32_t rpcchangeTrainNumber(int32_t* number, int32_t* result) {
  if (number == nullptr || result == nullptr) return 1;
  CPe unit;
  *result = 0;
  if (!recstore::IsOpen() || !unit.FindByNumber(*number)) return 1;
  if (MayNotRenumber(unit)) {
    *result = 2;
    return 1;
  }
  const int32_t fresh = NewUnitNumber(LocomotiveNumbers(unit));
  if (fresh == 0) {
    *result = 2;  // every number is taken: the unit keeps its own
    return 1;
  }
  *result = ClearTrainNumber(unit, fresh);
  if (*result == 1) *number = fresh & ~kPeNumberMarker;
  return 1;
}
