// Stand-in until the train identification dialog (TIdentifyDialog) is
// built: nothing is identified.
#include "Hem/IdentifyDialogRun.h"

int RunIdentifyDialog(wl::TWindow*, uint32_t) { return 0; }
