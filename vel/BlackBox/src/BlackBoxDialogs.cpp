#include "BlackBox/BlackBoxDialogs.h"

#include "wl/notavailable.h"

// BlackBoxRecording: src/BlackBoxMain.cpp.
void RunCopyBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TCopyBBXDialog"); }
void RunLookBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TLookBBXDialog"); }
void RunLookNetBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TLookNetBBXDialog"); }
void RunLookHEMDialog(wl::TWindow*) { ShowNotAvailableYet("TLookHEMDialog"); }
void RunViewFileError(wl::TWindow*) { ShowNotAvailableYet("TViewFileError"); }
void RunBlackBoxReplay(wl::TWindow*) { ShowNotAvailableYet("BlackBoxReplay"); }
