// Stand-in of the reference information: the dialog is not available yet.
#include "BlackBox/ReferenceInfo.h"

#include "wl/notavailable.h"

void ShowSprEcObject(wl::TWindow*, uint32_t, int) { ShowNotAvailableYet("SprEcObject"); }
