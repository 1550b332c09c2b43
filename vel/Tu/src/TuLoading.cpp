#include "Tu/TuLoading.h"

void InitTelecontrol() {}

void StartTelesignalPolling() {}
void AdaptTeleControlTables(uint16_t) {}
