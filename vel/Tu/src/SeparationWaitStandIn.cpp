// Stand-in of the wait window of two-phase commands: goes on at once.
#include "Tu/TuSeparationWait.h"

int RunSeparationWait(int16_t, uint8_t, const char*) { return 1; }
