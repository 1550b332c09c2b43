#pragma once
// The simulation step and the simulation's command sink, as the exchange
// modes install them (defined by the simulation engine, vel/Simulate/engine).
#include <cstdint>

// The exchange step of a workstation that runs the model: the channels'
// indications, then every game second since the previous call. Always 1.
// Without a memory pointer it works on the model's live memory.
uint32_t SimulationStep(uint8_t* modelMemory);

// The command sink of the local simulation: (model memory, its size, the
// command text, press flag, gate flag, extra value, source) -> none. The
// gate flag chooses the setting that admits the command: non-zero
// "УправлениеПрямое", zero "УправлениеДНЦ" (section "настройка").
const char* SimExecuteCommand(uint8_t* modelMemory, uint32_t size, const char* text, int press, int gate,
                              int extra, int source);

// The parts of the step: received indications applied to a copy of the
// `n` bytes at `live` with the changed bytes (never byte 0) written back;
// and the seconds from LastSimulatedSecond through `now`, at most the last
// two when the clock is more than 300 seconds ahead, none when it was set
// back.
void ApplyChannelIndications(uint8_t* live, uint32_t n);
void SimulateSecondsUpTo(int32_t now);

// Writes how many game seconds the steps have worked, from which game time
// to which, to the debug trace ("system.dbg"), as the line
// "Смоделировано секунд: N, с dd.mm.yyyy hh:mm:ss по dd.mm.yyyy hh:mm:ss"
// ("Смоделировано секунд: 0" before the first step); an unattended run
// ends with it.
void TraceSimulatedSeconds();
