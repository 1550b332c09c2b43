#include "Layout/LayoutShell.h"

#include "Layout/LayoutTrains.h"

bool LayoutUtilityAvailable() { return false; }
// The menu's locomotive items are the registry's first ten.
int32_t LayoutLocoNumber(int slot) { return slot >= 0 && slot < 10 ? LayoutTrains().NthNumber(slot) : 0; }
std::string LayoutUtilityConfigText() { return {}; }
void LayoutLocoRefresh() {}
int LayoutLocoCount() { return LayoutTrains().Count(); }
