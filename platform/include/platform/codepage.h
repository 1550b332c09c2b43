#pragma once
// Code-page conversion of the program's narrow texts.
//
// Narrow texts inside the program are Windows-1251 bytes (Latvian ones
// Windows-1257, some console texts 866). These functions convert them to and
// from UTF-8 and UTF-16 for everything outside that speaks Unicode (Qt, the
// COM BSTR, file names on Linux).
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

enum class CodePage : unsigned { Cp866 = 866, Cp1251 = 1251, Cp1257 = 1257, Utf8 = 65001 };

// Bytes of `cp` to UTF-8. Every byte of the three single-byte code pages has a
// character, except a few unassigned ones which become U+FFFD.
std::string ToUtf8(std::string_view text, CodePage cp = CodePage::Cp1251);

// UTF-8 to bytes of `cp`. Characters the code page lacks become '?'; what is
// not well-formed UTF-8 (see IsWellFormedUtf8) becomes '?' byte by byte.
std::string FromUtf8(std::string_view utf8, CodePage cp = CodePage::Cp1251);

// Every sequence complete and in its shortest form, no surrogates, nothing
// above U+10FFFF. Over-long forms are refused because they hide characters
// (C0 80 and E0 80 80 would decode to NUL).
bool IsWellFormedUtf8(std::string_view text);

std::u16string ToUtf16(std::string_view text, CodePage cp = CodePage::Cp1251);
std::string FromUtf16(std::u16string_view text, CodePage cp = CodePage::Cp1251);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

// Case folding of Windows-1251 text, Cyrillic letters included ("Ё"/"ё" too).
char Lower1251(char c);
char Upper1251(char c);
std::string Lower1251(std::string_view text);
std::string Upper1251(std::string_view text);
// Compares two 1251 texts without regard to case: <0, 0, >0.
int CompareNoCase1251(std::string_view a, std::string_view b);
inline bool EqualNoCase1251(std::string_view a, std::string_view b) { return CompareNoCase1251(a, b) == 0; }

}  // namespace plat
