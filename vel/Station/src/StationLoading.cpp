#include "Station/StationLoading.h"

// Without the station model the composition stays unread: the program runs
// with no stations, as an empty composition gives.
void ReadStationComposition(const std::string&, bool) {}

void WriteEsrCodesXml() {}

int32_t ReadNumberBoards(bool) { return 0; }

void PrepareStationObjects() {}
