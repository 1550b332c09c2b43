/*
 * Converts text between single-byte code pages, UTF-8 and UTF-16, and folds case in Windows-1251.
 * Code page conversions go through Unicode by a table per page, built on first use and only read
 * afterwards. Conversions never fail: malformed input becomes U+FFFD, and a character the target
 * page lacks becomes '?'. Only the UTF-8 check reports bad input to its caller.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// One single-byte code page: the Unicode character of every byte and the way
// back. Built once from the C library's converter, then used without locks.
struct ByteTable {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
};

const char* IconvName(CodePage cp) {
  switch (cp) {
    case CodePage::Cp866: return "CP866";
    case CodePage::Cp1257: return "CP1257";
    default: return "CP1251";
  }
}

// If the converter cannot be opened, ASCII still maps to itself and every byte from 0x80 up
// becomes U+FFFD, so conversion goes on with losses instead of failing.
ByteTable BuildTable(CodePage cp) {
  ByteTable t;
  // Naming the byte order keeps iconv from writing a byte-order mark, which would fill the
  // four-byte output before the character itself.
  iconv_t cd = iconv_open("UTF-32LE", IconvName(cp));
  for (int b = 0; b < 256; ++b) {
    char32_t u = 0xFFFD;
    if (b < 0x80) {
      u = static_cast<char32_t>(b);
    } else if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* pin = &in;
      char* pout = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = 4;
      // Puts the converter back in its initial state, so a byte that failed to convert cannot
      // affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        u = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    }
    t.toUnicode[b] = u;
    // Undefined bytes stay out of the reverse map; otherwise U+FFFD from malformed input would
    // turn into one of them instead of '?'.
    if (u != 0xFFFD) t.fromUnicode.emplace(u, static_cast<unsigned char>(b));
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

// Each page has its own once flag, so using one page does not build the others. Any value without
// a case gets the 1251 table, so callers handle Utf8 before coming here.
const ByteTable& Table(CodePage cp) {
  static std::once_flag once866, once1251, once1257;
  static ByteTable t866, t1251, t1257;
  switch (cp) {
    case CodePage::Cp866:
      std::call_once(once866, [] { t866 = BuildTable(CodePage::Cp866); });
      return t866;
    case CodePage::Cp1257:
      std::call_once(once1257, [] { t1257 = BuildTable(CodePage::Cp1257); });
      return t1257;
    default:
      std::call_once(once1251, [] { t1251 = BuildTable(CodePage::Cp1251); });
      return t1251;
  }
}

// Writes the shortest form and does not check for surrogates; callers replace those first.
// Example: U+0416 gives 0xC0 | 0x10 = D0, then 0x80 | 0x16 = 96.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Decodes one well-formed UTF-8 character at `i` and moves past it; false
// (nothing moved) for a truncated sequence, a stray continuation byte, an
// over-long form (such as C0 80 or E0 80 80 for NUL), a surrogate or a
// value above U+10FFFF.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& out) {
  // The caller must ensure i < s.size(); the length subtraction below relies on it too.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    out = c;
    ++i;
    return true;
  }
  // The lead byte's top bits give the length: 110 is 2, 1110 is 3, 11110 is 4. Anything else, a
  // continuation byte included, gives 0 and is refused.
  const int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() - i < static_cast<size_t>(len)) return false;
  char32_t u = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) return false;
    u = (u << 6) | (cc & 0x3F);
  }
  // Smallest value that needs each length, indexed by that length. C1 81 decodes to 0x41, below
  // 0x80, so it is refused as over-long.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < kLeast[len] || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) return false;
  out = u;
  i += static_cast<size_t>(len);
  return true;
}

// One character at `i`; what is not well-formed gives U+FFFD and consumes
// one byte.
char32_t NextUtf8(std::string_view s, size_t& i) {
  char32_t u;
  if (DecodeUtf8(s, i, u)) return u;
  // Stepping a single byte guarantees progress and lets decoding resume at the next valid
  // character. A text ending in the cut sequence E2 82 gives two U+FFFD.
  ++i;
  return 0xFFFD;
}

char FromUnicode(const ByteTable& t, char32_t u) {
  // ASCII is the same in every page here and skips the map lookup.
  if (u < 0x80) return static_cast<char>(u);
  auto it = t.fromUnicode.find(u);
  return it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second);
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  char32_t u;
  for (size_t i = 0; i < text.size();)
    if (!DecodeUtf8(text, i, u)) return false;
  return true;
}

std::string ToUtf8(std::string_view text, CodePage cp) {
  // UTF-8 to UTF-8 is a plain copy: malformed bytes pass through unchanged.
  if (cp == CodePage::Utf8) return std::string(text);
  const ByteTable& t = Table(cp);
  std::string out;
  // Only an estimate: a character such as the euro sign takes three bytes, and the string then
  // grows.
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, t.toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string FromUtf8(std::string_view utf8, CodePage cp) {
  if (cp == CodePage::Utf8) return std::string(utf8);
  const ByteTable& t = Table(cp);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out += FromUnicode(t, NextUtf8(utf8, i));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t u = NextUtf8(utf8, i);
    if (u >= 0x10000) {
      // Example: U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits
      // 0x200 give DE00.
      u -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (u >> 10));
      out += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
    } else {
      out += static_cast<char16_t>(u);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // A high surrogate is joined only with a low one right after it, and the extra increment skips
    // that second unit. D83D DE00 gives back U+1F600.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      // An unpaired half has no valid UTF-8 form.
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::u16string ToUtf16(std::string_view text, CodePage cp) {
  if (cp == CodePage::Utf8) return Utf8ToUtf16(text);
  const ByteTable& t = Table(cp);
  std::u16string out;
  out.reserve(text.size());
  // One unit a character is enough, since the characters of these pages all lie below U+10000.
  for (char c : text) out += static_cast<char16_t>(t.toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string FromUtf16(std::u16string_view text, CodePage cp) {
  if (cp == CodePage::Utf8) return Utf16ToUtf8(text);
  const ByteTable& t = Table(cp);
  std::string out;
  out.reserve(text.size());
  // Units are looked up one by one without joining surrogates, so a character above U+FFFF comes
  // out as two '?'.
  for (char16_t c : text) out += FromUnicode(t, c);
  return out;
}

// In Windows-1251 the Cyrillic capitals А..Я are 0xC0..0xDF and the small
// letters а..я 0xE0..0xFF; Ё is 0xA8 / ё 0xB8, Ў 0xA1 / ў 0xA2, Є 0xAA / є 0xBA,
// Ї 0xAF / ї 0xBF, І 0xB2 / і 0xB3, Ґ 0xA5 / ґ 0xB4, Ђ 0x80 / ђ 0x90 and so on.
char Lower1251(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<char>(c + 32);
  // These letters have no fixed distance between capital and small. The pairs must mirror those in
  // Upper1251, or the two functions stop being each other's inverse.
  switch (c) {
    case 0x80: return static_cast<char>(0x90);
    case 0x81: return static_cast<char>(0x83);
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8D: return static_cast<char>(0x9D);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x8F: return static_cast<char>(0x9F);
    case 0xA1: return static_cast<char>(0xA2);
    case 0xA3: return static_cast<char>(0xBC);
    case 0xA5: return static_cast<char>(0xB4);
    case 0xA8: return static_cast<char>(0xB8);
    case 0xAA: return static_cast<char>(0xBA);
    case 0xAF: return static_cast<char>(0xBF);
    case 0xB2: return static_cast<char>(0xB3);
    case 0xBD: return static_cast<char>(0xBE);
    default: return ch;
  }
}

char Upper1251(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // No upper bound is needed, as the byte ends at 0xFF: 0xE6 becomes 0xC6.
  if (c >= 0xE0) return static_cast<char>(c - 32);
  switch (c) {
    case 0x90: return static_cast<char>(0x80);
    case 0x83: return static_cast<char>(0x81);
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9D: return static_cast<char>(0x8D);
    case 0x9E: return static_cast<char>(0x8E);
    case 0x9F: return static_cast<char>(0x8F);
    case 0xA2: return static_cast<char>(0xA1);
    case 0xBC: return static_cast<char>(0xA3);
    case 0xB4: return static_cast<char>(0xA5);
    case 0xB8: return static_cast<char>(0xA8);
    case 0xBA: return static_cast<char>(0xAA);
    case 0xBF: return static_cast<char>(0xAF);
    case 0xB3: return static_cast<char>(0xB2);
    case 0xBE: return static_cast<char>(0xBD);
    default: return ch;
  }
}

std::string Lower1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower1251(c);
  return out;
}

std::string Upper1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper1251(c);
  return out;
}

// Orders by the lowered byte values, not alphabetically: ё (0xB8) sorts before а (0xE0). When one
// text is the beginning of the other, the shorter comes first.
int CompareNoCase1251(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that Cyrillic bytes sort after ASCII even where char is signed.
    unsigned char x = static_cast<unsigned char>(Lower1251(a[i]));
    unsigned char y = static_cast<unsigned char>(Lower1251(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat
