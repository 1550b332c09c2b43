// Giving a unit a train number or taking it away (procedures 10 and 11 of
// the model interface).
#include "movement/TrainNumbers.h"

#include <cstring>
#include <vector>

#include "Hem/HemIntake.h"
#include "Lgk/FaultManager.h"
#include "interlocking/SectionOccupancy.h"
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
// ... and of a unit that begins a path under its new number.
constexpr uint32_t kHemPathBegins = 32;

// Kinds that keep their kind under a train number: the recovery train,
// the repair vehicle and kind 10.
bool KeepsKindWhenNumbered(int kind) { return kind == 8 || kind == 9 || kind == 10; }

// The fields of procedure 10's record: the number, the index text and the
// letter (a flag byte and at most 4 characters), each cut to its field.
void TakeNumberTexts(CPe& unit, const recstore::PeRec& change) {
  std::memset(unit.INDEX_PE, 0, sizeof unit.INDEX_PE);
  std::memcpy(unit.INDEX_PE, change.INDEX_PE, strnlen(change.INDEX_PE, sizeof unit.INDEX_PE - 1));
  std::memset(unit.LITER_PE, 0, sizeof unit.LITER_PE);
  unit.LITER_PE[0] = change.LITER_PE[0];
  std::memcpy(unit.LITER_PE + 1, change.LITER_PE + 1, strnlen(change.LITER_PE + 1, sizeof unit.LITER_PE - 2));
}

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

int32_t ChangeTrainNumber(CPe& unit, bool clear, int32_t number, const recstore::PeRec* texts) {
  CPe holder;
  if (number != unit.PlainNumber() && holder.FindByNumber(number)) return 0;
  const bool onHaul = unit.OnHaul();
  if (clear && onHaul) return 2;
  const int32_t id = static_cast<int32_t>(unit.address);
  bool turned = false;
  if (unit.G_PE != 0 && NeighbourInDirection(unit.G_PE, (number & 1) != 0) != unit.SG_PE) {
    unit.Reverse();
    turned = true;
  }
  if (clear || turned) {
    if (!onHaul) HemEventIntake(kHemLeftPath, id, 0, SimSecond(), 0);
    HemEventIntake(kHemUnitRemoved, id, 0, SimSecond(), 0);
  }
  unit.NOMER_PE = number;
  if (clear) {
    unit.TIP_PE = 1;
    std::memset(unit.INDEX_PE, 0, sizeof unit.INDEX_PE);
    std::memset(unit.LITER_PE, 0, sizeof unit.LITER_PE);
  } else {
    if (!KeepsKindWhenNumbered(unit.TIP_PE)) unit.TIP_PE = 0;
    unit.UpdateTractionFlag();
    if (texts != nullptr) TakeNumberTexts(unit, *texts);
  }
  unit.CheckJointDistance();
  if (!clear && !onHaul) {
    HemEventIntake(kHemLeftPath, id, 0, SimSecond(), 0);
    HemEventIntake(kHemUnitRemoved, id, 0, SimSecond(), 0);
    HemEventIntake(kHemPathBegins, id, 0, SimSecond(), 0);
  }
  // The number displays along the unit and the fault rules of its place.
  for (const recstore::DbAddr section : {unit.G_PE, unit.H_PE})
    if (section != 0) TrainNumberLeftSection(0, section);
  if (FaultManagerFacade* faults = GetFaultManager()) faults->FaultRuleMatchObject(unit, static_cast<int32_t>(unit.address), 0);
  return 1;
}

int32_t ClearTrainNumber(CPe& unit, int32_t number) { return ChangeTrainNumber(unit, true, number, nullptr); }

int32_t rpcsetTrainNumber(int32_t number, int32_t* size, char* record, int32_t* result) {
  if (size == nullptr || result == nullptr) return 1;
  *result = 0;
  // The caller's buffer holds one PE_REC with the new number and texts;
  // any other size is read no further.
  if (record == nullptr || *size != static_cast<int32_t>(sizeof(recstore::PeRec))) return 1;
  recstore::PeRec change{};
  std::memcpy(&change, record, sizeof change);
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 1;
  if (unit.G_PE == 0 && unit.H_PE == 0) return 1;
  *result = ChangeTrainNumber(unit, false, change.NOMER_PE & ~kPeNumberMarker, &change);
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
