#pragma once
// What the head and tail steps and the start of a unit use of the movement
// code's other modules: the planner's speed rules, the stop, the waiting
// lists at the polygon's entries (movement/Waiting.h), the yards
// at the track ends, the restriction profile, the timetable, the driver
// messages, the layout binding and the fault registry. Those that are not
// built yet are stand-ins (src/MovementStandIns.cpp, one function each).
#include <cstdint>

#include "movement/CPe.h"
#include "movement/Waiting.h"
#include "recstore/schema.h"

// ---- Planner ----
// The acceleration a new motion segment runs with (a braking value may
// replace the one asked for).
int32_t AccelerationRule(CPe& unit, int32_t acceleration);
// The speed a starting unit aims at and the traction it starts with.
int32_t ChosenSpeed(const CPe& unit);
int32_t TractionAcceleration(const CPe& unit);
// The braking deceleration of the unit (negative, mm/s²).
int32_t BrakingDeceleration(const CPe& unit);
// The speed limit of the warnings in force at the unit's head, and at the
// section the tail has just left.
void ApplyWarningLimit(CPe& unit);
void ApplyWarningLimitAfterTail(CPe& unit, recstore::DbAddr left);
// The brake shoes under the unit's wagons taken off.
void RemoveBrakeShoes(CPe& unit);

// ---- Stop ----
// CPe::StopUnit: the stop, its pending events removed (movement/Stopping.h).
void StopUnit(CPe& unit);
// The halt (OnStop) when the fault subsystem allows operation 7.
bool StopIfAllowed(CPe& unit);
// A unit at a dead end: it stops, crashing when too fast.
void DeadEndRule(CPe& unit);
// The sidings' list of a unit (list kind 1) has entries: then a shunting
// unit coupled to it survives.
bool SidingListsUnit(const CPe& unit);

// ---- Yards at the track ends ----
// At the end of the track under the tail: 0 the unit leaves the polygon,
// 1 a yard took it in, 2 no yard or the yard refused.
int YardAtTailEnd(recstore::DbAddr section, CPe& unit);
// A yard at the head's section takes the unit in (true), else it stops.
bool YardAtHeadEnd(CPe& unit);

// ---- Others ----
void EraseRestrictionProfile(recstore::DbAddr unit);
void SendDriverMessage(const CPe& unit, int kind, int code);
bool UnitBoundToLayout(const CPe& unit);
// The unit waits for the layout to report its head section occupied (or
// its tail section released).
void FreezeForLayout(CPe& unit, bool awaitingOccupation);
void RescheduleLayoutSectionEvents(CPe& unit);
void SendModelSpeedToLayout(const CPe& unit);
// A unit the fault-state registry holds, or a station object (for a track
// section also a switch of its set) with a fault under way (src/FaultUnits.cpp).
bool IsUnitOrObjectFaulty(recstore::DbAddr object);
bool FaultCriteriaMatch(const CPe& unit, int kind);

// ---- What the initial placement of a lesson's units uses ----
// The haul's block takes a unit standing on the haul at that section: 1
// registered, 0 refused.
int HaulBlockRegister(recstore::DbAddr section, recstore::DbAddr unit);
// The nearest item of the unit's rebuilt restriction profile applied to
// its speeds (ApplyNearestRestriction); true without an item.
bool LimitToNextRestriction(CPe& unit, bool entering);
// The item applied: true when it does not limit the unit below V_BEG;
// false when it permits no speed at the unit. Otherwise V_END is lowered
// to the item's limit and V_BEG to the speed from which braking reaches it
// in time (the braking deceleration then set; a unit left at 0 is halted,
// answering false). A unit `entering` the polygon keeps an item limited
// only for that (kLimitPending) as its pending limit and lowers V_BEG to it.
struct RestrictionItem;
bool ApplyNearestRestriction(CPe& unit, const RestrictionItem& item, bool entering);
// The timetable's arrival and departure second of the day of a train at a
// station; false when it has none.
bool TimetableLookup(int32_t number, int32_t stationCode, int32_t& arrival, int32_t& departure);
