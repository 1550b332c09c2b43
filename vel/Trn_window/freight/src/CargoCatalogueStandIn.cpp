// Stand-in of the cargo catalogue until the freight work is built: it knows
// no class.
#include "TrnFreight/CargoCatalogue.h"

bool CargoClassNames(int, std::string (&)[3]) { return false; }
