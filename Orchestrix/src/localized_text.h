#pragma once
// Russian texts and their Latvian twins. The system's default language is
// a setting of the workstation (HKLM "Software\Ambrin\Vel" value
// "SystemLanguage": "1062" Latvian, anything else Russian), read when a
// controller is made; a Russian system leaves every text as it is.
#include <cstdint>
#include <string>
#include <string_view>

namespace orchestrix {

// 25 Russian, 38 Latvian: the language states of the wizard and the
// storage (ISimulatorStorage::setLanguage).
enum class Language : uint16_t { Russian = 25, Latvian = 38 };

inline constexpr const char* kLanguageKey = "Software\\Ambrin\\Vel";
inline constexpr const char* kLanguageValue = "SystemLanguage";

Language LanguageFromSettings();

struct TextPair {
  const char16_t* russian;
  const char16_t* latvian;
};
inline constexpr int kTextTableRows = 217;
extern const TextPair kTextTable[kTextTableRows];

// The Latvian twin of a key of the table on a Latvian system, else the text
// itself (the same pointer). Keys compare whole and exactly.
const char16_t* LocalizedText(const char16_t* text, Language lang);
// LocalizedText as an 8-bit text: 1257 on a Latvian system, else 1251.
std::string LocalizedNarrow(const char16_t* text, Language lang);
// The text in the system's ANSI code page (1257 Latvian, 1251 Russian),
// untranslated.
std::string AnsiText(std::u16string_view text, Language lang);

}  // namespace orchestrix
