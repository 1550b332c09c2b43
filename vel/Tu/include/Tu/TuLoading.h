#pragma once
// What the loading pass calls of the telecontrol.

struct TuSystem;

// Starts the telecontrol of the workstation: its settings, the station
// tables of the composition and the operator's options.
void InitTelecontrol();
// The settings of section "управление" and the rest that the start reads
// once telecontrol is on ("ДЦ" first; the keys that need a kind only with
// one).
void ReadTelecontrolSettings(TuSystem& system);

// Arms the telesignal poll when the settings ask for it; the main tick runs
// it (TuPendingCommandWork).
void StartTelesignalPolling();

#include <cstdint>
// Adapts the telecontrol tables of the composition to its format number,
// once per run.
void AdaptTeleControlTables(uint16_t format);
