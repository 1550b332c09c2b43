// Stand-in until the layout binding of station objects is built: no layout
// element is bound, so none throws its switch and no value goes anywhere.
#include "Layout/LayoutBinding.h"

bool LayoutBinding::ThrowsItself() const { return false; }
void LayoutBinding::SetValue(int32_t) const {}
