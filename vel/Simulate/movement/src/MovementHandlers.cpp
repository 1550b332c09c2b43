// The handlers of the movement events that this module owns: the start of
// movement, the head and tail events with the steps onto the next section
// and off the last one, the end of a station stop, the message of a
// recovery train that enters the polygon, and the signal operations the
// planner uses.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Operator/ApproachDirectory.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "movement/TrainNumbers.h"
#include "movement/Waiting.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "wl/window.h"
#include "qzlib/Packed.h"

using recstore::DbAddr;

namespace {

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }
int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }

// The live state byte of a model object; 0 for none.
uint8_t LiveState(DbAddr object) {
  const o_base element(object);
  return element.Address() != 0 ? IndexStatePair(element).second : 0;
}

void Trace(const char* what, const CPe& unit) {
  // The debug trace only: the message bar is the operators' and does not
  // show the engine's steps.
  DebugTrace().PrintFmt("%s ПЕ %d [%d] g=%d sg=%d h=%d sh=%d v=%d t=%d", what, static_cast<int>(unit.PlainNumber()),
                        static_cast<int>(unit.address), static_cast<int>(unit.G_PE), static_cast<int>(unit.SG_PE),
                        static_cast<int>(unit.H_PE), static_cast<int>(unit.SH_PE), static_cast<int>(unit.V_BEG),
                        static_cast<int>(SimSecond()));
}

// A new motion segment at the current second with the unit's target and
// acceleration, its pending speed events moved onto the whole second first.
void RestartSegment(CPe& unit) {
  const double start = unit.viewTime;
  Queue().ShiftMovementEvents(Id(unit), kMovementGroupAll, std::floor(start) - start);
  unit.Rebase(unit.V_END, unit.SPEEDING_UP_ACC);
}

// The signals at the joint from `section` towards `neighbour`, one of each
// kind that can stand there.
std::vector<DbAddr> SignalsOfEachKindAtJoint(DbAddr section, DbAddr neighbour) {
  std::vector<DbAddr> out;
  if (section == 0 || neighbour == 0) return out;
  for (int type : {7, 8, 6, 20}) {
    const DbAddr s = SignalAtJoint(section, neighbour, type);
    if (s != 0 && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

}  // namespace

void ResetTraversedPath(CPe& unit) { unit.TRAVERSED_PATH = -unit.HeadJointDistance(); }

// ---- Start ----

void DvigPE_BeginMove1(CPe& unit, int32_t startCondition) {
  EraseRestrictionProfile(unit.address);
  unit.OSOTM_PE &= ~0x08;
  unit.CheckJointDistance();
  Trace("-------->DvigPE_BeginMove1<---------", unit);
  unit.Reload();
  if ((unit.WaitsOutside() && HaulBlockQuery(unit.SG_PE, 0, 1, unit.NOMER_PE) != 0) || unit.VBAD_PE == 0) {
    OnStop(unit);
    return;
  }
  if (unit.IsMoving()) {
    LogError(" %s %d ", "vel/Simulate/Dv_dv", 237);
    return;
  }
  if (unit.G_PE != 0) {
    const int32_t run = HaulFreeRunAhead(unit.address, unit.G_PE);
    if (std::min(run, startCondition) == 0) return;
  }
  if (unit.SG_PE != 0 && IsReservedByOther(unit.address, unit.SG_PE)) return;
  const bool faultAllows = FaultAllowsUnitAction(unit.address, 9);
  const bool mayDepart = IsReadyToStart(unit) || (unit.OSOTM_PE & 0x03) != 0 || faultAllows;
  if (!mayDepart || (unit.TIP_PE == 8 && (unit.OSOTM_PE & 0x04) == 0) || !faultAllows) return;
  if (unit.BrakeTestApplies()) {
    if ((unit.FLAG_FIXING & 0x04) != 0) {
      SendDriverMessage(unit, 2, unit.KODN_PE != 0 ? 10 : 9);
      return;
    }
    if ((unit.FLAG_FIXING & 0x01) != 0) {
      if (StopIfAllowed(unit)) return;
      RemoveBrakeShoes(unit);
      unit.CheckJointDistance();
    }
  }
  ApplyWarningLimit(unit);
  if ((unit.FEATURES & kPeHasLocomotive) == 0 && unit.TIP_PE != 9)
    unit.Rebase(ChosenSpeed(unit), TractionAcceleration(unit));
  OnChangeSpeed(unit);
  if (unit.IsMoving()) {
    Trace("Начало движения", unit);
    ResetTraversedPath(unit);
    if (unit.PG_PE == 0) ReserveSection(unit.address, unit.SG_PE);
    unit.CheckJointDistance();
  }
}

void OnEndStop(CPe& unit, int32_t startCondition) {
  const int32_t n = unit.PlainNumber();
  if (!((n >= 1 && n <= 999) || (n >= 6001 && n <= 6999))) return;
  if (unit.OnHaul() || unit.IsMoving()) return;
  DbAddr signal = 0;
  int32_t distance = 0;
  if (NextSignalAhead(unit, signal, distance, 7, INT32_MAX) && signal != 0 && LiveState(signal) == 1)
    DvigPE_BeginMove1(unit, startCondition);
}

// ---- Backing up ----

void CPe::TryBackUp() {
  if (DRAGS_COUNT_PE != 0 || !FaultAllowsUnitAction(address, 4)) return;
  SetReversed(true);
  if (model::rpcgetPeRouteState(PlainNumber()) == 0) {
    SetReversed(false);
    return;
  }
  SetSpeedLimit(5, 256);
  CheckJointDistance();
  DvigPE_BeginMove1(*this, 5);
  Reload();
  if (!IsMoving()) SetReversed(false);
}

// Asked for on the workstation that owns the model, so the back-up runs
// here rather than through the model interface.
void OnBackRequest(CPe& unit) {
  if (!unit.IsMoving()) unit.TryBackUp();
}

// ---- Head ----

void OnHeadEvent(CPe& unit) {
  if (!unit.HeadMayEnterNext()) {
    FreezeForLayout(unit, true);
    return;
  }
  HeadEnterNextSection(unit);
}

void HeadEnterNextSection(CPe& unit) {
  if (unit.WaitsOutside()) {
    unit.T_BEG = SimSecond();
    unit.viewTime = SimSecond();
    unit.CheckJointDistance();
  }
  if (unit.HeadStepStopCheck()) return;
  if (IsTrainKind(unit.TIP_PE) && unit.SG_PE != 0) {
    DbAddr found = 0;
    for (int key : {recstore::G_PE, recstore::H_PE}) {
      StoreTolerance hold;
      if (recstore::FindKey(key, static_cast<int32_t>(unit.SG_PE)) == recstore::kOk &&
          recstore::GetCurrentRecord(&found) == recstore::kOk)
        break;
      found = 0;
    }
    if (found != 0) {
      if (unit.G_PE == 0) {
        Queue().RemoveUnitEventsOfType(Id(unit), kMovementGroupAll);
        return;
      }
      if (found == unit.address)
        DebugTrace().PrintFmt("%s #%d: Хвост ПЕ обогнал голову :-) %s:%d", unit.Name(),
                              static_cast<int>(unit.PlainNumber()), "vel/Simulate/Dv_dv", 408);
    }
  }
  DvigPE_TechJump1(unit);
}

void DvigPE_TechJump1(CPe& unit) {
  Trace("-------->DvigPE_TechJump1<---------", unit);
  unit.Reload();
  if (unit.WaitsOutside()) {
    HaulBlockQuery(unit.SG_PE, 0, 1, unit.NOMER_PE);
    ApproachPermitReset(unit.SG_PE);
    RemoveWaitingUnit(unit.address);
    ShowRecoveryTrainMessage(unit);
  }
  if (unit.SG_PE == 0) {
    unit.HeadAtTrackEnd();
    return;
  }
  if (!unit.IsMoving()) return;
  if (!FaultAllowsUnitAction(unit.address, 9) || HaulFreeRunAhead(unit.address, unit.SG_PE) == 0) {
    OnStop(unit);
    return;
  }
  if (IsUnitOrObjectFaulty(unit.SG_PE)) SendDriverMessage(unit, 7, 7);
  DbAddr object = 0;
  const int code = SignalStateAtHeadJoint(unit, object);
  if (code == 4) {
    unit.OSOTM_PE |= 0x02;
    unit.CheckJointDistance();
  } else if (code == 0 && (unit.OSOTM_PE & 0x03) == 0) {
    // A forbidding signal at the joint: the unit brakes to a stop; its head
    // is at the joint already and steps on.
    if (!unit.IsMoving()) {
      OnStop(unit);
      return;
    }
    Queue().RemoveUnitEventsOfType(Id(unit), kMovementGroupAll);
    unit.Rebase(0, BrakingDeceleration(unit));
    OnChangeSpeed(unit);
  } else if (code == 7 && (unit.SG_PE == 0 || !IsHaulBlockSection(unit.SG_PE))) {
    // No signal at the joint inside a station: nothing to pass.
  } else {
    if ((unit.OSOTM_PE & 0x01) != 0) {
      unit.OSOTM_PE = static_cast<char>((unit.OSOTM_PE & ~0x01) | 0x02);
    } else {
      unit.OSOTM_PE &= ~0x02;
      unit.SetSpeedLimit(-1, 0);
    }
    unit.CheckJointDistance();
  }
  RestartSegment(unit);
  unit.StepHead();
  ApplyWarningLimit(unit);
  if (unit.IsMoving()) {
    Queue().SmenaMS(Id(unit), 6, SimSecond(), -1, -1, static_cast<double>(SimSecond()));
    unit.ScheduleJointEvents(unit.viewTime);
    RescheduleLayoutSectionEvents(unit);
  }
  unit.CheckJointDistance();
  HeadSectionRefresh(&unit.Record(), 0);
  unit.ReportHeadStep();
  if (unit.SG_PE == 0) YardAtHeadEnd(unit);
}

// ---- Tail ----

void OnTailEvent(CPe& unit) {
  if (!unit.TailMayLeave()) {
    FreezeForLayout(unit, false);
    return;
  }
  TailLeaveSection(unit);
}

void TailLeaveSection(CPe& unit) {
  const DbAddr ahead = unit.SH_PE, left = unit.H_PE, behind = unit.PH_PE;
  if (unit.H_PE == 0 || unit.SH_PE != 0) {
    RestartSegment(unit);
    unit.StepTail();
    ApplyWarningLimitAfterTail(unit, unit.PH_PE);
    Queue().SmenaMS(Id(unit), 6, SimSecond(), -1, -1, static_cast<double>(SimSecond()));
    unit.ScheduleJointEvents(unit.viewTime);
    RescheduleLayoutSectionEvents(unit);
    if (IsTrainKind(unit.TIP_PE) && unit.KODN_PE != 0) StopAtSignalUnderTail(unit);
  } else if (unit.LeaveTrackByTail()) {
    return;
  }
  if (left == 0) return;
  if (FaultCriteriaMatch(unit, 4)) unit.Reload();
  ReleaseSectionByTail(unit, left);
  if ((unit.TIP_PE == 8 || unit.TIP_PE == 9) && unit.SIGNAL_OBJ != 0 &&
      (unit.SIGNAL_OBJ == unit.H_PE || unit.SIGNAL_OBJ == unit.G_PE))
    OnStop(unit);
  unit.WakeUnitBehind(ahead, left, behind);
}

// ---- Recovery train ----

void ShowRecoveryTrainMessage(CPe& unit) {
  if (unit.TIP_PE != 8) return;
  const o_base entry(unit.SG_PE);
  std::string text = "Восстановительный поезд №" + std::to_string(unit.NOMER_PE) + "\n появился на участке " +
                     (entry.Address() != 0 ? entry.BaseName() : std::string());
  if (unit.SIGNAL_OBJ != 0) {
    const o_base target(unit.SIGNAL_OBJ);
    text += "\nВызван";
    if (target.Address() != 0) text += " на " + target.BaseName();
  }
  // Never inside the step: the box waits for its answer, and the model
  // would stand still until it came. Nobody answers the box of an
  // unattended run: the trace keeps it.
  if (IsUnattendedRun()) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    DebugTrace().PrintFmt("Сообщение машиниста: %s", line.c_str());
    return;
  }
  if (!wl::PostCall([text] { ShowTimedMessageBox(text.c_str(), "Сообщение машиниста", 0x40030); }))
    ShowTimedMessageBox(text.c_str(), "Сообщение машиниста", 0x40030);
}

// ---- Signals ----

bool NextSignalAhead(CPe& unit, DbAddr& signal, int32_t& distance, int wantedType, int32_t maxSteps) {
  signal = 0;
  distance = unit.HeadJointDistance();
  if (unit.G_PE == 0) return false;
  DbAddr previous = unit.G_PE, current = unit.SG_PE;
  for (int32_t steps = 0;;) {
    const std::vector<DbAddr> list = SignalsOfEachKindAtJoint(previous, current);
    if (list.empty() && (IsHaulBlockSection(previous) || current == 0 || IsHaulBlockSection(current))) return true;
    int signals = 0;
    for (DbAddr s : list)
      if (o_signal(s).Element().OBJ_NATURE == 2) ++signals;
    if (signals > 1) return false;
    for (DbAddr s : list) {
      const int type = ObjectRecordType(s);
      const bool open = o_signal(s).IsOpen();
      if (wantedType == 0) {
        if (IsTrainKind(unit.TIP_PE)) {
          if ((type == 7 || type == 8) && open) {
            signal = s;
            break;
          }
          if (type == 7) signal = s;
        } else if (IsShuntingKind(unit.TIP_PE) && IsShuntingSignalType(type)) {
          signal = s;
          break;
        }
      } else if (type == wantedType) {
        signal = s;
        break;
      }
    }
    if (signal != 0 || IsHaulBlockSection(previous)) return true;
    if (current == 0) return false;
    if (IsHaulBlockSection(current)) return IsShuntingKind(unit.TIP_PE) || LiveState(current) == 1;
    distance += SectionLength(current);
    const DbAddr next = AdjacencyNext(previous, current);
    if (next == 0) return ObjectRecordType(current) != 5;
    previous = current;
    current = next;
    if (++steps >= maxSteps) return false;
  }
}

int SignalStateAtHeadJoint(const CPe& unit, DbAddr& object) {
  object = 0;
  if (unit.G_PE == 0) return 7;
  for (DbAddr s : SignalsOfEachKindAtJoint(unit.G_PE, unit.SG_PE)) {
    const int type = ObjectRecordType(s);
    const uint8_t state = LiveState(s);
    const bool shunting = IsShuntingKind(unit.TIP_PE);
    if (IsShuntingSignalType(type) && !shunting) continue;
    if (type != 6 && type != 7 && type != 8 && type != 20) continue;
    object = s;
    if (type == 6 && state == 1) return 3;
    if (type == 7 && state == 1) return 2;
    if (type == 8 && state == 129) return 4;
    if (type == 20 && state == 1) return 5;
    if (type == 20 && state == 2) return 6;
    return 0;
  }
  return 7;
}

bool StopIfSignalAheadForbids(CPe& unit) {
  if (!IsTrainKind(unit.TIP_PE) || unit.KODN_PE == 0) return false;
  DbAddr object = 0;
  if ((SignalStateAtHeadJoint(unit, object) == 0 && unit.T_BEG != SimSecond() && unit.SpeedNow() != 0) ||
      (IsHaulBlockSection(unit.SG_PE) && !IsHaulBlockSection(unit.G_PE))) {
    OnStop(unit);
    return true;
  }
  return false;
}

void StopAtSignalUnderTail(CPe& unit) {
  if (unit.H_PE == 0 || ObjectRecordType(unit.H_PE) == 1 || o_base(unit.H_PE).SlaveCount() == 0) return;
  const DbAddr beyond = AdjacencyNext(unit.SH_PE, unit.H_PE);
  for (DbAddr s : SignalsOfEachKindAtJoint(unit.H_PE, beyond))
    if (ObjectRecordType(s) == 7) OnStop(unit);
}

// ---- The nearest restriction ----

bool LimitToNextRestriction(CPe& unit, bool entering) {
  RestrictionProfile profile;
  RebuildRestrictionProfile(unit, profile);
  if (profile.items.empty()) return true;
  // A first item without length ends at the head itself: a moving unit is
  // at its end already and, as the planner takes it, the next item is the
  // nearest one ahead.
  const size_t nearest = profile.items[0].length == 0 && profile.items.size() > 1 && unit.V_BEG > 0 ? 1 : 0;
  return ApplyNearestRestriction(unit, profile.items[nearest], entering);
}

bool ApplyNearestRestriction(CPe& unit, const RestrictionItem& item, bool entering) {
  // The end limit is the lower of the two: an item never allows more when
  // leaving it than within it.
  const int32_t limit = item.limitAtEnd;
  if (item.Empty() || limit >= unit.V_BEG) return true;
  int32_t permitted = item.limitWithin;
  if (permitted == 0) return false;
  // A unit that cannot brake (a group of wagons without a locomotive, or one
  // whose brakes gave out with no smooth braking left) keeps the speed it
  // has, entering the polygon or running on it: no limit ahead slows it, and
  // it runs on into whatever stands or ends there. Only a place where no
  // speed at all is permitted halts it, as for every unit.
  const int32_t deceleration = BrakingDeceleration(unit);
  if (deceleration == 0) {
    unit.CheckJointDistance();
    return true;
  }
  if (!entering || (item.reasons & ~kLimitPending) != 0) {
    if (limit < permitted) {
      // No room to brake from the limit within: the unit must be at the
      // end limit already.
      const int32_t curve = BrakingCurveSpeed(deceleration, limit, item.length);
      permitted = std::min(permitted, curve < 0 ? limit : curve);
    }
    if (limit < unit.V_END) unit.V_END = limit;
    if (permitted < unit.V_BEG) {
      unit.V_BEG = permitted;
      SetAcceleration(unit, BrakingDeceleration(unit));
    }
    unit.CheckJointDistance();
    if (unit.V_BEG == 0) OnStop(unit);
    return unit.V_BEG != 0;
  }
  RestrictionProfiles()[qz::Value(unit.address)].pending = item;
  unit.V_BEG = limit;
  unit.CheckJointDistance();
  return true;
}

// ---- Aligning two units on one moment ----

void AlignToSecond(CPe& unit, int32_t other) {
  const double start = unit.viewTime;
  if (start == std::floor(start)) return;
  auto align = [start](CPe& u) {
    Queue().ShiftMovementEvents(Id(u), kMovementGroupAll, std::floor(start) - start);
    u.viewTime = start;
    u.Rebase(u.V_END, u.SPEEDING_UP_ACC);
    u.ScheduleJointEvents(u.viewTime);
  };
  if (other > 0) {
    CPe o(static_cast<DbAddr>(other));
    if (o.Bound() && o.IsMoving()) align(o);
  }
  align(unit);
}
