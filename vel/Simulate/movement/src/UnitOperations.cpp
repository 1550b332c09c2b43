// The model interface's operations on one unit for the train dialogs of any
// workstation: the driver's operation, the arrival and departure codes, the
// securing report, the member position, the feature flags, and the pending
// timed commands of a station object. A unit is found by its number; one
// that is not found gives the procedure's failure answer.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/ObjectAddress.h"
#include "movement/SpeedProfile.h"
#include "movement/StoppingServices.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"

namespace {

constexpr int32_t kChangeSpeedEvent = 6;  // MS_CHANGESPEED
constexpr int32_t kStartEvent = 9;        // MS_START
constexpr int32_t kBackRequestEvent = 10;
constexpr int32_t kOperationStart = 9;  // the fault subsystem's operation "start"
// OSOTM_PE: pass the next signal on the operator's order; passed it.
constexpr char kPassSignalOnOrder = 0x01, kPassedSignalOnOrder = 0x02;
// FLAG_FIXING: the brake test is due after a coupling; secured.
constexpr char kFixedAfterCoupling = 0x04, kSecuredByOperator = 0x01;
// The situation "brake test" with its value "before the start".
constexpr int kBrakeTestSituation = 2, kBrakeTestBeforeStart = 9;
constexpr int32_t kTrainStartDelay = 6;  // seconds

bool FindUnit(int32_t number, CPe& unit) { return recstore::IsOpen() && unit.FindByNumber(number); }

bool IsPlaced(const CPe& unit) { return unit.G_PE != 0 || unit.H_PE != 0; }

int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }

void ScheduleAtOnce(const CPe& unit, int32_t type) {
  MovementEventQueue::Instance().SmenaMS(Id(unit), type, SimSecond(), -1, -1, -1.0);
}

// A moving unit gets its own speed back and is planned again; a standing
// one starts.
void GoOn(CPe& unit) {
  if (unit.IsMoving()) {
    unit.SetSpeedLimit(-1, 0);
    unit.CAUSE_LIMIT = 0;
    unit.CheckJointDistance();
    ScheduleAtOnce(unit, kChangeSpeedEvent);
  } else {
    unit.StartOnRequest();
  }
}

}  // namespace

// Operations 0 go on, 1 go on in direction 1 (turning round from 2), 2 go
// on in direction 2, 3 stop, 4 back up, 5 end the station stop.
void rpcdoPeOperation(int32_t number, int32_t operation) {
  CPe unit;
  if (!FindUnit(number, unit) || !IsPlaced(unit)) return;
  switch (operation) {
    case 0:
      GoOn(unit);
      break;
    case 1:
    case 2:
      if (unit.Direction() == (operation == 1 ? 2 : 1)) {
        unit.Reverse();
        unit.CheckJointDistance();
        unit.StartOnRequest();
      } else if (!unit.IsMoving()) {
        unit.StartOnRequest();
      }
      break;
    case 3:
      if ((unit.FEATURES & kPeFrozenForLayout) != 0)
        unit.StopUnit();
      else
        BrakeToStop(unit);
      break;
    case 4:
      unit.OSOTM_PE |= 0x01;
      unit.CheckJointDistance();
      unit.TryBackUp();
      break;
    case 5:
      if (!unit.IsMoving()) unit.EndStopOnRequest();
      break;
    default:
      break;
  }
}

void CPe::StartOnRequest() {
  if (!FaultAllowsUnitAction(address, kOperationStart) || !MayGoOn()) return;
  Reload();
  // The operator's order lets the unit pass the signal ahead; with no
  // signal ahead the unit counts as past it.
  OSOTM_PE |= kPassSignalOnOrder;
  recstore::DbAddr signal = 0;
  int32_t distance = 0;
  if (!NextSignalAhead(*this, signal, distance, 0, INT32_MAX) || signal == 0)
    OSOTM_PE = static_cast<char>((OSOTM_PE & ~kPassSignalOnOrder) | kPassedSignalOnOrder);
  SetSpeedLimit(ChosenSpeed(*this), kLimitStopOrder);
  CheckJointDistance();
  if (BrakeTestApplies() && (FLAG_FIXING & (kFixedAfterCoupling | kSecuredByOperator)) != 0) {
    SendUnitSituation(address, kBrakeTestSituation, kBrakeTestBeforeStart);
    return;
  }
  ScheduleStart(*this, SimSecond() + (IsShuntingKind(TIP_PE) ? 0 : kTrainStartDelay));
}

// The arrival or departure code for the unit's way: the section must be its
// head's, or the one beyond its tail (the unit is turned round first).
int32_t rpcdoPeCommand(int32_t number, int32_t departure, int32_t section, int32_t way, int32_t code,
                       int32_t* done) {
  if (done == nullptr) return 0;
  *done = 0;
  CPe unit;
  if (!FindUnit(number, unit) || section == 0) return 1;
  const auto at = static_cast<recstore::DbAddr>(section);
  if (at != unit.G_PE && at != unit.SH_PE) return 1;
  if (at == unit.SH_PE && at != unit.G_PE) unit.Reverse();
  unit.ARRIVAL_WAY_PE = static_cast<recstore::DbAddr>(way);
  unit.DEPARTURE_WAY_PE = at;
  if (departure != 0)
    unit.DEPARTURE_PE = static_cast<char>(code);
  else
    unit.ARRIVAL_PE = static_cast<char>(code);
  unit.CheckJointDistance();
  *done = 1;
  return 1;
}

// The kinds of the object's pending timed commands, as many as the array
// holds. An array with no room beyond them is logged as small.
int32_t rpcgetObjectIdList(int32_t object, int32_t* count, int32_t* kinds) {
  if (count == nullptr) return 0;
  if (!recstore::IsOpen() || !IsObjectRecordAddress(object)) {
    *count = 0;
    return 0;
  }
  const std::vector<TimedCommandKind> pending = TimedCommandQueue::Instance().KindsOfObject(object);
  const int32_t have = static_cast<int32_t>(pending.size());
  if (have < *count)
    *count = have;
  else
    LogError("array size is small");
  const int32_t copied = kinds != nullptr ? std::clamp(*count, 0, have) : 0;
  for (int32_t i = 0; i < copied; ++i) kinds[i] = static_cast<int32_t>(pending[static_cast<size_t>(i)]);
  return 1;
}

// The unit's securing: 1 secured, 2 released; a lone locomotive counts as
// released. A released unit gets the movement event it asks for (MS_START
// or the back-up) now; the answer is then 0.
int32_t rpcreportPe(int32_t number, int32_t secured, int32_t event) {
  CPe unit;
  if (!FindUnit(number, unit) || (unit.TIP_PE >= 8 && unit.TIP_PE <= 10)) return 1;
  unit.FLAG_FIXING = secured != 0 ? 1 : 2;
  DebugTrace().PrintFmt("Доклад о закреплении ПЕ %d: %s, событие %d, t=%d", static_cast<int>(unit.PlainNumber()),
                        secured != 0 ? "закреплен" : "не закреплен", static_cast<int>(event),
                        static_cast<int>(SimSecond()));
  // The operators' reports are few: the trace shows each at once.
  DebugTrace().Flush();
  MarkLoneLocomotiveFixed(unit);
  unit.CheckJointDistance();
  if ((unit.FLAG_FIXING & 1) != 0) return 1;
  // Only the two events the dialogs send; another value from a peer would
  // be a type the queue refuses to hold.
  if (event == kStartEvent || event == kBackRequestEvent) ScheduleAtOnce(unit, event);
  return 0;
}

// No securing text is produced: the text stays empty and its length is
// answered.
int32_t rpcgetPeSecuringText(int32_t number, char* text, int32_t* length) {
  if (length == nullptr || *length <= 0 || text == nullptr) return 0;
  text[0] = '\0';
  CPe unit;
  if (!FindUnit(number, unit)) {
    *length = 0;
    return 0;
  }
  return *length;
}

// The metres from the unit's front to the member of that number (0: the
// marked one); -1 when it has none, 0 for an unknown unit.
int32_t rpcgetPeCarIndex(int32_t number, int32_t car) {
  CPe unit;
  if (!FindUnit(number, unit)) return 0;
  int32_t distance = 0;
  return unit.MemberPosition(car, distance) != 0 ? distance : -1;
}

// FEATURES bits set or cleared; then the event asked for: 6 re-plans a
// moving unit, 9 starts a standing one, 10 backs a standing one up.
int32_t rpcsetPeFlags(int32_t number, int32_t bits, int32_t set, int32_t event) {
  CPe unit;
  if (!FindUnit(number, unit)) return 0;
  if (set != 0)
    unit.FEATURES |= bits;
  else
    unit.FEATURES &= ~bits;
  unit.CheckJointDistance();
  if (event == kChangeSpeedEvent && unit.IsMoving()) ScheduleAtOnce(unit, kChangeSpeedEvent);
  if (event == kStartEvent && !unit.IsMoving()) ScheduleAtOnce(unit, kStartEvent);
  if (event == kBackRequestEvent && !unit.IsMoving()) model::rpcdoPeOperation(unit.PlainNumber(), 4);
  return 1;
}

// FEATURES := the bits to set with those to clear taken off; 0 done, 1 for
// an unknown unit or one of kinds 8 to 10.
int32_t rpcsetPeStateFlags(int32_t number, int32_t setBits, int32_t clearBits) {
  CPe unit;
  if (!FindUnit(number, unit) || (unit.TIP_PE >= 8 && unit.TIP_PE <= 10)) return 1;
  unit.FEATURES = setBits | (unit.FEATURES & ~clearBits);
  unit.CheckJointDistance();
  return 0;
}
