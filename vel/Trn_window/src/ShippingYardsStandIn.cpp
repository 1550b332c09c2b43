// Stand-in of the siding windows: nothing opens.
#include "Trn_window/ShippingYards.h"

#include "wl/notavailable.h"

void OpenShippingWindow(const std::string&, int, int) { ShowNotAvailableYet("OpenShippingWindow"); }
void TrainSpottingTakeObject(uint32_t) {}
