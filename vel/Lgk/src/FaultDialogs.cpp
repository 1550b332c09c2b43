#include "Lgk/FaultDialogs.h"

#include "Lgk/FullFaultList.h"
#include "Lgk/LgkSetupDialogs.h"
#include "wl/notavailable.h"

void RunFullFaultList(wl::TWindow* parent) { RunFullFaultListDialog(parent); }
void RunSetupLGKDlg(wl::TWindow* parent) { RunSetupLgkDialog(parent); }
void ShowFaultJournal(wl::TWindow*, uint32_t, int32_t) { ShowNotAvailableYet("JournalDU46_Dialog"); }
void RunFaultInjection(wl::TWindow*) { ShowNotAvailableYet("FaultInjection"); }
void RunRepairService(wl::TWindow*) { ShowNotAvailableYet("RepairService"); }
void RunFailureList(wl::TWindow*) { ShowNotAvailableYet("FailureList"); }
