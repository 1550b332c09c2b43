#pragma once
// The marked-text field of a unit record (LITER_PE): a flag byte of train
// marks, then a text of at most 4 characters and its terminating zero. The
// flag byte may be 0 while the text is not empty, so the field is never a
// C string of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace recstore {

inline constexpr size_t kMarkedTextSize = 6;
inline constexpr size_t kMarkedTextChars = 4;

// Writes the flag byte, the text cut to 4 characters (and at its first
// zero) and zeros over the rest of the field's 6 bytes.
void PackMarkedText(char* field, uint8_t flags, std::string_view text);
// The flag byte of the field.
uint8_t MarkedTextFlags(const char* field);
// The text of the field: at most 4 characters after the flag byte, up to
// the first zero.
std::string UnpackMarkedText(const char* field);

}  // namespace recstore
