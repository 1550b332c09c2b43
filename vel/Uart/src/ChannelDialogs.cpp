#include "Uart/ChannelDialogs.h"

#include "wl/notavailable.h"

void RunChanDlg(wl::TWindow*) { ShowNotAvailableYet("TChanDlg"); }
