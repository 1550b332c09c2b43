#pragma once
// The simulation step and the simulation's command sink, as the exchange
// modes install them. The simulation itself comes with the train movement
// engine; until then the step has nothing to do and commands are not
// carried out.
#include <cstdint>

// The exchange step of a workstation that runs the model; 1 when nothing
// more is pending.
uint32_t SimulationStep(uint8_t* modelMemory);

// The command sink of the local simulation: (model memory, its size, the
// command text, press flag, gate flag, extra value, source) -> result text
// or none.
const char* SimExecuteCommand(uint8_t* modelMemory, uint32_t size, const char* text, int press, int gate,
                              int extra, int source);
