#include "localized_text.h"

#include "platform/codepage.h"
#include "platform/registry.h"

#include <cstdlib>

namespace orchestrix {

Language LanguageFromSettings() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kLanguageKey, key) != plat::RegOk) return Language::Russian;
  std::string text;
  uint32_t number = 0;
  if (key.GetString(kLanguageValue, text) == plat::RegOk) number = static_cast<uint32_t>(std::atoi(text.c_str()));
  else if (key.GetDword(kLanguageValue, number) != plat::RegOk) number = 0;
  return number == 1062 ? Language::Latvian : Language::Russian;
}

const char16_t* LocalizedText(const char16_t* text, Language lang) {
  if (!text || lang != Language::Latvian) return text;
  const std::u16string_view wanted(text);
  for (const TextPair& row : kTextTable)
    if (wanted == row.russian) return row.latvian;
  return text;
}

std::string LocalizedNarrow(const char16_t* text, Language lang) {
  const char16_t* shown = LocalizedText(text, lang);
  if (!shown) return {};
  return plat::FromUtf16(shown, lang == Language::Latvian ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251);
}

std::string AnsiText(std::u16string_view text, Language lang) {
  return plat::FromUtf16(text, lang == Language::Latvian ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251);
}

}  // namespace orchestrix
