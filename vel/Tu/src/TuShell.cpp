#include "Tu/TuShell.h"

#include "wl/notavailable.h"

void SelectTuStation(int32_t) {}
wl::TWindow* OpenTractCheck() { return nullptr; }
void RunCheckTractTS(wl::TWindow*, int32_t) { ShowNotAvailableYet("CCheckTractTS"); }
bool AmpermetrVisible() { return false; }
void ShowAmpermetr(bool) { ShowNotAvailableYet("Ampermetr"); }
void RunStationTuMenu(wl::TWindow*) { ShowNotAvailableYet("CMenuStTU"); }
void RunTuCommandList(wl::TWindow*) { ShowNotAvailableYet("TuCommandList"); }
