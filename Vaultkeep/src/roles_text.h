#pragma once
// Role words and the language of the storage's texts.
//
// Role words are kept in Russian (1251) and handed out in the language of
// the user interface: Russian (25, code page 1251) or Latvian (38, 1257).
#include <cstdint>
#include <string>
#include <string_view>

namespace vaultkeep {

inline constexpr int kLanguageRussian = 25;
inline constexpr int kLanguageLatvian = 38;

// setLanguage: 38 gives Latvian and code page 1257, anything else Russian
// and 1251. Until it is called the system's language decides (Latvian when
// the locale of the process is Latvian).
void SetStorageLanguage(int lang);
int UiLanguage();
unsigned ConversionCodePage();
// The language of the station names taken from esn_nam.xml: the system's.
int SystemLanguage();

// A Russian text of the storage in the interface language: its Latvian twin
// (when one is known) in 1257 for Latvian, the text itself otherwise.
std::string Cp1251ToUi(std::string_view text);

struct RoleTableEntry {
  int32_t flags;
  const char* name;
};
// The first table: "роль не указана" 515, "ДНЦ" 1, "ДСП" 2, an empty entry
// 0. The second: "ДСЦ" 1, "ДСПП", "ДСПГ", "ДСПФ", "ДСПО", "ТЧД" 2.
extern const RoleTableEntry kRoleTable1[4];
extern const RoleTableEntry kRoleTable2[6];

// The names of the first table's entries whose flags are set, joined by ", "
// in the interface language; "роль не указана" when none; cut to
// `room` - 1 bytes.
std::string StationRoleText(int32_t flags, size_t room = 50);
// The flags of the words of `text` (split at ',', ' ' and ';') found in the
// first table and, unless `firstTableOnly`, in the second.
int32_t ParseStationRoles(std::string_view text, bool firstTableOnly);
// "ДСП,ДНЦ" when both 1 and 2 are set, else StationRoleText.
std::string RoleListText(int32_t flags);
// The second table's names joined by ", ".
std::string AllowedRolesText();

}  // namespace vaultkeep
