#pragma once
// What the loading pass calls of the fault service.

// On a simulating workstation: makes the game's fault manager facade and
// reads the fault templates into it.
void StartFaultService();
