// The accidents of rolling units: two units meeting, a unit running into a
// dead end too fast, a derailment and the runaway of an unsecured group.
// An accident marks the unit wrecked (FEATURES 0x02), stops it and raises
// its fault in the fault registry, the fault lying on the unit's head
// section. With accidents switched off by the teacher each of them is an
// ordinary stop with a message template instead.
#include <cstdint>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/InitialState.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "movement/SpeedProfile.h"
#include "movement/StoppingServices.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/trace.h"

using recstore::DbAddr;

namespace {

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }
int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }

constexpr int32_t kForceBoom = 18;
constexpr int32_t kSuddenStart = 21;
// Closer than this to another unit in its rolling direction, a group does
// not start to roll.
constexpr int32_t kRunawayClearance = 5;

bool HasTraction(const CPe& unit) { return (unit.FEATURES & kPeHasLocomotive) != 0; }
bool IsWrecked(const CPe& unit) { return (unit.FEATURES & kPeWrecked) != 0; }
bool NeverCollides(const CPe& unit) { return unit.TIP_PE >= 8 && unit.TIP_PE <= 10; }

// The fault's blank has no name (the manager names it after the template),
// the accident's text as its comment and the unit's head section as its
// object. A workstation without the fault service raises nothing.
void RaiseUnitFault(const CPe& unit, const char* faultTemplate, const char* text) {
  if (FaultManagerFacade* faults = GetFaultManager())
    faults->Manager().RaiseFault(faultTemplate, BlankFault_t("", text, static_cast<int32_t>(unit.G_PE), 0),
                                 static_cast<int32_t>(unit.address));
}

// A fault the unit still has is completed first, the unit is marked
// wrecked and written back. The completion lets the unit go and the
// movement plans it again from its record; the view is read again so that
// this write keeps that, and the unit is stopped where the accident finds
// it, its new plan's events removed.
void MarkWrecked(CPe& unit) {
  if (RepairCrewArrive(unit.address)) {
    unit.Reload();
    unit.StopUnit();
  }
  unit.FEATURES |= kPeWrecked;
  unit.CheckJointDistance();
}

void StopIfMoving(CPe& unit) {
  if (unit.IsMoving()) unit.StopUnit();
}

}  // namespace

bool AccidentsSwitchedOff() { return CurrentModelSettings().AccidentsOff(); }

void CPe::Collide(CPe& other) {
  if (NeverCollides(*this) || NeverCollides(other)) return;
  Queue().RemoveUnitEventsOfType(Id(other), kForceBoom);
  if (AccidentsSwitchedOff()) {
    StopUnit();
    SendTemplateMessage(*this, "ОстановкаВместоСтолкновения");
    return;
  }
  // A second meeting of a pair wrecked already (the other unit's own
  // collision event, or the stop logic seeing them again) raises nothing:
  // each unit's crash is one fault.
  const bool thisWrecked = IsWrecked(*this), otherWrecked = IsWrecked(other);
  if (thisWrecked && otherWrecked) return;
  StopIfMoving(*this);
  StopIfMoving(other);
  const bool thisTraction = HasTraction(*this), otherTraction = HasTraction(other);
  if (!thisWrecked) {
    MarkWrecked(*this);
    if (thisTraction) {
      RaiseUnitFault(*this, "КРУШЕНИЕ С СООБЩЕНИЕМ", "Крушение поезда");
    } else {
      RaiseUnitFault(*this, "КРУШЕНИЕ ВАГОНОВ", "Крушение вагонов");
    }
  }
  if (!otherWrecked) {
    MarkWrecked(other);
    // Exactly one of the two faults carries the message.
    if (otherTraction) {
      RaiseUnitFault(other, thisTraction ? "КРУШЕНИЕ" : "КРУШЕНИЕ С СООБЩЕНИЕМ", "Крушение поезда");
    } else {
      RaiseUnitFault(other, thisTraction ? "КРУШЕНИЕ ВАГОНОВ" : "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ", "Крушение вагонов");
    }
  }
  DebugTrace().PrintFmt("Столкновение ПЕ %d и ПЕ %d", static_cast<int>(PlainNumber()),
                        static_cast<int>(other.PlainNumber()));
}

void CollisionEvent(CPe& unit, int32_t other) {
  NearestUnit ahead, behind;
  FindNeighbourUnits(unit, &ahead, &behind, 1, 2);
  const NearestUnit* met = nullptr;
  if (ahead.Found() && ahead.unit == static_cast<uint32_t>(other)) met = &ahead;
  if (met == nullptr && behind.Found() && behind.unit == static_cast<uint32_t>(other)) met = &behind;
  if (met == nullptr) {
    // The unit the plan expected is not there any more.
    OnStop(unit);
    return;
  }
  if (met->distance > 0) {
    Queue().SmenaMS(Id(unit), 6, SimSecond(), -1, -1, -1.0);
    return;
  }
  CPe o(static_cast<DbAddr>(other));
  if (!o.Bound()) return;
  unit.Collide(o);
}

bool CPe::DeadEndCrash() {
  const int32_t speed = SpeedNow();
  OnStop(*this);
  if (speed <= CurrentModelSettings().DeadEndCrashSpeed()) return false;
  if (AccidentsSwitchedOff()) {
    SendTemplateMessage(*this, "ОстановкаВместоКрушениеТупик");
    return false;
  }
  if (IsWrecked(*this)) return false;
  MarkWrecked(*this);
  if (HasTraction(*this)) {
    RaiseUnitFault(*this, "КРУШЕНИЕ С СООБЩЕНИЕМ", "Крушение поезда");
  } else {
    RaiseUnitFault(*this, "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ", "Крушение вагонов");
  }
  DebugTrace().PrintFmt("Крушение ПЕ %d в тупике на скорости %d км/ч", static_cast<int>(PlainNumber()),
                        static_cast<int>(speed));
  return true;
}

void DeadEndRule(CPe& unit) { unit.DeadEndCrash(); }

void Derail(CPe& unit) {
  if (unit.IsMoving()) OnStop(unit);
  if (NeverCollides(unit)) return;
  if (AccidentsSwitchedOff()) {
    SendTemplateMessage(unit, "ОстановкаВместоСхода");
    return;
  }
  if (IsWrecked(unit)) return;
  MarkWrecked(unit);
  if (HasTraction(unit)) {
    RaiseUnitFault(unit, "СХОД", "Сход поезда");
  } else {
    RaiseUnitFault(unit, "СХОД ВАГОНОВ", "Сход вагонов");
  }
}

namespace {

// Whatever holds the unit where it stands: motion, brake shoes, traction,
// a recovery kind or the layout.
bool HeldInPlace(const CPe& unit) {
  return unit.IsMoving() || unit.DRAGS_COUNT_PE != 0 || HasTraction(unit) || unit.TIP_PE == 9 ||
         UnitBoundToLayout(unit);
}

bool OnHumpTrack(DbAddr section) {
  int32_t code = 0;
  CHill yard;
  return FindHumpYardOfObject(code, yard, static_cast<int32_t>(section));
}

}  // namespace

void ArmRunaway(CPe& unit) {
  Queue().RemoveUnitEventsOfType(Id(unit), kSuddenStart);
  if (HeldInPlace(unit) || (unit.TIP_PE >= 8 && unit.TIP_PE <= 10)) return;
  if (unit.G_PE == 0 || unit.IsOutsideModel()) return;
  const int32_t due = SimSecond() + CurrentModelSettings().RunawayPauseMinutes() * 60;
  Queue().SmenaMS(Id(unit), kSuddenStart, due, -1, -1, -1.0);
}

void Runaway(CPe& unit) {
  if (HeldInPlace(unit) || unit.G_PE == 0 || unit.IsOutsideModel() || IsWrecked(unit)) return;
  if (AccidentsSwitchedOff()) {
    OnStop(unit);
    SendTemplateMessage(unit, "ОстановкаВместоУходВагонов");
    return;
  }
  const DbAddr next = NeighbourInDirection(unit.G_PE, CurrentModelSettings().UnsecuredRollsOdd());
  if (next == 0) {
    // Off the end of a hump's track the group falls; elsewhere a track
    // that ends in the rolling direction leaves it no room.
    if (OnHumpTrack(unit.G_PE)) Derail(unit);
    return;
  }
  const bool reversed = next != unit.SG_PE;
  NearestUnit near;
  const bool found = reversed ? NearestUnitBehind(unit, near) : NearestUnitAhead(unit, near);
  if (found && near.distance < kRunawayClearance) {
    ArmRunaway(unit);
    return;
  }
  if (reversed) unit.Reverse();
  if (unit.AtDeadEnd()) {
    // Against a buffer stop the group rolls only as far as its profile
    // leaves room. The marker that closes a track's end has no length and
    // leaves none: a group whose head item is empty stops however the
    // track ends.
    RestrictionProfile profile;
    RebuildRestrictionProfile(unit, profile);
    const std::vector<RestrictionItem>& items = profile.items;
    size_t rolling = items.size();
    if (rolling > 0 && (items.back().structure & kItemEndMarker) != 0) --rolling;
    if (rolling == 0 || (items.front().length == 0 && rolling < 2)) {
      if (reversed) unit.Reverse();
      return;
    }
  }
  RaiseUnitFault(unit, "Уход вагонов", "Уход поезда");
  unit.CheckJointDistance();
}
