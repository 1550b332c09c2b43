#pragma once
// What the shell calls of the telecontrol: its periodic work and its
// pending-command work in every main tick, and the ammeter window of the
// exchange-mode selection. The telecontrol comes with its own subsystem;
// until then there is no work and no ammeter window.
#include <cstdint>

void TuPeriodicWork();
void TuPendingCommandWork();

// The ammeter window (the instrument of the switch current), owned by the
// window `owner`; returns its handle, 0 when none was made.
uint32_t CreateAmpermetrWindow(uint32_t owner, uintptr_t instance, uint32_t style);
