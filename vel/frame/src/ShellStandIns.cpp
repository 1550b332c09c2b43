// The tool bar of the shell, until it is built.
#include "frame/ToolBar.h"
#include "wl/notavailable.h"

bool ToolBarVisible() { return false; }
void ShowToolBar(bool) { ShowNotAvailableYet("CVelToolBar"); }
