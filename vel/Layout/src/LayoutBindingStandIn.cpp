// Stand-in until the layout binding of station objects is built: no layout
// element is bound, so none throws its switch and no value goes anywhere.
// With no layout element bound nothing of a layout forbids the rolling-unit
// commands, so they are allowed (the menu offers them on every section).
#include "Layout/LayoutBinding.h"

bool LayoutBinding::ThrowsItself() const { return false; }
void LayoutBinding::SetValue(int32_t) const {}
bool LayoutBinding::AllowsUnitCommands() const { return true; }
