// Stand-ins until the layout elements of switches are built: a trailed
// switch's state goes nowhere.
#include "Layout/LayoutBinding.h"

void LayoutBinding::SetState(int32_t) const {}
void LayoutBinding::Release() const {}
