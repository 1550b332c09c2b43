#include "Net/NetLoading.h"

bool ReadMainIniFlag() { return false; }

void PreparePeerChannels() {}

void NwStartupDialogs() {}
