// The movement cycle: limits, accelerations, the plan of the next motion
// phases from the restriction profile, the units ahead, the brake shoes and
// the restart pause.
#include "movement/MovementCycle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Layout/LayoutHardware.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/UnitSpeedLimits.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "qzlib/Packed.h"

using recstore::DbAddr;

namespace {

// Speeds are kept in km/h, distances in metres and accelerations in mm/s². This turns km/h into
// m/s; the factor 0.0036 used elsewhere turns mm/s² times seconds into km/h.
constexpr double kToMs = 0.2777777777777778;

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }
int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }

void ScheduleNow(const CPe& unit, int32_t type, int32_t value1 = -1) {
  Queue().SmenaMS(Id(unit), type, SimSecond(), value1, -1, -1.0);
}

void ScheduleAt(const CPe& unit, int32_t type, double moment, int32_t value1 = -1) {
  // A moment already past is raised to the current second. The queue gets both the whole second
  // and the exact moment: 100.7 is passed as 100 and 100.7.
  if (moment < SimSecond()) moment = SimSecond();
  Queue().SmenaMS(Id(unit), type, static_cast<int32_t>(std::floor(moment)), value1, -1, moment);
}

void Remove(const CPe& unit, int32_t type) { Queue().RemoveUnitEventsOfType(Id(unit), type); }

// True for a unit that can see and brake by itself: one with a locomotive, or a repair vehicle
// (TIP_PE 9). For the others the stopping and service decelerations are 0.
bool Watches(const CPe& unit) { return (unit.FEATURES & kPeHasLocomotive) != 0 || unit.TIP_PE == 9; }
bool BrakesWork(const CPe& unit) { return FaultAllowsUnitAction(unit.address, 7); }

// A value derived from physical quantities follows the game speed while a
// physical layout of kind 1 runs.
int32_t Scaled(int32_t value) {
  if (layout_hardware_kind(kLayoutQueryLayout) != 1) return value;
  // A game speed of 0 leaves the value alone and avoids a division by zero. The division is
  // integral: 100 at speed 3 gives 33.
  const int32_t k = GameClock::Instance().Speed();
  return k != 0 ? value / k : value;
}

int32_t SpeedAfter(int32_t speed, int32_t acceleration, double t) {
  // The small addend absorbs rounding just below a whole number. From 72 km/h at -1000 for 10 s
  // the change is -36 and the result 36; without it an error in the last digit could floor the
  // change to -37.
  const int32_t v = speed + static_cast<int32_t>(std::floor(t * acceleration * 0.0036 + 0.0001));
  return v < 0 ? 0 : v;
}

int32_t SettingAtLeastZero(const char* key, int32_t fallback) {
  const int32_t v = ProfileReadInt("ТренажерНастройка", key, fallback);
  return v < 0 ? fallback : v;
}

int32_t ShoeDerailSpeed() {
  // Read from the profile once, at the first call; a later change of the setting has no effect
  // while the program runs.
  static const int32_t v = SettingAtLeastZero("АварийнаяСкоростьБашмаки", 30);
  return v;
}

int32_t ShoeDerailPath() {
  static const int32_t v = SettingAtLeastZero("АварийныйПутьБашмаки", 300);
  return v;
}

}  // namespace

// ---- Limits ----

int32_t ChosenSpeed(const CPe& unit) {
  // The mark bits are tested first, so they decide when KODN_PE is set as well: with V_LIMIT 40
  // the answer is 20 for a marked unit, marked and reversed included, and 5 for one that is only
  // reversed.
  if ((unit.OSOTM_PE & 0x03) != 0) return std::min<int32_t>(qz::Value(unit.V_LIMIT), 20);
  if (unit.KODN_PE != 0) return std::min<int32_t>(qz::Value(unit.V_LIMIT), 5);
  return unit.V_LIMIT;
}

void ResetLimitToOwnSpeed(CPe& unit) {
  // The limit returns to the unit's own speed first; the reduced speeds for marks and for reversed
  // running are then applied only to a moving unit.
  unit.V_LIMIT = unit.KODF_PE;
  if (unit.IsMoving()) {
    if ((unit.OSOTM_PE & 0x03) != 0) unit.SetSpeedLimit(std::min<int32_t>(unit.KODF_PE, 20), 64);
    if (unit.KODN_PE != 0) unit.SetSpeedLimit(std::min<int32_t>(unit.KODF_PE, 5), 64);
  } else {
    unit.SetSpeedLimit(unit.KODF_PE, 0);
  }
}

int32_t UnitSwitchSpeedLimit(const CPe& unit, bool withMarks) {
  int32_t v = unit.KODF_PE;
  if (withMarks && (unit.OSOTM_PE & 0x03) != 0) v = std::min<int32_t>(qz::Value(unit.V_LIMIT), 20);
  // Unlike in ChosenSpeed, a set KODN_PE replaces the value chosen for the marks, so here 5 wins
  // over 20.
  if (unit.KODN_PE != 0) v = std::min<int32_t>(qz::Value(unit.V_LIMIT), 5);
  PeSectionWalk walk(unit);
  DbAddr previous = unit.PH_PE;
  // The guard ends the walk if the chain of sections should never reach G_PE.
  for (int guard = 0; walk.current != 0 && !walk.Ended() && guard < 65536; ++guard) {
    // At the head section the way onwards is the section in front of the unit, SG_PE; this lets a
    // diverging switch under the head count too.
    const DbAddr next = walk.current == unit.G_PE ? unit.SG_PE : walk.next;
    if (SwitchDivergesTowards(walk.current, next)) v = std::min<int32_t>(v, SwitchSpeedLimit(unit.PlainNumber()));
    if (walk.current == unit.G_PE) break;
    previous = walk.current;
    walk.Next();
  }
  (void)previous;
  return v;
}

int32_t WarningsSpeedLimit(const CPe& unit) {
  int32_t v = kNoLimit;
  for (DbAddr s : unit.OccupiedSections()) {
    // The strictest section decides. kNoLimit comes back only when no section under the unit
    // lowers it, and a 0 ends the search.
    v = std::min(v, SectionWarningSpeed(unit, s));
    if (v == 0) break;
  }
  return v;
}

void ApplyWarningLimit(CPe& unit) {
  const int32_t limit = WarningsSpeedLimit(unit);
  // Three outcomes: a warning in force limits the unit; without one, a VBAD_PE of 0 or more hands
  // over to ReleaseUnitSpeedLimit; otherwise the own speed is restored here.
  if (limit != kNoLimit) {
    LimitUnitSpeed(unit, limit);
    return;
  }
  // The warning speed is lifted: the unit's own speed comes back.
  if (unit.VBAD_PE >= 0) {
    ReleaseUnitSpeedLimit(unit);
    return;
  }
  ResetLimitToOwnSpeed(unit);
  unit.CheckJointDistance();
  // A moving unit whose speed differs from its own speed needs a new plan, which the type 6 event
  // brings in this same second.
  if (unit.IsMoving() && unit.SpeedNow() != unit.KODF_PE) ScheduleNow(unit, 6);
}

void ApplyWarningLimitAfterTail(CPe& unit, DbAddr left) {
  // Leaving other kinds of section cannot change the warnings, so the sections are not searched
  // again for them.
  if (left != 0 && IsHaulBlockSection(left)) ApplyWarningLimit(unit);
}

// ---- Accelerations ----

int32_t SmoothBrakingDeceleration() {
  static const int32_t value = [] {
    char text[32] = {};
    ProfileReadString("ТренажерНастройка", "ПлавноеТорможение", "0.05", text, sizeof text);
    const double v = std::atof(text);
    // The setting is in m/s²: "0.05" becomes -50. Values outside 0 to 0.5 give 0, that is, no
    // braking at all.
    return v < 0 || v > 0.5 ? 0 : static_cast<int32_t>(-v * 1000);
  }();
  // Only the setting is cached. Scaling happens at each call so that the result follows a changed
  // game speed.
  return Scaled(value);
}

int32_t StopDeceleration(const CPe& unit) {
  if (!Watches(unit)) return 0;
  if ((unit.FEATURES & kPeBrakesFailed) != 0) return SmoothBrakingDeceleration();
  // Not scaled by the game speed, unlike the service deceleration. Other methods compare the
  // unit's current acceleration with this result to tell whether it is already braking to a stop.
  return kStoppingDeceleration;
}

int32_t ServiceDeceleration(const CPe& unit) {
  if (!Watches(unit)) return 0;
  if ((unit.FEATURES & kPeBrakesFailed) != 0) return SmoothBrakingDeceleration();
  // The quotient truncates to -425 mm/s²; at game speed 2 with the physical layout running it
  // becomes -212.
  return Scaled(static_cast<int32_t>(-493.82716049382714 / 1160 * 1000));
}

int32_t BrakingDeceleration(const CPe& unit) {
  // Failed brakes are tested before the kind of unit, so even a unit without a locomotive gets the
  // smooth value here, while ServiceDeceleration would give it 0.
  if ((unit.FEATURES & kPeBrakesFailed) != 0) return SmoothBrakingDeceleration();
  return ServiceDeceleration(unit);
}

int32_t TractionAcceleration(const CPe& unit) {
  if ((unit.FEATURES & kPeBrakesFailed) != 0 || !FaultAllowsUnitAction(unit.address, 9)) return 0;
  // A faulty unit and a repair vehicle get a fixed 100 mm/s², with no look at their members.
  if (IsUnitOrObjectFaulty(unit.address) || unit.TIP_PE == 9) return Scaled(100);
  double force = 0, mass = 0;
  for (const CPe::Member& m : unit.Members()) {
    if (m.type == recstore::LOK_REC) {
      recstore::LokRec l{};
      if (!ReadMemberRecord(m.address, l)) continue;
      // One byte longer than the field, because a series may fill the field and leave no closing
      // zero.
      char series[sizeof l.TIP_LOK + 1] = {};
      std::copy(l.TIP_LOK, l.TIP_LOK + sizeof l.TIP_LOK, series);
      force += LocomotiveSeriesTraction(series);
      mass += SimulationParameters().Values[2];
    } else if (m.type == recstore::WAG_REC) {
      recstore::WagRec w{};
      if (ReadMemberRecord(m.address, w)) mass += static_cast<uint8_t>(w.NETTO_WAG) + static_cast<uint8_t>(w.BRUTTO_WAG);
    }
  }
  // Without a recognisable force there is no traction, and 0 is an ordinary answer here: wagons
  // standing alone come out this way.
  if (force == 0) return 0;
  if (mass <= 0) {
    // A consist without mass has no acceleration to speak of: it stands.
    LogError("ПЕ %d: масса состава 0, тяга не рассчитана", static_cast<int>(unit.PlainNumber()));
    return 0;
  }
  // A force of 400 over a mass of 4000 gives 100 mm/s².
  return Scaled(static_cast<int32_t>(force / mass * 1000));
}

int32_t AccelerationRule(CPe& unit, int32_t a) {
  // A unit off the track keeps the acceleration it has, whatever is asked.
  if ((unit.FEATURES & kPeOffTrack) != 0) return unit.SPEEDING_UP_ACC;
  int32_t b = a;
  // The brakes are tried when the unit already slows down or is asked to. With failed brakes the
  // smooth value replaces the request, even a request to hold speed or speed up.
  if (unit.SPEEDING_UP_ACC < 0 || a < 0) {
    if ((unit.FEATURES & kPeBrakesFailed) != 0) {
      b = SmoothBrakingDeceleration();
    } else if (!BrakesWork(unit)) {
      b = SmoothBrakingDeceleration();
      SendDriverMessage(unit, 13, 0);
      // The flag sends later calls into the branch above, so the driver is told and the new plan
      // scheduled only on the discovery of the failure.
      unit.FEATURES |= kPeBrakesFailed;
      ScheduleNow(unit, 6);
    }
    if (b < 0) return b;
  }
  // Acceleration 1 is the creeping motion set by CreepMotion; a unit bound to the layout stays in
  // it until 0 or a braking value is asked for.
  if (unit.SPEEDING_UP_ACC == 1 && b != 0 && UnitBoundToLayout(unit)) return 1;
  return b;
}

void SetAcceleration(CPe& unit, int32_t acceleration) { unit.SPEEDING_UP_ACC = AccelerationRule(unit, acceleration); }

int32_t BrakingDistance(const CPe& unit) {
  const int32_t d = ServiceDeceleration(unit);
  // -1 means that there is no distance to give: the unit stands, or it cannot brake.
  if (!unit.IsMoving() || d == 0) return -1;
  const int32_t v = unit.SpeedNow();
  // From 36 km/h at -425 the time is 36 / 1.53, about 23.5 s.
  const double t = -v / (d * 0.0036);
  return PeDistanceIn(t, v, d);
}

bool BrakesNormally(const CPe& unit) {
  if (unit.SPEEDING_UP_ACC != 0 && unit.SPEEDING_UP_ACC == StopDeceleration(unit)) return false;
  return unit.KODN_PE == 0;
}

// ---- Phases ----

namespace {

// A unit without a locomotive (other than a repair vehicle) has neither
// traction nor brakes by rule: that it keeps its speed is no error.
void LogNoAcceleration(const CPe& unit, const char* what, int32_t from, int32_t to) {
  if (!Watches(unit)) return;
  LogError("ПЕ %d: нет ускорения для %s с %d до %d км/ч", static_cast<int>(unit.PlainNumber()), what,
           static_cast<int>(from), static_cast<int>(to));
}

// The acceleration of a change from v to w.
int32_t ChangeAcceleration(const CPe& unit, int32_t v, int32_t w) {
  // Both values are normally negative, so the smaller is the harder braking: a unit already
  // braking harder is not eased.
  if (w < v) return std::min(BrakingDeceleration(unit), qz::Value(unit.SPEEDING_UP_ACC));
  if (w > v) return TractionAcceleration(unit);
  return 0;
}

// Zero acceleration gives zero time, so a change that cannot happen takes no phase. From 0 to 36
// km/h at 100 mm/s² takes about 100 s.
double ChangeTime(int32_t from, int32_t to, int32_t a) { return a == 0 ? 0 : (to - from) * kToMs * 1000 / a; }
int32_t ChangeDistance(double t, int32_t from, int32_t a) {
  // Rounded up to whole metres, so a change is never taken to be shorter than it is.
  return static_cast<int32_t>(std::ceil(t * (a * t * 0.0005 + from * kToMs)));
}

bool BrakesAtStopDeceleration(const CPe& unit) {
  // The test for 0 matters: units that cannot brake have a stop deceleration of 0, and without it
  // each of them coasting would count as braking.
  return unit.SPEEDING_UP_ACC != 0 && unit.SPEEDING_UP_ACC == StopDeceleration(unit);
}

}  // namespace

int32_t PlanPhases(const CPe& unit, MotionPlan& plan) {
  // Splits the item into a change from v0 to v1, a steady run at v1 and a change to v2 at its end.
  // The caller schedules only the first phase that counts and plans again when it ends, so the
  // result is the speed at the end of that phase, not of the whole item.
  plan.t1 = plan.t2 = plan.t3 = 0;
  plan.a1 = plan.a3 = 0;
  const int32_t v0 = plan.speed;
  int32_t v1 = plan.item.limitWithin == kNoLimit ? ChosenSpeed(unit) : plan.item.limitWithin;
  // With no limit at the end, the speed allowed within the item also holds at its end.
  int32_t v2 = plan.item.limitAtEnd == kNoLimit ? v1 : plan.item.limitAtEnd;
  const int32_t length = plan.item.length;
  // A braking to a stop, once begun, is not given up for a higher limit.
  if (BrakesAtStopDeceleration(unit)) v1 = v2 = 0;
  int32_t a1 = ChangeAcceleration(unit, v0, v1);
  if (a1 == 0 && v1 != v0) {
    // No traction to speed up, or no brakes to slow down: the unit keeps
    // the speed it has (a standing one stands).
    LogNoAcceleration(unit, v1 > v0 ? "разгона" : "торможения", v0, v1);
    if (v0 == 0) return 0;
    v1 = v0;
  }
  int32_t a3 = ChangeAcceleration(unit, v1, v2);
  if (a3 == 0 && v2 != v1) {
    LogNoAcceleration(unit, v2 > v1 ? "разгона" : "торможения", v1, v2);
    v2 = v1;
  }
  plan.a1 = a1;
  plan.a3 = a3;
  // At the item's end no phase is possible: a moving unit keeps its speed unless the end demands
  // 0.
  if (length < 1) return v2 > 0 && v0 != 0 ? v0 : v2;
  double t1 = ChangeTime(v0, v1, a1), t3 = ChangeTime(v1, v2, a3);
  const int32_t d1 = ChangeDistance(t1, v0, a1), d3 = ChangeDistance(t3, v1, a3);
  // Everything fits. From 0 to 36 km/h at 100 and back to 0 at -425 takes about 500 m and 118 m;
  // in an item of 1000 m about 382 m remain for the steady run. The answer is 36, because the
  // first change comes next.
  if (length - d1 - d3 >= 0) {
    plan.t1 = t1;
    plan.t3 = t3;
    plan.t2 = TravelTimeOrStop(length - d1 - d3, v1, 0);
    return plan.t1 >= kPhaseCounts || plan.t2 >= kPhaseCounts ? v1 : v2;
  }
  if (a1 >= 0 && a3 >= 0) {
    // Speeding up (or steady) all the way: the change takes the whole item.
    if (length < d1) {
      // Here the speed reached at the item's end is the target: it may stay below v1 and is never
      // taken above it.
      plan.t1 = TravelTimeOrStop(length, v0, a1);
      return std::min(SpeedAfter(v0, a1, plan.t1), v1);
    }
    plan.t1 = t1;
    plan.t2 = TravelTimeOrStop(length - d1, v1, 0);
    return v1;
  }
  if (a3 == 0 && a1 < 0) {
    // The item is too short for the whole change, so the unit brakes through all of it and takes
    // the speed left at its end as the target.
    plan.a1 = BrakesAtStopDeceleration(unit) ? StopDeceleration(unit) : BrakingDeceleration(unit);
    plan.t1 = TravelTimeOrStop(length, v0, plan.a1);
    return SpeedAfter(v0, plan.a1, plan.t1);
  }
  if (a1 != 0 && a3 != 0) {
    // Up then down (or down then up): where the two changes meet.
    const double u0 = v0 * kToMs, u2 = v2 * kToMs;
    const double k = a3 - a1;
    // Solves for the time t of the first change at which both changes together cover exactly the
    // length. From 0 to 0 over 500 m with 100 and -425, t is about 90 s and the peak 32 km/h; the
    // braking from there takes about 21 s. The factors 0.002, 2e-6 and 4e-6 carry mm/s² into
    // metres.
    const double disc = k * k * u0 * u0 * 4e-6 - ((u2 * u2 - u0 * u0) - a3 * length * 0.002) * k * a1 * 4e-6;
    double t = -1;
    if (disc >= 0 && k != 0) {
      t = (std::sqrt(disc) - u0 * k * 0.002) / (k * a1 * 2e-6);
      // Which root is the positive one depends on the signs of the accelerations; in the example
      // above it is this second one.
      if (t < 0) t = (-std::sqrt(disc) - u0 * k * 0.002) / (k * a1 * 2e-6);
    }
    // A moving unit whose first change would end within 1 km/h of the speed
    // it has makes the second change alone: that first phase is too short to
    // cover a metre, so the plan would end it at once at the same speed and
    // find it again, for ever within the same second.
    const int32_t peak = t > 0 ? SpeedAfter(v0, a1, t) : v0;
    if (t > 0 && (peak != v0 || v0 == 0)) {
      plan.t1 = t;
      plan.t3 = ChangeTime(peak, v2, a3);
      if (plan.t3 < 0) plan.t3 = 0;
      return peak;
    }
    // A standing unit that would not reach even 1 km/h stays where it is.
    if (v0 == 0) {
      plan.a1 = plan.a3 = 0;
      return v0;
    }
    plan.t1 = 0;
    plan.t3 = std::max(0.0, ChangeTime(v0, v2, a3));
    return v2;
  }
  if (a1 == 0 && a3 < 0) {
    // There is no room for a steady run before the braking, so it starts at once and lasts for the
    // whole item.
    plan.a3 = BrakesAtStopDeceleration(unit) ? StopDeceleration(unit) : BrakingDeceleration(unit);
    plan.t3 = TravelTimeOrStop(length, v0, plan.a3);
    return SpeedAfter(v0, plan.a3, plan.t3);
  }
  plan.t3 = t3;
  return v2;
}

// ---- Planning ----

void BrakeToStop(CPe& unit) {
  // A standing unit has nothing to brake and gets its stop handled directly.
  if (!unit.IsMoving()) {
    OnStop(unit);
    return;
  }
  // The old events go first, since they were reckoned with the old acceleration; OnChangeSpeed
  // then plans from the rebased motion.
  Remove(unit, kMovementGroupAll);
  unit.Rebase(0, StopDeceleration(unit));
  unit.CheckJointDistance();
  OnChangeSpeed(unit);
}

void OnChangeSpeed(CPe& unit) {
  if ((unit.FEATURES & kPeOffTrack) != 0) return;
  // This call does the work of a waiting type 6 event, which would otherwise plan a second time.
  Remove(unit, 6);
  if (unit.WaitsOutside()) {
    // A unit still outside must not run in while the block query for the section before it answers
    // other than 0.
    if (HaulBlockQuery(unit.SG_PE, 0, 1, unit.NOMER_PE) != 0) {
      OnStop(unit);
      return;
    }
    if (IsTrainKind(unit.TIP_PE)) {
      StoreTolerance hold;
      // A train is also held when any unit has its G_PE or its H_PE on the section it would enter.
      for (int key : {recstore::G_PE, recstore::H_PE}) {
        if (recstore::FindKey(key, static_cast<int32_t>(unit.SG_PE)) == recstore::kOk) {
          OnStop(unit);
          return;
        }
      }
    }
  }
  if (unit.OnHaul()) {
    ReplanOnHaulSection(unit);
  } else {
    Plan(unit);
  }
  // Whatever the call changes in its argument stays in the copy and does not reach the caller's
  // unit.
  CPe copy = unit;
  RescheduleLayoutSectionEvents(copy);
}

void ReplanOnHaulSection(CPe& unit) {
  // Off a haul block section the ordinary plan is used. On one, the traversed path is reset
  // between planning and AfterPlan, and no dissolving at the hump is started.
  if (unit.G_PE == 0 || !IsHaulBlockSection(unit.G_PE)) {
    Plan(unit);
    return;
  }
  RestrictionProfile profile;
  RebuildRestrictionProfile(unit, profile);
  PlanFromProfile(unit, profile);
  ResetTraversedPath(unit);
  AfterPlan(unit);
}

void Plan(CPe& unit) {
  RestrictionProfile profile;
  // The profile must be rebuilt before each plan, since the unit has moved since the last one;
  // AfterPlan then relies on the speeds and acceleration the plan has set.
  RebuildRestrictionProfile(unit, profile);
  PlanFromProfile(unit, profile);
  AfterPlan(unit);
  unit.StartDissolvingAtHump();
}

namespace {

// Schedules the end of a phase: type 7 when the target is a stop, else
// type 6 with the target.
void ScheduleEndOfPhase(CPe& unit, int32_t target, double moment) {
  if (target == 0) {
    ScheduleAt(unit, 7, moment);
  } else {
    ScheduleAt(unit, 6, moment, target);
  }
}

void ScheduleEndOfPhaseNow(CPe& unit, int32_t target) {
  if (target == 0) {
    ScheduleNow(unit, 7);
  } else {
    ScheduleNow(unit, 6, target);
  }
}

}  // namespace

void PlanFromProfile(CPe& unit, RestrictionProfile& profile) {
  // Without a profile the events already scheduled stay in force, as nothing could replace them.
  if (profile.items.empty()) return;
  RestrictionItem item = profile.items[0];
  // Takes away the events of the previous plan, which would otherwise fire beside the new ones.
  for (int32_t type : {3, 4, 7, 6, 12, 18, 5, kMovementGroupLate}) Remove(unit, type);
  const bool moving = unit.IsMoving();
  // A unit standing at a stop board with no signal involved only gets a message to its driver;
  // nothing is scheduled for it.
  if (!moving && (item.reasons & kLimitStopBoard) != 0 && (item.reasons & kLimitSignal) == 0 && item.limitAtEnd == 0) {
    SendDriverMessage(unit, 8, 7);
    return;
  }
  if (item.length == 0) {
    // Length 0 puts the unit at the item's end. Passing a signal that permits movement clears mark
    // 0x01, and passing under an invitation sets mark 0x02; either mark holds the unit to 20 km/h
    // in ChosenSpeed.
    if (item.limitAtEnd != 0 && (item.reasons & kLimitSignal) != 0) unit.OSOTM_PE &= ~0x01;
    if ((item.structure & kItemLastOfBlock) != 0 && (item.reasons & kLimitInvitation) != 0) {
      unit.OSOTM_PE |= 0x02;
      unit.CheckJointDistance();
    }
    // Too fast at the item's end: a hard braking to a stop (once; a unit
    // already braking so, or one without brakes, is planned on).
    if (unit.SpeedNow() > item.limitAtEnd && item.Overspeed(unit.SpeedNow(), (unit.FEATURES & kPeOverspeedSeen) != 0) &&
        BrakesWork(unit) && StopDeceleration(unit) != 0 && !BrakesAtStopDeceleration(unit)) {
      BrakeToStop(unit);
      return;
    }
    // The first item is used up. The next one is planned if the way on is open, or if the unit is
    // moving and so will enter it anyway.
    if ((item.limitAtEnd != 0 || moving) && profile.items.size() > 1) item = profile.items[1];
  }
  unit.SetSpeedLimit(item.limitWithin == kNoLimit ? -1 : item.limitWithin, item.reasons);
  NearestUnit& ahead = profile.ahead;
  // A unit within 200 m and inside the item matters more than the item's limits, so the approach
  // takes over the rest of the planning.
  if (ahead.unit != 0 && ahead.distance <= 200 && ahead.distance <= item.length) {
    ApproachUnitAhead(unit, ahead);
    return;
  }
  // One metre before a stop is too short for a plan in phases: the unit creeps, is moved on by
  // that metre and is stopped, all within this call.
  if (!moving && item.limitAtEnd == 0 && ChosenSpeed(unit) > 0 && item.length == 1) {
    CreepMotion(unit, true);
    unit.AdvanceBy(1);
    if (unit.IsMoving()) OnStop(unit);
    unit.CheckJointDistance();
    return;
  }
  // Brings the motion up to the present, so that the speed read for the plan is the current one.
  unit.Rebase(unit.V_END, unit.SPEEDING_UP_ACC);
  MotionPlan plan;
  plan.item = item;
  plan.speed = unit.SpeedNow();
  const int32_t target = PlanPhases(unit, plan);
  // Settled while V_BEG and T_BEG still describe the old phase; they are overwritten just below.
  unit.SettleJointDistances();
  unit.V_BEG = plan.speed;
  unit.T_BEG = SimSecond();
  unit.viewTime = SimSecond();
  unit.V_END = target;
  // A unit with working brakes that must stop at or before the place of the unit ahead will not
  // come up to it, so no sighting is scheduled.
  if (BrakesWork(unit) && item.limitAtEnd == 0 && !(ahead.distance < item.length) &&
      (item.reasons & kLimitUnitAhead) == 0)
    ahead.Reset();
  const double start = unit.viewTime;
  if (plan.t1 >= kPhaseCounts || plan.t2 >= kPhaseCounts) {
    const bool first = plan.t1 >= kPhaseCounts;
    const double t = first ? plan.t1 : plan.t2;
    const int32_t a = first ? plan.a1 : 0;
    SetAcceleration(unit, a);
    // A phase that covers no metre is skipped: the unit takes the target speed at once and its end
    // is scheduled for the current second.
    if (PeDistanceIn(t, plan.speed, a) == 0) {
      unit.V_BEG = target;
      unit.Rebase(target, 0);
      unit.CheckJointDistance();
      ScheduleEndOfPhaseNow(unit, target);
    } else {
      ScheduleEndOfPhase(unit, target, start + t);
    }
  } else if (plan.t3 >= kPhaseCounts) {
    SetAcceleration(unit, plan.a3);
    // When the last phase is the next one, its end speed becomes the limit.
    unit.SetSpeedLimit(unit.V_END, item.reasons);
    if (PeDistanceIn(plan.t3, plan.speed, plan.a3) == 0) {
      unit.V_BEG = unit.V_END;
      unit.Rebase(unit.V_END, 0);
    }
    ScheduleEndOfPhase(unit, unit.V_END, start + plan.t3);
  } else {
    // No phase counts: the unit is at the item's end, or cannot change.
    if (item.limitWithin == 0) {
      unit.V_END = 0;
      unit.CheckJointDistance();
      // With working brakes the unit stops here; one whose brakes do not work goes on to the steps
      // below.
      if (BrakesWork(unit)) {
        if (unit.IsMoving()) OnStop(unit);
        return;
      }
    }
    if (!unit.IsMoving()) {
      unit.V_END = 0;
      unit.SPEEDING_UP_ACC = 0;
      unit.T_BEG = 0;
      unit.CheckJointDistance();
      return;
    }
    if (StopIfSignalAheadForbids(unit)) return;
    const int32_t end = item.limitAtEnd == kNoLimit ? unit.V_END : item.limitAtEnd;
    unit.Rebase(end, unit.SPEEDING_UP_ACC);
    const double t = unit.TimeToEndSpeed();
    // A negative time schedules nothing; a time of 0 means that the end speed is reached already,
    // so the acceleration is dropped.
    if (t > 0) {
      ScheduleAt(unit, 6, SimSecond() + t, unit.V_END);
    } else if (t == 0) {
      unit.Rebase(end, 0);
    }
  }
  // Comes after the phases because the closing time is reckoned from the speed and acceleration
  // they have set.
  if (ahead.Found()) ScheduleSighting(unit, ahead);
  if (unit.IsMoving()) unit.ScheduleJointEvents(unit.viewTime);
  unit.CheckJointDistance();
}

void AfterPlan(CPe& unit) {
  // A unit that stands passes no switch and cannot overrun its brake shoes, so it needs none of
  // these steps.
  if (!unit.IsMoving()) return;
  unit.Rebase(unit.V_END, unit.SPEEDING_UP_ACC);
  unit.CheckJointDistance();
  unit.ScheduleSwitchPassage();
  SuperviseBrakeShoes(unit);
}

void CreepMotion(CPe& unit, bool start) {
  if (start) {
    if (unit.IsMoving()) return;
    // An acceleration of 1 mm/s² puts the unit in motion without a speed to speak of;
    // AccelerationRule recognises this value as creeping.
    SetAcceleration(unit, 1);
    unit.T_BEG = SimSecond();
    unit.viewTime = SimSecond();
  } else if (unit.IsMoving()) {
    OnStop(unit);
  }
  unit.CheckJointDistance();
}

void ReplanUnitBehind(CPe& unit) {
  NearestUnit behind;
  if (!NearestUnitBehind(unit, behind) || behind.beyondJoint != 0) return;
  CPe other(behind.unit);
  // The unit behind planned with this one's old motion; the type 6 event makes it plan again in
  // this second.
  if (other.Bound() && other.IsMoving()) ScheduleNow(other, 6);
}

int32_t BrakingCurveSpeed(int32_t deceleration, int32_t limit, int32_t length) {
  if (deceleration == 0) return -1;
  const double u = limit / 3.6;
  // Finds the highest speed from which braking over the length still reaches the limit. With -425,
  // limit 0 and 100 m, s is 85, t about 21.7 s and the answer 33 km/h. -1 means that there is no
  // such speed.
  const double s = u * u - deceleration * length * 0.002;
  if (s < 0) return -1;
  double t = (u + std::sqrt(s)) * 1000 / deceleration;
  if (t < 0) t = (u - std::sqrt(s)) * 1000 / deceleration;
  if (t < 0) return -1;
  return static_cast<int32_t>((u - deceleration * t * 0.001) * 3.6);
}

void ApplyBrakingCurves(const CPe& unit, RestrictionProfile& profile) {
  const int32_t d = BrakingDeceleration(unit);
  if (d == 0) return;
  std::vector<RestrictionItem>& items = profile.items;
  // Goes from the last item back, so that a speed lowered here is already in force when the item
  // before it is compared.
  for (size_t i = items.size(); i-- > 1;) {
    RestrictionItem& before = items[i - 1];
    const RestrictionItem& item = items[i];
    if (item.limitAtEnd == kNoLimit || item.limitAtEnd >= before.limitAtEnd) continue;
    const int32_t w = BrakingCurveSpeed(d, item.limitAtEnd, item.length);
    if (w >= 0 && w < before.limitAtEnd) before.RestrictEnd(w, before.reasons);
  }
}

void LimitToFirstRestriction(CPe& unit) {
  RestrictionProfile profile;
  RebuildRestrictionProfile(unit, profile);
  if (profile.items.empty()) return;
  RestrictionProfile pair;
  RestrictionItem now;
  // An item that ends at the present speed is put before the first restriction, so the braking
  // curve lowers V_BEG itself if the unit is too fast to meet it.
  now.limitAtEnd = unit.V_BEG;
  pair.items = {now, profile.items[0]};
  ApplyBrakingCurves(unit, pair);
  if (pair.items[0].limitAtEnd < unit.V_BEG) unit.V_BEG = pair.items[0].limitAtEnd;
  unit.CheckJointDistance();
}

// ---- Units ahead ----

bool ClosingTime(const CPe& unit, const NearestUnit& r, int mode, int32_t gap, double& time) {
  time = -1;
  if (r.unit == 0) return false;
  CPe other(r.unit);
  if (!other.Bound()) return false;
  other.viewTime = SimSecond();
  const bool towards = (r.orientation & 0x01) != 0;
  const bool frozen = (other.FEATURES & kPeFrozenForLayout) != 0;
  // A unit frozen for the layout counts as standing, with neither speed nor acceleration.
  int32_t a = unit.SPEEDING_UP_ACC, b = frozen ? 0 : other.SPEEDING_UP_ACC;
  // Mode 2 supposes braking to a stop, mode 4 ordinary braking, and any other mode the present
  // accelerations. The other unit is taken to brake only when the two move towards each other.
  if (mode == 2) {
    if (Watches(unit)) a = unit.IsMoving() ? StopDeceleration(unit) : 0;
    if (towards && other.IsMoving()) b = StopDeceleration(other);
  } else if (mode == 4) {
    if (Watches(unit)) a = BrakingDeceleration(unit);
    if (towards && other.IsMoving()) b = BrakingDeceleration(other);
  }
  const double mine = unit.V_BEG * kToMs, theirs = frozen || !other.IsMoving() ? 0 : other.SpeedNow() * kToMs;
  // Works with the relative motion. Head-on at 36 km/h each, the units close at 20 m/s: from 500 m
  // to a gap of 200 m takes 15 s. With equal speeds and accelerations in the same direction the
  // distance does not change and the answer is false.
  const double u = towards ? mine + theirs : mine - theirs;
  const double c = towards ? a + b : a - b;
  if (c != 0) {
    const double s = u * u - (gap - r.distance) * c * 0.002;
    // The distance never shrinks to the gap.
    if (s < 0) return false;
    time = (std::sqrt(s) - u) * 1000 / c;
    if (time < 0) time = (-u - std::sqrt(s)) * 1000 / c;
  } else if (u != 0) {
    time = (r.distance - gap) / u;
  }
  return time >= 0;
}

void ScheduleSighting(CPe& unit, const NearestUnit& r) {
  if (r.unit == 0 || r.distance == kNoLimit) return;
  if (r.distance <= 200) {
    ApproachUnitAhead(unit, r);
    return;
  }
  double t = -1;
  if (!ClosingTime(unit, r, 1, 200, t) || t <= 0) return;
  // The event must lie at least a metre further on; otherwise it would find the unit where it is
  // now.
  if (PeDistanceIn(t, unit.V_BEG, unit.SPEEDING_UP_ACC) < 1)
    t = TravelTimeOrStop(1, unit.V_BEG, unit.SPEEDING_UP_ACC) + 0.0001;
  if (t >= 0) ScheduleAt(unit, 12, unit.viewTime + t, static_cast<int32_t>(r.unit));
}

bool ApproachUnitAhead(CPe& unit, const NearestUnit& r) {
  if (r.unit == 0 || r.distance == kNoLimit) return false;
  unit.Rebase(unit.V_END, unit.SPEEDING_UP_ACC);
  // ScheduleSighting calls back only at 200 m or less, so the two methods cannot call each other
  // for ever; from 201 to 220 m the unit already counts as near.
  if (r.distance > 220) {
    ScheduleSighting(unit, r);
    unit.ScheduleJointEvents(unit.viewTime);
    return true;
  }
  CPe other(r.unit);
  if (r.distance < 1) {
    // Two units in contact with neither moving need no event: the marks are cleared, and false
    // tells the caller that no motion was arranged.
    if (!unit.IsMoving() && !(other.Bound() && other.IsMoving())) {
      unit.OSOTM_PE &= ~0x03;
      unit.CheckJointDistance();
      return false;
    }
    ScheduleMeeting(unit, SimSecond(), r.unit);
    return true;
  }
  if (!Watches(unit) || (IsTrainKind(unit.TIP_PE) && unit.TIP_PE != 8)) {
    ReactToUnitAhead(unit, r, 2);
    return true;
  }
  if (other.Bound() && !other.IsMoving()) {
    // Stop close behind the standing unit.
    MotionPlan plan;
    plan.item.limitAtEnd = 0;
    plan.item.reasons = kLimitUnitAhead;
    plan.item.limitWithin = ChosenSpeed(unit);
    plan.item.length = r.distance;
    plan.speed = unit.SpeedNow();
    const int32_t v = PlanPhases(unit, plan);
    if (plan.t1 >= kPhaseCounts) {
      // As in PlanFromProfile, a phase that covers no metre takes effect at once and a new plan
      // follows in the same second.
      if (PeDistanceIn(plan.t1, plan.speed, plan.a1) != 0) {
        unit.Rebase(v, plan.a1);
        ScheduleAt(unit, 6, SimSecond() + plan.t1, v);
      } else {
        unit.V_BEG = v;
        SetAcceleration(unit, 0);
        unit.CheckJointDistance();
        ScheduleNow(unit, 6);
      }
    } else if (plan.t2 >= kPhaseCounts) {
      unit.Rebase(v, 0);
      if (PeDistanceIn(plan.t2, v, 0) != 0) {
        ScheduleAt(unit, 6, SimSecond() + plan.t2, v);
      } else {
        unit.V_BEG = v;
        unit.CheckJointDistance();
        ScheduleNow(unit, 6);
      }
    } else {
      if (plan.t3 >= kPhaseCounts) ReactToUnitAhead(unit, r, 6);
      const bool creep = !unit.IsMoving();
      if (creep) CreepMotion(unit, true);
      AdvanceToStandingUnitAhead(unit);
      if (unit.IsMoving()) OnStop(unit);
      if (creep) unit.Reload();
    }
    if (unit.IsMoving()) {
      unit.ScheduleJointEvents(unit.viewTime);
      AfterPlan(unit);
    }
  }
  ReactToUnitAhead(unit, r, 2);
  return true;
}

void ReactToUnitAhead(CPe& unit, const NearestUnit& r, int flags) {
  // The unit's motion has already been reckoned beyond the present second; the tolerance absorbs
  // rounding in the comparison.
  if (SimSecond() < unit.viewTime - 1e-9 && unit.IsMoving()) return;
  if (!unit.IsMoving()) {
    unit.OSOTM_PE &= ~0x03;
    if (unit.KODN_PE != 0) unit.SetReversed(false);
    unit.CheckJointDistance();
    return;
  }
  CPe other(r.unit);
  if (!other.Bound()) return;
  // s is the time until the units meet, t the time until this unit stands; -1 means that it does
  // not happen. The smaller one decides which event is scheduled.
  double s = -1.0, t = -1.0;
  int32_t a = unit.SPEEDING_UP_ACC, b = other.SPEEDING_UP_ACC;
  if ((flags & 4) != 0) {
    if (ClosingTime(unit, r, 4, 0, s)) {
      flags &= ~4;
      a = BrakingDeceleration(unit);
      b = BrakingDeceleration(other);
    }
  }
  if ((flags & 2) != 0) {
    ClosingTime(unit, r, 2, 0, s);
    a = Watches(unit) ? StopDeceleration(unit) : unit.SPEEDING_UP_ACC;
    if ((r.orientation & 1) != 0 && other.IsMoving() && Watches(other)) b = StopDeceleration(other);
  }
  const int32_t speed = PeSpeedAt(unit, unit.viewTime);
  if (speed > 0 && Watches(unit) && !BrakesAtStopDeceleration(unit)) SendDriverMessage(unit, 16, 7);
  if (speed == 0 && Watches(unit)) {
    SendDriverMessage(unit, 14, 7);
    a = BrakingDeceleration(unit);
  }
  if (a != unit.SPEEDING_UP_ACC || unit.V_END != 0) unit.Rebase(0, a);
  if (unit.V_END == 0) t = unit.TimeToEndSpeed();
  Remove(unit, kMovementGroupAll);
  if (t >= 0 && (s < 0 || t < s)) {
    ScheduleAt(unit, other.IsMoving() ? 7 : StopTypeByKind(unit), unit.viewTime + t);
  } else if (s >= 0) {
    // With less than a metre to go the other unit is stopped and this one is moved up to it before
    // the meeting is scheduled.
    if (PeDistanceIn(s, unit.V_BEG, unit.SPEEDING_UP_ACC) < 1) {
      OnStop(other);
      AdvanceToStandingUnitAhead(unit);
    }
    ScheduleMeeting(unit, unit.viewTime + s, r.unit);
  }
  if (unit.IsMoving()) {
    unit.ScheduleJointEvents(unit.viewTime);
    unit.CheckJointDistance();
  }
  if (other.IsMoving()) {
    if (Watches(other) && !BrakesAtStopDeceleration(other)) SendDriverMessage(other, 16, 7);
    if (b != other.SPEEDING_UP_ACC) other.Rebase(0, b);
    const double t2 = other.TimeToEndSpeed();
    Remove(other, kMovementGroupAll);
    if (t2 >= 0 && (s < 0 || t2 < s)) {
      ScheduleAt(other, unit.IsMoving() ? 7 : StopTypeByKind(unit), unit.viewTime + t2);
      // The other unit stops first and this one has no stop of its own, so it plans again just
      // after that stop; the 0.001 s puts its event behind the other's.
      if (s < 0 && unit.IsMoving() && t < 0) ScheduleAt(unit, 6, unit.viewTime + t2 + 0.001);
    } else if (s >= 0) {
      ScheduleMeeting(other, unit.viewTime + s, unit.address);
    } else if (t >= 0) {
      ScheduleAt(other, 6, unit.viewTime + t + 0.001);
    }
    other.ScheduleJointEvents(unit.viewTime);
    other.CheckJointDistance();
  } else if (IsShuntingKind(unit.TIP_PE) && unit.SPEEDING_UP_ACC == BrakingDeceleration(unit) && t >= 0) {
    ScheduleAt(unit, 8, unit.viewTime + t);
  }
}

void ScheduleMeeting(CPe& unit, double moment, DbAddr otherAddress) {
  CPe other(otherAddress);
  if (!other.Bound()) return;
  // Type 8 goes to the moving units when one of the two is of kind 8, or when a shunting unit with
  // working brakes meets a standing one. In the remaining cases a type 18 event carries the other
  // unit's address.
  if (unit.TIP_PE == 8 || other.TIP_PE == 8) {
    if (unit.IsMoving()) ScheduleAt(unit, 8, moment);
    if (other.IsMoving()) ScheduleAt(other, 8, moment);
    return;
  }
  if (IsShuntingKind(unit.TIP_PE) && !other.IsMoving() && BrakesWork(unit)) {
    if (unit.IsMoving()) ScheduleAt(unit, 8, moment);
    return;
  }
  if (IsShuntingKind(other.TIP_PE) && !unit.IsMoving() && BrakesWork(other)) {
    if (other.IsMoving()) ScheduleAt(other, 8, moment);
    return;
  }
  ScheduleAt(unit, 18, moment, static_cast<int32_t>(otherAddress));
}

void AdvanceToStandingUnitAhead(CPe& unit) {
  NearestUnit ahead;
  if (!NearestUnitAhead(unit, ahead)) return;
  const CPe other(ahead.unit);
  // Only a standing unit ahead gives a distance that still holds when the move is made.
  if (other.Bound() && !other.IsMoving()) unit.AdvanceBy(ahead.distance);
}

int32_t StopTypeByKind(const CPe& unit) {
  return unit.TIP_PE == 1 || unit.TIP_PE == 7 || unit.TIP_PE == 8 || unit.TIP_PE == 9 ? 8 : 7;
}

void OnVisibleTrain(CPe& unit, int32_t other) {
  // The alignment comes first, because the new plan starts from the aligned position.
  AlignToSecond(unit, other);
  OnChangeSpeed(unit);
}

// ---- Brake shoes ----

int32_t ShoeBlockCode(const CPe& unit) {
  int32_t code = 0;
  // Later tests override earlier ones: a moving unit of kind 9 gives 7, not 6. 0 means that a shoe
  // may be placed or taken away.
  if (unit.IsMoving()) code = 6;
  if (unit.TIP_PE >= 8 && unit.TIP_PE <= 10) code = 7;
  if ((unit.FEATURES & kPeHasLocomotive) != 0 && unit.MemberCount(true) == 0) code = 8;
  return code;
}

int32_t ToggleBrakeShoe(CPe& unit, DbAddr wagon) {
  const int32_t code = ShoeBlockCode(unit);
  if (code != 0) return code;
  recstore::WagRec w{};
  if (!ReadMemberRecord(wagon, w)) return 8;
  w.HREN_WAG ^= 0x01;
  // The count has to follow the wagons' bits, because the shoe supervision reads the count alone.
  unit.DRAGS_COUNT_PE = static_cast<char>(unit.DRAGS_COUNT_PE + ((w.HREN_WAG & 0x01) != 0 ? 1 : -1));
  WriteMemberRecord(wagon, w);
  unit.CheckJointDistance();
  ArmRunaway(unit);
  return 0;
}

void RemoveBrakeShoes(CPe& unit) {
  if (unit.DRAGS_COUNT_PE == 0) return;
  for (const CPe::Member& m : unit.Members()) {
    recstore::WagRec w{};
    if (m.type != recstore::WAG_REC || !ReadMemberRecord(m.address, w) || (w.HREN_WAG & 0x01) == 0) continue;
    // Only the shoe bit is cleared, and only wagons that carry it are written back.
    w.HREN_WAG &= ~0x01;
    WriteMemberRecord(m.address, w);
  }
  unit.DRAGS_COUNT_PE = 0;
  unit.CheckJointDistance();
}

int32_t ShoePath(const CPe& unit) {
  if (unit.TRAVERSED_PATH == kPathNotCounted) return kPathNotCounted;
  if (unit.TRAVERSED_PATH < 0) return -unit.TRAVERSED_PATH - unit.HeadJointDistance();
  // The path counts up to the head: 120 m traversed, a section of 300 m and 100 m left to its
  // joint give 320. A negative value is a start offset instead: -50 with 10 m left gives 40.
  return unit.TRAVERSED_PATH + SectionLength(unit.G_PE) - unit.HeadJointDistance();
}

bool ShoePathLimit(const CPe& unit, int32_t& type, int32_t& metres) {
  if (!unit.IsMoving() || unit.DRAGS_COUNT_PE <= 0) return false;
  const int32_t p = std::max(ShoePath(unit), 0), limit = ShoeDerailPath();
  // True means that the limit is reached already. Otherwise the metres still allowed are lowered
  // to the rest: with a limit of 300 and 120 m run, 180 remain.
  if (p >= limit) {
    type = 19;
    metres = 0;
    return true;
  }
  if (metres >= limit - p) {
    metres = limit - p;
    type = 20;
  }
  return false;
}

bool ShoeSpeedLimit(const CPe& unit, int32_t& type, int32_t& metres) {
  if (!unit.IsMoving() || unit.DRAGS_COUNT_PE <= 0) return false;
  const int32_t v = unit.SpeedNow(), limit = ShoeDerailSpeed();
  if (v >= limit) {
    type = 19;
    metres = 0;
    return true;
  }
  if (unit.SPEEDING_UP_ACC == 0) return false;
  // From 20 km/h with a limit of 30 at 100 mm/s², the time is 28 s and the distance 195 m. A
  // braking unit gives a negative time and so no limit.
  const double t = std::ceil((limit - v) / (unit.SPEEDING_UP_ACC * 0.0036));
  if (t < 0) return false;
  const int32_t d = static_cast<int32_t>(std::ceil(t * (unit.SPEEDING_UP_ACC * t * 0.0005 + unit.V_BEG * kToMs)));
  if (d < metres) {
    metres = d;
    type = 20;
  }
  return false;
}

bool ShoePositions(const CPe& unit, std::vector<ShoePosition>& out) {
  out.clear();
  const int direction = unit.Direction();
  // Without a direction the list stays empty, and the answer is the same as for a unit without
  // shoes.
  if (direction == 0) return false;
  int32_t sum = 0;
  for (const CPe::Member& m : unit.Members()) {
    if (m.type == recstore::LOK_REC) {
      recstore::LokRec l{};
      if (ReadMemberRecord(m.address, l)) sum += static_cast<uint8_t>(l.LEN_LOK);
      continue;
    }
    recstore::WagRec w{};
    if (m.type != recstore::WAG_REC || !ReadMemberRecord(m.address, w)) continue;
    const int32_t length = static_cast<uint8_t>(w.LEN_WAG);
    if ((w.HREN_WAG & 0x01) != 0) {
      sum += length >> 1;
      out.push_back({m.address, direction == 2 ? unit.LEN_PE - sum : sum});
      sum += length;
    } else {
      sum += length;
    }
  }
  return !out.empty();
}

void SuperviseBrakeShoes(CPe& unit) {
  Remove(unit, 20);
  if (!unit.IsMoving() || unit.DRAGS_COUNT_PE <= 0) return;
  int32_t metres = INT_MAX, type = 0;
  // Both methods narrow the same distance, so the nearer limit sets the event. If either limit is
  // already reached, the unit derails at once.
  if (ShoeSpeedLimit(unit, type, metres) || ShoePathLimit(unit, type, metres)) {
    Derail(unit);
    return;
  }
  if (metres == INT_MAX || metres < 0) return;
  const double t = TravelTime(metres, unit.V_BEG, unit.SPEEDING_UP_ACC);
  if (t >= 0) ScheduleAt(unit, type, unit.viewTime + t);
}

int32_t UncouplingSecuringCode(const CPe& unit, DbAddr wagon) {
  if (unit.address == 0) return 0;
  const std::vector<CPe::Member> members = unit.Members();
  const bool hasLocomotive = std::any_of(members.begin(), members.end(),
                                         [](const CPe::Member& m) { return m.type == recstore::LOK_REC; });
  const bool hasWagons = std::any_of(members.begin(), members.end(),
                                     [](const CPe::Member& m) { return m.type == recstore::WAG_REC; });
  const bool secured = (unit.FLAG_FIXING & 0x01) != 0;
  // Code 2 refuses uncoupling while a consist of locomotive and wagons is not secured.
  if (!secured && hasLocomotive && hasWagons) return 2;
  bool before = false, after = false, passed = false;
  for (const CPe::Member& m : members) {
    // The given wagon opens the second part, so it is counted there itself. Code 4 stands for a
    // secured unit with locomotives in both parts.
    if (m.address == wagon) passed = true;
    if (m.type == recstore::LOK_REC) (passed ? after : before) = true;
  }
  if (before && after) return secured ? 4 : 0;
  return 0;
}

void MarkLoneLocomotiveFixed(CPe& unit) {
  if ((unit.FEATURES & kPeHasLocomotive) != 0 && unit.MemberCount(true) == 0) unit.FLAG_FIXING = 2;
}

// ---- Restart pause ----

int32_t EarliestRestart(const CPe& unit, int32_t second) {
  if ((unit.OSOTM_PE & 0x08) == 0) return second;
  const bool quick = unit.TIP_PE == 1 || unit.TIP_PE == 7 || unit.TIP_PE == 8 || unit.TIP_PE == 9;
  // The pause runs from the stop, not from the request: after a stop at second 1000, kinds 1, 7, 8
  // and 9 may start from 1005, the others from 1120.
  return std::max(second, unit.TIMEORIGSTOP + (quick ? 5 : 120));
}

bool InRestartPause(const CPe& unit) { return SimSecond() < EarliestRestart(unit, SimSecond()); }

void ScheduleStart(CPe& unit, int32_t second) {
  // A start asked for a past second is dropped; one that falls within the pause is moved to its
  // end.
  if (second < SimSecond()) return;
  const int32_t at = EarliestRestart(unit, second);
  Queue().SmenaMS(Id(unit), 9, at, -1, -1, -1.0);
}

bool RestartPauseOver(const CPe& unit) { return SimSecond() >= EarliestRestart(unit, SimSecond()); }

// ---- The model interface's routine ----

// Places or takes away a brake shoe under member `car` of unit `number`
// (0: the marked member); 0 done, else the refusal code.
int32_t rpccheckPeCar(int32_t number, int32_t car) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  int32_t distance = 0;
  const DbAddr member = unit.MemberPosition(car, distance);
  if (member == 0) return 0;
  int type = 0;
  {
    StoreTolerance hold;
    if (recstore::SetCurrentRecord(member) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk)
      return 0;
  }
  // A locomotive takes no shoe: the unit's own refusal code is given if there is one, otherwise 8.
  if (type == recstore::LOK_REC) return ShoeBlockCode(unit) != 0 ? ShoeBlockCode(unit) : 8;
  return ToggleBrakeShoe(unit, member);
}
