// Stand-in until the telecontrol model is built.
#include "Tu/TuLamps.h"

bool TelecontrolLampListed(uint32_t) { return false; }
void TelecontrolLampHook(uint32_t, uint8_t) {}
int NextStationActivityChange(bool) { return 0; }
