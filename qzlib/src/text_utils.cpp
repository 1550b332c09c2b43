/*
 * Converts text between code pages, compares and searches Russian and Latin text without regard to
 * case, splits text into tokens and maps colours to a fixed palette. The named converters are
 * short forms of AnsiToWideCp and WideToAnsiCp. Case folding works byte by byte on Windows-1251
 * text, so it never changes a length, and it must not be applied to UTF-8.
 */
#include "qzlib/text_utils.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/codepage.h"

namespace {

std::optional<plat::CodePage> KnownCodePage(unsigned codePage) {
  switch (codePage) {
    case 866: return plat::CodePage::Cp866;
    case 1251: return plat::CodePage::Cp1251;
    case 1257: return plat::CodePage::Cp1257;
    case 65001: return plat::CodePage::Utf8;
    default: return std::nullopt;
  }
}

constexpr unsigned char kSmallYo = 0xB8;    // ё in Windows-1251
constexpr unsigned char kCapitalYo = 0xA8;  // Ё
constexpr unsigned char kSmallA = 0xE0;     // а; а..я are 0xE0..0xFF
constexpr unsigned char kCapitalA = 0xC0;   // А; А..Я are 0xC0..0xDF

// The argument must be unsigned, as the Cyrillic letters are above 0x7F. From 0xE0 up every byte
// is a small letter, so no upper limit is tested: 0xFF becomes 0xDF. The letter ё lies outside
// that run and needs its own line.
unsigned char UpperOne(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= kSmallA) return static_cast<unsigned char>(c - kSmallA + kCapitalA);
  if (c == kSmallYo) return kCapitalYo;
  return c;
}

// Capitals of the Russian and Latin alphabets to their small letters.
unsigned char LowerOne(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= kCapitalA && c < kSmallA) return static_cast<unsigned char>(c - kCapitalA + kSmallA);
  if (c == kCapitalYo) return kSmallYo;
  return c;
}

constexpr std::array<ColorValue, kPaletteSize> kPalette = {
    MakeColor(0, 0, 0),      MakeColor(0, 0, 170),     MakeColor(0, 170, 0),     MakeColor(0, 170, 170),
    MakeColor(170, 0, 0),    MakeColor(170, 0, 170),   MakeColor(170, 85, 0),    MakeColor(170, 170, 170),
    MakeColor(85, 85, 85),   MakeColor(85, 85, 255),   MakeColor(85, 255, 85),   MakeColor(85, 255, 255),
    MakeColor(255, 85, 85),  MakeColor(255, 85, 255),  MakeColor(255, 255, 85),  MakeColor(255, 255, 255),
};

int Channel(ColorValue c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

}  // namespace

std::u16string AnsiToWideCp(std::string_view text, unsigned codePage) {
  auto cp = KnownCodePage(codePage);
  // An unknown code page gives the same empty result as an empty text, so the result alone does
  // not tell them apart.
  if (text.empty() || !cp) return {};
  return *cp == plat::CodePage::Utf8 ? plat::Utf8ToUtf16(text) : plat::ToUtf16(text, *cp);
}

std::string WideToAnsiCp(std::u16string_view text, unsigned codePage) {
  auto cp = KnownCodePage(codePage);
  if (text.empty() || !cp) return {};
  return *cp == plat::CodePage::Utf8 ? plat::Utf16ToUtf8(text) : plat::FromUtf16(text, *cp);
}

std::u16string AnsiToWide(std::string_view text) { return AnsiToWideCp(text, 1251); }
std::string WideToAnsi(std::u16string_view text) { return WideToAnsiCp(text, 1251); }
std::u16string Utf8ToWide(std::string_view text) { return AnsiToWideCp(text, 65001); }
std::string WideToUtf8(std::u16string_view text) { return WideToAnsiCp(text, 65001); }
// Goes through UTF-16, since the two converters meet only there.
std::string AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }

void UpperCyrillic(char* text, int length) {
  if (text == nullptr) return;
  // A length of 0 or less means up to the NUL; a positive length is taken as given, and NULs
  // inside it do not stop the loop.
  const size_t n = length > 0 ? static_cast<size_t>(length) : std::strlen(text);
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(UpperOne(static_cast<unsigned char>(text[i])));
}

const char* FindNoCase(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  std::string upperText(text), upperPattern(pattern);
  UpperCyrillic(upperText.data(), static_cast<int>(upperText.size()));
  UpperCyrillic(upperPattern.data(), static_cast<int>(upperPattern.size()));
  const size_t at = upperText.find(upperPattern);
  // The offset found in the capital copy is valid in the original because folding keeps one byte
  // for one byte. An empty pattern is found at the start of the text.
  return at == std::string::npos ? nullptr : text + at;
}

bool DiffersNoCase(const char* a, const char* b) {
  // Null counts as an empty string, so null and "" do not differ.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++p, ++q) {
    // Tested before the end check: if one text ends first, its NUL differs from the other's byte
    // and the loop stops before reading past either.
    if (LowerOne(*p) != LowerOne(*q)) return true;
    if (*p == '\0') return false;
  }
}

char* NextDelimitedToken(char* text, char delimiter, char*& position) {
  // Pass the text at the first call and null afterwards; position carries the place between calls.
  // The text is changed, as the delimiter after a token becomes a NUL. Repeated delimiters count
  // as one: "a,,b" gives "a", "b" and then null.
  char* p = text ? text : position;
  if (p == nullptr) return nullptr;
  while (*p == delimiter && *p != '\0') ++p;
  if (*p == '\0') {
    position = p;
    return nullptr;
  }
  char* token = p;
  while (*p != '\0' && *p != delimiter) ++p;
  if (*p != '\0') *p++ = '\0';
  position = p;
  return token;
}

ColorValue PaletteColor(ColorValue colorArgument) {
  // Values below kPaletteSize are taken as palette indexes, so such small numbers cannot be passed
  // as colours of their own.
  return colorArgument < static_cast<ColorValue>(kPaletteSize) ? kPalette[colorArgument] : colorArgument;
}

ColorValue PaletteRgb(int index) { return index >= 0 && index < kPaletteSize ? kPalette[index] : 0; }

// Compares squared channel differences. The colour is taken literally and not as an index, so 5 is
// nearly black and gives 0. Grey 128,128,128 is 5292 from entry 7 and 5547 from entry 8, so the
// result is 7.
int NearestPaletteIndex(ColorValue color) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < kPaletteSize; ++i) {
    const ColorValue entry = PaletteColor(static_cast<ColorValue>(i));
    const long dr = Channel(entry, 0) - Channel(color, 0);
    const long dg = Channel(entry, 8) - Channel(color, 8);
    const long db = Channel(entry, 16) - Channel(color, 16);
    const long distance = dr * dr + dg * dg + db * db;
    if (distance == 0) return i;
    // The strict comparison keeps the lower index when two entries are equally near; -1 marks that
    // nothing has been measured yet.
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}
