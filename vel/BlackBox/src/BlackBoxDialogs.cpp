#include "BlackBox/BlackBoxDialogs.h"

#include "wl/notavailable.h"

// BlackBoxRecording: src/BlackBoxMain.cpp.
void RunViewFileError(wl::TWindow*) { ShowNotAvailableYet("TViewFileError"); }
