#include "Trn_window/TrnWindows.h"

#include "wl/notavailable.h"

void RunNetConnectionsDlg(wl::TWindow*) { ShowNotAvailableYet("CNetConnectionsDlg"); }
void RunVagenTable(wl::TWindow*) { ShowNotAvailableYet("VagenTable"); }
bool TrainSpottingDlgOpen() { return false; }
void OpenTrainSpottingDlg(wl::TWindow*, int) { ShowNotAvailableYet("CTrainSpottingDlg"); }
