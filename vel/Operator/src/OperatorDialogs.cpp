/*
 * Answers both dialog requests with a not-available notice; clearing the table does nothing.
 */
#include "Operator/OperatorDialogs.h"

#include "wl/notavailable.h"

void RunTrnOnOffTimeDlg(wl::TWindow*) { ShowNotAvailableYet("TTrnOnOffTimeDlg"); }
void ClearSimTextTable() {}
void RunOperatorList(wl::TWindow*, const char* listClass) { ShowNotAvailableYet(listClass); }
