#pragma once
// The wizard's language, its resource ids and the conversions of the texts
// that reach it from the controller.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "com/com.h"
#include "localized_text.h"

namespace wl {
class TLangPack;
}

namespace pickwell {

// A UTF-8 text written as u8"..." (narrow literals are 1251 bytes here).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The wizard's language for one run: Latvian when the workstation's
// language setting is 1062.
struct WizardLanguage {
  orchestrix::Language language = orchestrix::Language::Russian;
  bool Latvian() const { return language == orchestrix::Language::Latvian; }
  // A dialog, menu or string-table id in the wizard's language: Latvian
  // twins are the Russian id + 1000.
  unsigned Res(unsigned russianId) const { return Latvian() ? russianId + 1000 : russianId; }
  // A text of the string table (UTF-8). The library's title and the
  // validation texts keep their ids in both languages.
  std::string String(const wl::TLangPack* pack, unsigned russianId) const;
  // A text of the code through the Russian-Latvian table (UTF-8).
  std::string Localized(const char8_t* russianUtf8) const;
};

// A text that the controller hands over as bytes: read up to the first
// zero but never past `size` bytes; what is not UTF-8 becomes U+FFFD.
std::string TextFromController(const uint8_t* bytes, size_t size);
// Line feeds as carriage return and line feed, for description boxes.
std::string WithCrLf(const std::string& text);
// At most `maxBytes` bytes, cut at a UTF-8 character boundary.
std::string CutUtf8(std::string text, size_t maxBytes);
// The 36 lower-case characters of a GUID, without braces.
std::string GuidText(const GUID& g);
// "a.b.c.d" from the most significant byte; "неизвестен" for 0.0.0.0.
std::string AddressText(uint32_t ip);
// 1251 bytes (the controller's role and station names) as UTF-8.
std::string FromCp1251(std::string_view text);

}  // namespace pickwell
