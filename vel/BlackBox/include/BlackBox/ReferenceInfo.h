#pragma once
// The reference information of station elements. It comes with its own
// subsystem; until then the dialog says it is not available
// (src/ReferenceInfoStandIn.cpp).
#include <cstdint>

namespace wl {
class TWindow;
}

// The reference dialog of the element at a record address, modeless.
void ShowSprEcObject(wl::TWindow* parent, uint32_t address, int value);
