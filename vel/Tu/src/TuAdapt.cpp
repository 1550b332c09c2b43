// What the composition reader calls per station, apart from the start of
// telecontrol so that a reader of compositions does not pull it in.
#include "Tu/TuLoading.h"

// The tables are converted with the composition's format when telecontrol
// starts (InitTelecontrol), so nothing is left to do per station here.
void AdaptTeleControlTables(uint16_t) {}
