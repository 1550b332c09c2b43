#pragma once
// The wait window of a two-phase telecontrol command: it shows `text` and
// closes itself when the lamp at the model-memory index reaches the
// expected value (`TU_SepaWait`, src/TuConfirmWindows.cpp).
#include <cstdint>

// 2 when the operator cancelled, another value to go on.
int RunSeparationWait(int16_t lampIndex, uint8_t expected, const char* text);
