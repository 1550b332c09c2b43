// Stand-in of the telecontrol windows until they are built.
#include "Tu/TuWindows.h"

#include "wl/notavailable.h"

bool HasTuCommandWindow(int32_t, int) { return false; }
void OpenTuCommandWindow(wl::TWindow*, int, const TuStationEntry&) { ShowNotAvailableYet("TU_CommandWindow"); }
