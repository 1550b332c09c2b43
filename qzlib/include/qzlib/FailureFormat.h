#pragma once
// The fatal stop with a formatted message (qzlib/error.h).
#include <string>

// A program format of one text placeholder ("%s") and the text, which is
// only ever inserted (its own '%' stay as they are).
[[noreturn]] void SystemFailureFormat(const char* format, const std::string& text);
