#pragma once
// What the loading pass calls of the telecontrol. It comes with its own
// subsystem; until then no telecontrol runs and no telesignal is polled.

// Starts the telecontrol of the workstation.
void InitTelecontrol();

// Starts polling the telesignals of the current telecontrol station
// (`SelectTuStation` chooses it first).
void StartTelesignalPolling();

#include <cstdint>
// Adapts the telecontrol tables of the composition to its format number,
// once per run.
void AdaptTeleControlTables(uint16_t format);
