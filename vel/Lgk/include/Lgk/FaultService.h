#pragma once
// What the loading pass calls of the fault service.

struct IUnknown;

// On a simulating workstation: makes the game's fault manager facade and
// reads the fault templates into it. `reports` is the results database's
// component of a classroom game (none otherwise).
void StartFaultService(IUnknown* reports = nullptr);
