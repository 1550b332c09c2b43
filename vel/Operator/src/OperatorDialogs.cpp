#include "Operator/OperatorDialogs.h"

#include "wl/notavailable.h"

void RunTrnOnOffTimeDlg(wl::TWindow*) { ShowNotAvailableYet("TTrnOnOffTimeDlg"); }
void RunCallRepairTrain(wl::TWindow*, uint32_t, int32_t) { ShowNotAvailableYet("TCallRepairTrain"); }
bool DcSetunButtonIsOn(int) { return false; }
void ClearSimTextTable() {}
void RunOperatorList(wl::TWindow*, const char* listClass) { ShowNotAvailableYet(listClass); }
