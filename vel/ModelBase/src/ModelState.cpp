/*
 * Gathers the model parts of one game behind typed accessors, each of which passes its part's slot
 * to Get as the key.
 */
#include "Simulate/ModelState.h"

#include "Se/ModelMemory.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/GameClock.h"

ModelState::ModelState() { Install(); }

ModelState::~ModelState() = default;

ModelMemory& ModelState::Memory() { return Get(kModelMemorySlot); }
GameClock& ModelState::Clock() { return Get(kGameClockSlot); }
SimulationSeconds& ModelState::Seconds() { return Get(kSimulationSecondsSlot); }
// MovementEventQueue::Instance() dereferences this same slot, so a change of slot has to be made
// in both places.
MovementEventQueue& ModelState::MovementEvents() { return Get(kMovementEventQueueSlot); }
TimedCommandQueue& ModelState::TimedCommands() { return Get(kTimedCommandQueueSlot); }
TQueueQuery& ModelState::TaskQueue() { return Get(kTQueueQuerySlot); }
