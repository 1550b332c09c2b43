#include "Tu/TuWork.h"

void TuPeriodicWork() {}
void TuPendingCommandWork() {}
uint32_t CreateAmpermetrWindow(uint32_t, uintptr_t, uint32_t) { return 0; }
