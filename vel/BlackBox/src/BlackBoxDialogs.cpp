#include "BlackBox/BlackBoxDialogs.h"

#include "wl/notavailable.h"

// BlackBoxRecording: src/BlackBoxMain.cpp.
void RunLookBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TLookBBXDialog"); }
void RunLookNetBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TLookNetBBXDialog"); }
void RunLookHEMDialog(wl::TWindow*) { ShowNotAvailableYet("TLookHEMDialog"); }
void RunVelInfo(wl::TWindow*) { ShowNotAvailableYet("CVelInfo"); }
void RunViewFileError(wl::TWindow*) { ShowNotAvailableYet("TViewFileError"); }
