// Stand-in of the train spotting dialog: it takes no object.
#include "Trn_window/ShippingYards.h"

void TrainSpottingTakeObject(uint32_t) {}
