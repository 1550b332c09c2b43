#pragma once
// The execution of due movement events: each event is handed, on a fresh
// view of its unit (CPe, its view time the start moment of the unit's
// motion segment), to the handler of its type. The start, the head and tail
// events and the signal operations are src/MovementHandlers.cpp; the
// handlers of the planner, stops, hump, layout synchronisation and accidents
// not built yet are stand-ins (the check-up's end is src/CheckUp.cpp)
// (src/MovementStandIns.cpp, one function each), so that putting a real
// handler in place changes one function.
#include <cstdint>

#include "Simulate/TimedCommandQueue.h"
#include "movement/CPe.h"
#include "recstore/schema.h"

// FEATURES bit of a unit frozen for the physical layout: only the event
// types 28 and 29 act on it.
inline constexpr int32_t kUnitFrozenForLayout = kPeFrozenForLayout;

// Pops and executes every movement event whose second is not later than
// SimSecond (which each pop sets to the event's second). An event whose
// unit record cannot be read is logged and dropped.
void ProcessDueMovementEvents();
// Sets the segment start (the exact moment when above 0, else SimSecond)
// and runs the handler of the type; callers ignore the answer.
uint8_t ExecuteMovementEvent(CPe& unit, double exact, int32_t type, int32_t value1, int32_t value2);
// The type's name for diagnostics; "неизвестно" for any other value.
const char* MovementEventTypeName(int32_t type);

// ---- Handlers of the movement code, by event type ----
void OnPassSwitchByHead(CPe& unit, int32_t sw);           // 1
void OnPassSwitchByBrakeShoe(CPe& unit, int32_t sw);      // 2
void OnHeadEvent(CPe& unit);                              // 3
void OnTailEvent(CPe& unit);                              // 4
void OnReachVLimit(CPe& unit);                            // 5
void OnChangeSpeed(CPe& unit);                            // 6, 20
bool OnStop(CPe& unit);                                   // 7
void OnStopCloseToUnit(CPe& unit);                        // 8
void DvigPE_BeginMove1(CPe& unit, int32_t startCondition);  // 9
void OnBackRequest(CPe& unit);                            // 10
void OnEndStop(CPe& unit, int32_t startCondition);        // 11
void OnVisibleTrain(CPe& unit, int32_t other);            // 12
void OnSetOnSortingWay(CPe& unit);                        // 13
void OnTakeAwayFromHumpWay(CPe& unit);                    // 14
void OnLeaveHump(CPe& unit);                              // 15
void OnShunting(CPe& unit);                               // 16
void OnPartForcibly(CPe& unit, int32_t sw, int32_t side);  // 17
void AlignToSecond(CPe& unit, int32_t other);             // 18, before the collision
void CollisionEvent(CPe& unit, int32_t other);            // 18
void Derail(CPe& unit);                                   // 19
void Runaway(CPe& unit);                                  // 21
void FinishCheckUp(CPe& unit);                            // 22
void OnHeadSectionEvent(CPe& unit);                       // 23
void OnTailSectionEvent(CPe& unit);                       // 25
void OnSendModelSpeed(CPe& unit);                         // 28
void OnLayoutWaitTimeout(CPe& unit, bool awaitingOccupation);  // 29

// ---- The operations of this module that the planner, the stops and the
// initial placement use ----
void HeadEnterNextSection(CPe& unit);
void DvigPE_TechJump1(CPe& unit);
void TailLeaveSection(CPe& unit);
void ShowRecoveryTrainMessage(CPe& unit);
// The next signal ahead of the head: wanted type 0 chooses by the unit's
// kind; false when the signals at a joint are ambiguous or the walk ends.
bool NextSignalAhead(CPe& unit, recstore::DbAddr& signal, int32_t& distance, int wantedType, int32_t maxSteps);
// The signal state at the head's joint: 0 forbidding, 2..6 the aspects, 7
// none; the object found.
int SignalStateAtHeadJoint(const CPe& unit, recstore::DbAddr& object);
bool StopIfSignalAheadForbids(CPe& unit);
void StopAtSignalUnderTail(CPe& unit);
// TRAVERSED_PATH := minus the head's current distance to its joint.
void ResetTraversedPath(CPe& unit);
// Release of the section the tail left: freed in the interlocking unless
// another unit still stands on it; the train-number display is told.
void ReleaseSectionByTail(const CPe& unit, recstore::DbAddr section);

// ---- The layout synchronisation's reports (timed commands 31 and 32) ----
void OnLayoutOccupied(const TimedCommandPlace& place);
void OnLayoutReleased(const TimedCommandPlace& place);
