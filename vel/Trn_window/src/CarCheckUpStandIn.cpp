// Stand-in until the freight work's check-up boxes are built: the operator
// learns that the box is not available yet; no check-up is started or
// cancelled.
#include "Trn_window/CarCheckUpBoxes.h"

#include "wl/notavailable.h"

void DialogCarCheckUpStart(int32_t, const std::string&, const std::string&, int32_t) {
  ShowNotAvailableYet("DialogCarCheckUpStart");
}
void DialogCarCheckUpCancel(int32_t, const std::string&, const std::string&, int32_t) {
  ShowNotAvailableYet("DialogCarCheckUpCancel");
}
