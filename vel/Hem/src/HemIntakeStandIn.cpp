// Stand-in until the executed train graph is built: no path takes the
// report.
#include "Hem/HemIntake.h"

uint16_t HemEventIntake(uint32_t, int32_t, uint32_t, int32_t, uint32_t) { return 0; }
