// Stand-in of the cargo yards: no yard is known, nothing opens.
#include "Trn_window/ShippingYards.h"

#include "wl/notavailable.h"

const ShipYard* FindShipYardByName(const std::string&, bool) { return nullptr; }
void OpenShippingWindow(const std::string&, int, int) { ShowNotAvailableYet("OpenShippingWindow"); }
void TrainSpottingTakeObject(uint32_t) {}
