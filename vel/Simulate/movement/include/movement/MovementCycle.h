#pragma once
// The movement cycle: the speed a unit may have and why, the acceleration
// it takes (traction, service braking, stopping, the smooth braking of a
// unit whose brakes failed), and the plan of its next motion phases from
// the restriction profile of the track ahead, with the movement events
// that end them (type 6 with a new target speed, type 7 at a stop). It
// also watches the unit ahead (sighting, approach, meeting), the brake
// shoes under the wagons and the pause before a stopped train may start.
//
// Every handler that changes a unit's motion ends in the re-plan
// (OnChangeSpeed, the handler of types 6 and 20): it rebuilds the profile
// and plans again; the plan schedules the next type 6 or 7 event and the
// head and tail events; when one of them falls due the cycle repeats.
//
// Speeds are whole km/h, accelerations whole mm/s² (negative braking),
// distances whole metres, times game seconds.
#include <cstdint>
#include <vector>

#include "movement/CPe.h"
#include "movement/NearestUnits.h"
#include "movement/SpeedProfile.h"
#include "recstore/schema.h"

#pragma pack(push, 1)
// One planning (64 bytes): the item planned over, the current speed, the
// phase durations (change of speed, constant speed, final change) and the
// accelerations of the two changes. A phase counts from 0.1 s.
struct MotionPlan {
  RestrictionItem item;
  int32_t speed = 0;
  double t1 = 0, t2 = 0, t3 = 0;
  int32_t a1 = 0, a3 = 0;
};
#pragma pack(pop)
static_assert(sizeof(MotionPlan) == 64);

inline constexpr double kPhaseCounts = 0.1;
// Braking with the stopping deceleration (not scaled by the game speed).
inline constexpr int32_t kStoppingDeceleration = -638;

// ---- Limits ----
void ResetLimitToOwnSpeed(CPe& unit);
// The highest speed of the unit over the switches under it.
int32_t UnitSwitchSpeedLimit(const CPe& unit, bool withMarks);
// The smallest speed of the warnings under the unit; kNoLimit for none.
int32_t WarningsSpeedLimit(const CPe& unit);

// ---- Accelerations ----
int32_t StopDeceleration(const CPe& unit);
int32_t ServiceDeceleration(const CPe& unit);
int32_t SmoothBrakingDeceleration();
void SetAcceleration(CPe& unit, int32_t acceleration);
// Metres until standstill at the service deceleration; -1 standing or
// without brakes.
int32_t BrakingDistance(const CPe& unit);
bool BrakesNormally(const CPe& unit);
// The traction value of a locomotive series.
double LocomotiveSeriesTraction(const char* series);

// ---- Planning ----
// The phases over the plan's item; answers the target speed of the first
// phase. A change the unit has no acceleration for is not planned (logged).
int32_t PlanPhases(const CPe& unit, MotionPlan& plan);
void BrakeToStop(CPe& unit);
void Plan(CPe& unit);
void PlanFromProfile(CPe& unit, RestrictionProfile& profile);
void AfterPlan(CPe& unit);
void CreepMotion(CPe& unit, bool start);
void ReplanUnitBehind(CPe& unit);
void ReplanOnHaulSection(CPe& unit);
// The speed (km/h) at the start of `length` metres from which braking at
// `deceleration` (mm/s², negative) reaches `limit` at their end; -1 when
// there is no braking or no such speed.
int32_t BrakingCurveSpeed(int32_t deceleration, int32_t limit, int32_t length);
void ApplyBrakingCurves(const CPe& unit, RestrictionProfile& profile);
void LimitToFirstRestriction(CPe& unit);

// ---- Units ahead ----
// The moment the gap to the unit ahead closes to `gap` metres (mode 2:
// both brake as hard as they can; 4: at their braking deceleration;
// otherwise at their present accelerations); false when it never does.
bool ClosingTime(const CPe& unit, const NearestUnit& ahead, int mode, int32_t gap, double& time);
void ScheduleSighting(CPe& unit, const NearestUnit& ahead);
bool ApproachUnitAhead(CPe& unit, const NearestUnit& ahead);
void ReactToUnitAhead(CPe& unit, const NearestUnit& ahead, int flags);
void ScheduleMeeting(CPe& unit, double moment, recstore::DbAddr other);
void AdvanceToStandingUnitAhead(CPe& unit);
int32_t StopTypeByKind(const CPe& unit);

// ---- Brake shoes and securing ----
int32_t ShoeBlockCode(const CPe& unit);
int32_t ToggleBrakeShoe(CPe& unit, recstore::DbAddr wagon);
int32_t ShoePath(const CPe& unit);
bool ShoePathLimit(const CPe& unit, int32_t& type, int32_t& metres);
bool ShoeSpeedLimit(const CPe& unit, int32_t& type, int32_t& metres);
struct ShoePosition {
  recstore::DbAddr wagon;
  int32_t position;  // metres from the head
};
bool ShoePositions(const CPe& unit, std::vector<ShoePosition>& out);
void SuperviseBrakeShoes(CPe& unit);
int32_t UncouplingSecuringCode(const CPe& unit, recstore::DbAddr wagon);
void MarkLoneLocomotiveFixed(CPe& unit);

// ---- Restart pause ----
int32_t EarliestRestart(const CPe& unit, int32_t second);
bool InRestartPause(const CPe& unit);
void ScheduleStart(CPe& unit, int32_t second);
// Whether the current second is already at or past the earliest restart.
bool RestartPauseOver(const CPe& unit);

// The model interface's routine (procedure 5): places or takes away a
// brake shoe under member `car` of unit `number` (0: its marked member);
// 0 done or no such unit or member, else the refusal code.
int32_t rpccheckPeCar(int32_t number, int32_t car);

// The runaway check of a unit whose brake shoes changed is armed again.
void ArmRunaway(CPe& unit);
