#pragma once
// Small text utilities shared by the whole program: code-page conversions,
// case-insensitive comparison and search that know the Russian alphabet, a
// one-delimiter tokenizer step, and the program's 16-colour palette.
//
// Narrow texts are 8-bit in a code page (the program's ANSI code page is
// Windows-1251); wide texts are UTF-16.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// ---- code pages (an empty text gives an empty result) ----
// Code pages known: 866, 1251, 1257 and 65001 (UTF-8); any other gives an
// empty result, as a failed conversion does.
// printf into a string: an empty string when the format gives nothing or
// fails. The directives must match the arguments (language texts used as
// formats are checked for that first).
template <typename... Args>
std::string StringPrintf(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string AnsiToWideCp(std::string_view text, unsigned codePage);
std::string WideToAnsiCp(std::u16string_view text, unsigned codePage);
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::string AnsiToUtf8(std::string_view text);

// ---- Russian-aware text ----
// Upper-cases `text` in place: Latin letters, then every Russian lower-case
// letter of Windows-1251 (а to я and ё). A length of 0 or less: the whole
// (NUL-terminated) text. Null does nothing.
void UpperCyrillic(char* text, int length = 0);
// The first place in `text` where `pattern` occurs when both are upper-cased
// with UpperCyrillic, or null (also for a null text or pattern). The text
// itself is not changed.
const char* FindNoCase(const char* text, const char* pattern);
// False when the texts are equal after mapping the capitals of
// "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ_ABCDEFGHIJKLMNOPQRSTUVWXYZ" to the small
// letters; true otherwise. Null reads as an empty text.
bool DiffersNoCase(const char* a, const char* b);
// One step of a walk over `text` split at `delimiter`: a non-null text starts
// a new walk; leading delimiters are skipped; the token is cut at the next
// delimiter (overwritten with a NUL) and `position` moves behind it. Null at
// the end.
char* NextDelimitedToken(char* text, char delimiter, char*& position);

// ---- palette ----
// A colour value: red in the low byte, green in the next, blue in the third.
// As a colour argument, 0..15 means a palette index and any larger value a
// colour; so the darkest colours (blue and green 0, red below 16) cannot be
// given directly.
using ColorValue = uint32_t;
constexpr ColorValue MakeColor(uint8_t r, uint8_t g, uint8_t b) {
  return ColorValue(r) | (ColorValue(g) << 8) | (ColorValue(b) << 16);
}
constexpr int kPaletteSize = 16;
// 0..15: the entry's nearest screen colour; any other value: itself. Our
// screens show every 24-bit colour, so an entry's nearest colour is the
// entry itself.
ColorValue PaletteColor(ColorValue colorArgument);
// The entry as a colour; an index outside 0..15 gives black (0).
ColorValue PaletteRgb(int index);
// The index whose PaletteColor lies nearest (smallest sum of squared red,
// green and blue differences); the first index wins a tie.
int NearestPaletteIndex(ColorValue color);
