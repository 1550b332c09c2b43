#include "movement/FaultUnits.h"

#include "Lgk/FaultModelServices.h"
#include "Net/ModelInterface.h"
#include "movement/CPe.h"
#include "movement/FaultSpeedLimit.h"
#include "movement/MovementEvents.h"
#include "movement/PeArithmetic.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/error.h"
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
  int32_t CallUnitsTo(const std::string& group, int32_t target, bool) override {
    // Units are not offered calls to a place by the movement yet.
    LogError("Вызов \"%s\" к месту %d: ни одна единица не откликнулась", group.c_str(), static_cast<int>(target));
    return 0;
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
  int32_t UnitSpeedNow(const recstore::PeRec& unit) override { return PeSpeedAt(unit, SimSecond()); }
};

}  // namespace

void InstallFaultUnitServices() {
  static MovementFaultServices services;
  SetFaultModelServices(&services);
}
