#include "Tu/TuLoading.h"

void InitTelecontrol() {}

void StartTelesignalPolling() {}
