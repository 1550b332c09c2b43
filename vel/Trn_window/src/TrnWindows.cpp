#include "Trn_window/TrnWindows.h"

#include "Trn_window/VagenTable.h"
#include "wl/notavailable.h"

void RunVagenTable(wl::TWindow* parent) {
  VagenTable table(parent, VagenTableStations());
  table.Execute();
}
bool TrainSpottingDlgOpen() { return false; }
void OpenTrainSpottingDlg(wl::TWindow*, int) { ShowNotAvailableYet("CTrainSpottingDlg"); }
