#pragma once
// The wagon check-up's start and cancel boxes about one rolling unit: the
// text, the unit's place text (the driver's radio line) and the caller's
// flag. Insistent boxes (Trn_window/UserBox.h). GUI thread only.
#include <cstdint>
#include <string>

void DialogCarCheckUpStart(int32_t unitNumber, const std::string& text, const std::string& radioText, int32_t flag);
void DialogCarCheckUpCancel(int32_t unitNumber, const std::string& text, const std::string& radioText, int32_t flag);
