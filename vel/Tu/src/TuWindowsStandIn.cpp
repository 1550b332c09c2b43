// Stand-in of the telecontrol windows until they are built.
#include "Tu/TuWindows.h"

#include "wl/notavailable.h"

int RunTuConfirmWindow(int which, wl::TWindow*, wl::TPoint, const char*, const char*, const TuCommand&) {
  static const char* const kNames[] = {"TU_Confirm_Window", "TU_Confirm_Window", "TU_Neva_Window", "TU_Don_Window",
                                       "TU_Trakt_Window"};
  ShowNotAvailableYet(kNames[which >= 0 && which <= 4 ? which : 0]);
  return 0;
}
int RunTuResponsibleWindow(const TuCommand&, const char*, int32_t) {
  ShowNotAvailableYet("TU_OtwCommTU");
  return 0;
}
int RunMouseSwitchConfirm(wl::TWindow*, wl::TPoint, const char*, int) {
  ShowNotAvailableYet("CMouseTuSwitchPodtv");
  return 0;
}
bool HasTuCommandWindow(int32_t, int) { return false; }
void OpenTuCommandWindow(wl::TWindow*, int, const TuStationEntry&) { ShowNotAvailableYet("TU_CommandWindow"); }
void RunTuStationListDialog(wl::TWindow*, const std::string&) { ShowNotAvailableYet("TU_StationListDialog"); }
