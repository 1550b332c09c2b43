#pragma once
// What the simulation step, its command road and the timed commands hand to
// the interlocking logic: the button commands, route upkeep and the
// completions of timed commands.
#include <cstdint>

#include "Simulate/TimedCommandQueue.h"
#include "recstore/schema.h"

// Runs the held prompt button with that number.
void ExecuteNumberedCommand(int32_t number);
// Interprets a button (or mode word) by its kind.
void ExecuteButtonCommand(const char* name, int press, int extra, int source);
// Route upkeep, once per simulated second: retries the next pending route
// request (false when none was retried), or re-checks the next set route.
bool RetryRouteRequest();
void CheckSetRoute();
// Whether the lists of pending route requests and of set routes exist.
bool RouteRequestsExist();
bool SetRoutesExist();

// The completions that timed commands carry out, each called with the
// current station suffix already set to the object's station:
// a manual route cancellation whose 180 seconds have run out (kind 33,
// the "man_can" element);
int CompleteManualCancel(uint32_t element);
// a switch throw by its motor, towards plus (34, 36) or minus (35, 37);
int CompleteSwitchThrow(const recstore::ObjRec& sw, TimedCommandKind kind);
// a throw by crank, to plus (38) or minus (39): 0 when the switch took
// that position, else its model-memory index (a lock held it, or the fault
// subsystem refused the state);
int CompleteCrankThrow(const recstore::ObjRec& sw, TimedCommandKind kind);
// the delayed release of a cancelled route (40 train route with the
// approach occupied, 41 shunting route, 42 free approach) at a station.
int CompleteRouteCancel(TimedCommandKind kind, uint32_t route, int32_t station);
