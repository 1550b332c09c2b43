// Stand-in of the telecontrol windows until they are built.
#include "Tu/TuWindows.h"

#include "wl/notavailable.h"

int RunMouseSwitchConfirm(wl::TWindow*, wl::TPoint, const char*, int) {
  ShowNotAvailableYet("CMouseTuSwitchPodtv");
  return 0;
}
bool HasTuCommandWindow(int32_t, int) { return false; }
void OpenTuCommandWindow(wl::TWindow*, int, const TuStationEntry&) { ShowNotAvailableYet("TU_CommandWindow"); }
