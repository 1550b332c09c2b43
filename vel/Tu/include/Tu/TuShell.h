#pragma once
// What the shell's menu commands call of the telecontrol: the current
// station and the telesignal tract check (the ammeter: Tu/Ampermetr.h).
#include <cstdint>

#include "Tu/TractCheck.h"

namespace wl { class TWindow; }

void SelectTuStation(int32_t index);
// The telecontrol menu of the current station (`CMenuStTU`) and the list
// of telecontrol commands.
void RunStationTuMenu(wl::TWindow* parent);
void RunTuCommandList(wl::TWindow* parent);
