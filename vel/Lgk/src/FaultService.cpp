#include "Lgk/FaultService.h"

void StartFaultService() {}
