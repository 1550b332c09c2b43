#pragma once
// What the shell calls of the telecontrol: its periodic work (the tool-bar
// indicator's image) and its pending-command work (the telesignal poll) in
// every main tick, and the ammeter window of the exchange-mode selection,
// which comes with the telecontrol windows.
#include <cstdint>

class CommandRoad;

void TuPeriodicWork();
// The road's pending telecontrol work: the telesignal poll of the stations
// (received code words come through the channel layer's own steps).
void TuPendingCommandWork(CommandRoad& road);

// The ammeter window (the instrument of the switch current), owned by the
// window `owner`; returns its handle, 0 when none was made.
uint32_t CreateAmpermetrWindow(uint32_t owner, uintptr_t instance, uint32_t style);
