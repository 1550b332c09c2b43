#include "Lgk/FaultDialogs.h"

#include "wl/notavailable.h"

void RunFullFaultList(wl::TWindow*) { ShowNotAvailableYet("FullFaultList"); }
void RunProtocolFaultDialog(wl::TWindow*) { ShowNotAvailableYet("TProtocolFaultDialog"); }
void RunSetupLGKDlg(wl::TWindow*) { ShowNotAvailableYet("CSetupLGKDlg"); }
void ShowFaultJournal(wl::TWindow*, uint32_t, int32_t) { ShowNotAvailableYet("JournalDU46_Dialog"); }
