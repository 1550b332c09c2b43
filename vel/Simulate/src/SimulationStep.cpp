/*
 * Answers each step with 1, and each command with a message and null.
 */
#include "Simulate/SimulationStep.h"

#include "qzlib/trace.h"

uint32_t SimulationStep(uint8_t*) { return 1; }

const char* SimExecuteCommand(uint8_t*, uint32_t, const char*, int, int, int, int) {
  Mprintf("Моделирование ещё не доступно: команда не выполнена");
  return nullptr;
}
