#include "Operator/OperatorDialogs.h"

#include "wl/notavailable.h"

void RunTrnOnOffTimeDlg(wl::TWindow*) { ShowNotAvailableYet("TTrnOnOffTimeDlg"); }
void RunListPEstation(wl::TWindow*) { ShowNotAvailableYet("TListPEstation"); }
void RunNaturListDlg(wl::TWindow*, uint32_t) { ShowNotAvailableYet("TNaturListDlg"); }
void RunCallRepairTrain(wl::TWindow*, uint32_t, int32_t) { ShowNotAvailableYet("TCallRepairTrain"); }
void RunTrnRadioDlg(wl::TWindow*, int32_t, const std::vector<uint32_t>&) { ShowNotAvailableYet("TTrnRadioDlg"); }
bool DcSetunButtonIsOn(int) { return false; }
void ClearSimTextTable() {}
void RunOperatorList(wl::TWindow*, const char* listClass) { ShowNotAvailableYet(listClass); }
