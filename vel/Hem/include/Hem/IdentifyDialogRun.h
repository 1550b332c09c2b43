#pragma once
// The train identification dialog of a rolling unit (template 28), run
// modally: 1 when the operator identified the unit as a train.
#include <cstdint>

namespace wl { class TWindow; }

int RunIdentifyDialog(wl::TWindow* parent, uint32_t unitAddress);
