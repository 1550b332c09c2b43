#include "Net/Logon.h"

#include "wl/notavailable.h"

void RunLogonDialog(wl::TWindow*) { ShowNotAvailableYet("TLogonDialog"); }
bool UserHasRight(int) { return true; }
void BuildUserTable() {}
