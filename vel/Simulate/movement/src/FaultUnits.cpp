#include "movement/FaultUnits.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Net/ModelInterface.h"
#include "movement/CPe.h"
#include "movement/FaultSpeedLimit.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/PeArithmetic.h"
#include "movement/TrainNumbers.h"
#include "movement/UnitRecords.h"
#include "movement/UnitSnapshot.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

// The record at the address, when it is a rolling unit's.
bool IsUnitRecord(int32_t address) {
  int type = 0;
  return address != 0 && recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) == recstore::kOk &&
         recstore::CurrentRecordType(&type) == recstore::kOk && type == recstore::PE_REC;
}

// The movement mode of a start that a fault orders.
constexpr int32_t kFaultStartCause = 128;
constexpr int32_t kFaultStartSpeed = 15;  // km/h
constexpr int32_t kFaultStartCondition = 15;

class MovementFaultServices final : public FaultModelServices {
 public:
  int32_t SetObjectFlags(const std::string& switchName, int32_t value, int32_t mode) override {
    return model::rpcsetObjectFlags(switchName.c_str(), value, mode);
  }
  int32_t CallUnitsTo(const std::string& group, int32_t target, bool firstOnly) override {
    const std::vector<recstore::DbAddr> units = UnitRecords();
    int32_t accepted = 0;
    // With `firstOnly` the units that run in the game are asked first, then
    // the ones still held back at their origin.
    for (const bool heldToo : {false, true}) {
      for (const recstore::DbAddr address : units) {
        CPe unit(address);
        if (!unit.Bound()) continue;
        if (firstOnly && !heldToo && (unit.NOMER_PE & kPeNumberMarker) != 0) continue;
        if (!ReleaseUnitBySignalText(unit, group.c_str(), static_cast<recstore::DbAddr>(target))) continue;
        ++accepted;
        if (firstOnly) return accepted;
      }
      if (!firstOnly) break;
    }
    if (accepted == 0)
      DebugTrace().PrintFmt("Вызов \"%s\" к месту %d: ни одна единица не откликнулась", group.c_str(),
                            static_cast<int>(target));
    return accepted;
  }
  bool CallUnitTo(int32_t unit, const std::string& group, int32_t target) override {
    if (!IsUnitRecord(unit)) return false;
    CPe pe(static_cast<recstore::DbAddr>(unit));
    return ReleaseUnitBySignalText(pe, group.c_str(), static_cast<recstore::DbAddr>(target));
  }
  void StopUnit(int32_t unit) override {
    if (!IsUnitRecord(unit)) return;
    CPe pe(static_cast<recstore::DbAddr>(unit));
    if (pe.IsMoving()) pe.StopUnit();
  }
  void StartUnit(int32_t unit) override {
    if (!IsUnitRecord(unit)) return;
    CPe pe(static_cast<recstore::DbAddr>(unit));
    if (pe.IsMoving()) return;
    pe.SetSpeedLimit(kFaultStartSpeed, kFaultStartCause);
    pe.CheckJointDistance();
    DvigPE_BeginMove1(pe, kFaultStartCondition);
  }
  void LimitUnitSpeed(int32_t unit, int32_t limit) override {
    if (!IsUnitRecord(unit)) return;
    CPe pe(static_cast<recstore::DbAddr>(unit));
    if (limit < 0) LiftFaultSpeedLimit(pe);
    else ImposeFaultSpeedLimit(pe, limit);
  }
  void ReevaluateUnit(int32_t unit) override {
    if (!IsUnitRecord(unit)) return;
    CPe pe(static_cast<recstore::DbAddr>(unit));
    pe.FEATURES &= ~(kPeBrakesFailed | kPeWrecked | kPeFaultLimitArmed | kPeFaultLimitInForce);
    pe.CheckJointDistance();
    OnChangeSpeed(pe);
  }
  int32_t UnitSpeedNow(const recstore::PeRec& unit) override { return PeSpeedAt(unit, SimSecond()); }
  bool UnitOfCategory(const recstore::PeRec& unit, int32_t category) override {
    const int kind = static_cast<unsigned char>(qz::Value(unit.TIP_PE));
    const int32_t number = qz::Value(unit.NOMER_PE) & ~kPeNumberMarker;
    switch (category) {
      case 0: case 8: case 10: return IsTrainKind(kind);
      case 1: case 7: case 9: return IsShuntingKind(kind);
      case 3: return IsShuntingKind(kind) && (qz::Value(unit.FEATURES) & kPeHasLocomotive) == 0;
      case 5: return IsTrainKind(kind) && number >= 1001 && number <= 3999;
      case 6: return IsTrainKind(kind) && number >= 1 && number <= 999;
      default: return false;
    }
  }
  int32_t UnitSnapshotFor(int32_t unit, int32_t size, char* buffer, const char* workstation) override {
    return rpcgetPeSnapshot(unit, size, buffer, workstation);
  }
  std::string UnitSnapshotText(const char* snapshot) override {
    UnitSnapshot s;
    std::memcpy(&s, snapshot, sizeof s);
    return s.Text(true);
  }
  std::string UnitNumberText(int32_t unit) override {
    CPe view(static_cast<recstore::DbAddr>(unit));
    if (!view.Bound()) return {};
    auto s = std::make_unique<UnitSnapshot>();
    s->Clear();
    s->Fill(view, "");
    return s->KindText(false);
  }
};

}  // namespace

// The fault list reads the snapshot by these sizes and places only.
static_assert(sizeof(UnitSnapshot) == kUnitSnapshotSize);
static_assert(offsetof(UnitSnapshot, inArea) == kUnitSnapshotInAreaAt);
static_assert(offsetof(UnitSnapshot, faulty) == kUnitSnapshotFaultyAt);
static_assert(offsetof(UnitSnapshot, record) + offsetof(recstore::PeRec, TIP_PE) == kUnitSnapshotKindAt);

bool FaultCriteriaMatch(const CPe& unit, int kind) {
  FaultManagerFacade* faults = GetFaultManager();
  return faults != nullptr && unit.Bound() &&
         faults->FaultRuleMatchObject(unit, static_cast<int32_t>(unit.address), kind);
}

// A rolling unit is faulty while the fault-state registry holds it; a
// station object while it, or for a track section a switch of its set, has
// a fault under way (procedure 82's answer, which also says "not faulty"
// against the field equipment and on a pupil's workstation).
bool IsUnitOrObjectFaulty(recstore::DbAddr key) {
  if (key == 0) return false;
  if (IsUnitRecord(static_cast<int32_t>(key))) {
    FaultManagerFacade* faults = GetFaultManager();
    return faults != nullptr && faults->Registry().IsUnitFaulty(key);
  }
  return model::rpcisObjectFaulty(static_cast<int32_t>(key)) != 0;
}

void InstallFaultUnitServices() {
  static MovementFaultServices services;
  SetFaultModelServices(&services);
}

// ---- The unit look-ups of the fault procedures ----
// Their signatures are those of the model interface's table
// (Net/ModelInterface.h); they run under the model lock.

int32_t rpcfaultGetPeFault(int32_t number, const char* index, int32_t* unitKey, int32_t size, char* snapshot,
                           const char* workstation) {
  *unitKey = 0;
  CPe unit;
  if (!unit.FindByNumberAndIndex(number, index) || unit.IsOutsideModel()) return 0;
  *unitKey = static_cast<int32_t>(unit.address);
  if (size == kUnitSnapshotSize && snapshot != nullptr)
    rpcgetPeSnapshot(static_cast<int32_t>(unit.address), size, snapshot, workstation);
  return 1;
}

int32_t rpcfaultGetStationFault(int32_t object, int32_t* fault) {
  *fault = 0;
  // The units standing on the object, as procedure 31 lists them; the
  // first with a current fault names it.
  constexpr int32_t kUnitsAsked = 6;
  int32_t units[kUnitsAsked] = {};
  const int32_t count = std::min(rpccheckPeArray(object, kUnitsAsked, units), kUnitsAsked);
  for (int32_t i = 0; i < count; ++i)
    if (const int32_t answer = rpcfaultGetObjectFault(units[i], fault); answer != 0) return answer;
  return 0;
}
