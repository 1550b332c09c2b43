#include "Layout/LayoutShell.h"

bool LayoutUtilityAvailable() { return false; }
int32_t LayoutLocoNumber(int) { return 0; }
std::string LayoutUtilityConfigText() { return {}; }
void LayoutLocoRefresh() {}
int LayoutLocoCount() { return 0; }
