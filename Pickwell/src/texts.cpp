/*
 * Picks the wizard's texts in the right language and converts texts between the forms the
 * controller, the code and the edit boxes use. WizardLanguage turns a Russian id into the one for
 * the current language before asking the resource pack, or passes a literal through the
 * translation table. The free functions keep no state and return new UTF-8 strings.
 */
#include "texts.h"

#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "wl/langpack.h"

namespace pickwell {

std::string WizardLanguage::String(const wl::TLangPack* pack, unsigned russianId) const {
  if (!pack) return {};
  const bool sameId = russianId >= 57344;  // the title and the validation texts
  const unsigned id = sameId ? russianId : Res(russianId);
  // The text is sought under the wizard's language first, then under the id alone; an empty string
  // means neither search found it.
  const std::u16string* text = pack->FindString(id, Latvian() ? 1062 : 1049);
  if (!text) text = pack->FindString(id);
  return text ? plat::Utf16ToUtf8(*text) : std::string();
}

std::string WizardLanguage::Localized(const char8_t* russianUtf8) const {
  const std::u16string key = plat::Utf8ToUtf16(reinterpret_cast<const char*>(russianUtf8));
  return plat::Utf16ToUtf8(orchestrix::LocalizedText(key.c_str(), language));
}

std::string TextFromController(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0) return {};
  const void* zero = std::memchr(bytes, 0, size);
  const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : size;
  // The trip through UTF-16 and back is what replaces malformed bytes.
  return plat::Utf16ToUtf8(plat::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), length)));
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Expects bare line feeds.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string CutUtf8(std::string text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // Back over continuation bytes to the start of the character cut apart.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string GuidText(const GUID& g) {
  char s[40];
  std::snprintf(s, sizeof s, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return s;
}

std::string AddressText(uint32_t ip) {
  if (ip == 0) return U8(u8"неизвестен");
  char s[20];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return s;
}

std::string FromCp1251(std::string_view text) { return plat::ToUtf8(text); }

}  // namespace pickwell
