#include "BlackBox/BlackBoxDialogs.h"

#include "wl/notavailable.h"

// BlackBoxRecording: src/BlackBoxMain.cpp.
void RunCopyBBXDialog(wl::TWindow*) { ShowNotAvailableYet("TCopyBBXDialog"); }
void RunViewFileError(wl::TWindow*) { ShowNotAvailableYet("TViewFileError"); }
