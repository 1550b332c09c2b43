#pragma once
// What the simulation step and its command sink hand to the interlocking
// logic. The button commands are the interlocking's (vel/Simulate/
// interlocking); route upkeep and the channel pass are stand-ins
// (src/InterlockingStandIns.cpp) until they are built.
#include <cstdint>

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

// The channel layer's pass over received indications, on a copy of the
// model memory; 1 when nothing more is pending.
uint32_t UartPostStep(uint8_t* modelMemoryCopy);
