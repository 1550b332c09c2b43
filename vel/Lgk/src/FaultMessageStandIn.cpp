/*
 * Answers a request to show a fault entry with a not-available notice.
 */
#include "Lgk/FaultMessage.h"

#include "wl/notavailable.h"

void ShowFaultEntryMessage(wl::TWindow*, int32_t, int32_t) { ShowNotAvailableYet("FaultMessageDialog"); }
