#pragma once
// What the loading pass calls of the fault service. It comes with its own
// subsystem; until then no fault is injected and no repair crew works.

// On a simulating workstation: creates the fault manager and starts the
// fault service's facade.
void StartFaultService();
