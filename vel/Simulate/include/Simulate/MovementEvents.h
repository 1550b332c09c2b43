#pragma once
// The execution of due movement events: each event is handed, on a fresh
// moving view of its unit, to the handler of its type. The handlers belong
// to the movement code (planner, stops, hump, layout synchronisation,
// accidents, check-ups); until it is built they are stand-ins
// (src/MovementStandIns.cpp, one function each), so that putting a real
// handler in place changes one function.
#include <cstdint>

#include "Simulate/TimedCommandQueue.h"
#include "recstore/schema.h"

// The moving view of a unit as the handlers get it: the unit's record
// address, its PE_REC and the start moment of its current motion segment.
struct MovingUnit {
  uint32_t address = 0;
  recstore::PeRec record{};
  double segmentStart = 0;
};

// FEATURES bit of a unit frozen for the physical layout: only the event
// types 28 and 29 act on it.
inline constexpr int32_t kUnitFrozenForLayout = 0x400;

// Pops and executes every movement event whose second is not later than
// SimSecond (which each pop sets to the event's second). An event whose
// unit record cannot be read is logged and dropped.
void ProcessDueMovementEvents();
// Sets the segment start (the exact moment when above 0, else SimSecond)
// and runs the handler of the type; callers ignore the answer.
uint8_t ExecuteMovementEvent(MovingUnit& unit, double exact, int32_t type, int32_t value1, int32_t value2);
// The type's name for diagnostics; "неизвестно" for any other value.
const char* MovementEventTypeName(int32_t type);

// ---- Handlers of the movement code, by event type ----
void OnPassSwitchByHead(MovingUnit& unit, int32_t sw);           // 1
void OnPassSwitchByBrakeShoe(MovingUnit& unit, int32_t sw);      // 2
void OnHeadEvent(MovingUnit& unit);                              // 3
void OnTailEvent(MovingUnit& unit);                              // 4
void OnReachVLimit(MovingUnit& unit);                            // 5
void OnChangeSpeed(MovingUnit& unit);                            // 6, 20
bool OnStop(MovingUnit& unit);                                   // 7
void OnStopCloseToUnit(MovingUnit& unit);                        // 8
void DvigPE_BeginMove1(MovingUnit& unit, int32_t startCondition);  // 9
void OnBackRequest(MovingUnit& unit);                            // 10
void OnEndStop(MovingUnit& unit, int32_t startCondition);        // 11
void OnVisibleTrain(MovingUnit& unit, int32_t other);            // 12
void OnSetOnSortingWay(MovingUnit& unit);                        // 13
void OnTakeAwayFromHumpWay(MovingUnit& unit);                    // 14
void OnLeaveHump(MovingUnit& unit);                              // 15
void OnShunting(MovingUnit& unit);                               // 16
void OnPartForcibly(MovingUnit& unit, int32_t sw, int32_t side);  // 17
void AlignToSecond(MovingUnit& unit, int32_t other);             // 18, before the collision
void CollisionEvent(MovingUnit& unit, int32_t other);            // 18
void Derail(MovingUnit& unit);                                   // 19
void Runaway(MovingUnit& unit);                                  // 21
void FinishCheckUp(MovingUnit& unit);                            // 22
void OnHeadSectionEvent(MovingUnit& unit);                       // 23
void OnTailSectionEvent(MovingUnit& unit);                       // 25
void OnSendModelSpeed(MovingUnit& unit);                         // 28
void OnLayoutWaitTimeout(MovingUnit& unit, bool awaitingOccupation);  // 29

// ---- The layout synchronisation's reports (timed commands 31 and 32) ----
void OnLayoutOccupied(const TimedCommandPlace& place);
void OnLayoutReleased(const TimedCommandPlace& place);
