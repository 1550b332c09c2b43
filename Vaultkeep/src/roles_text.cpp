/*
 * Translates between role flags and role words and decides the language in which they are shown.
 * The chosen language is one atomic shared by the whole process; while it is 0, the locale
 * variables are read at each query. Parsing accepts a word in Russian or in the interface
 * language, so texts written in either can be read back.
 */
#include "roles_text.h"

#include "platform/codepage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vaultkeep {
namespace {

std::atomic<int> chosenLanguage{0};  // 0: not chosen, the system's applies

// The Latvian twins of the storage's Russian words (UTF-8).
struct Twin {
  const char* russian;  // 1251
  const char* latvian;  // UTF-8
};
const Twin kTwins[] = {
    {"ДНЦ", "DCD"},
    {"ДСП", "ESD"},
    {"ДСЦ", "ESC"},
};

// The first variable that is set and not empty decides alone: LC_ALL=C gives false even when LANG
// is lv_LV.
bool LocaleIsLatvian() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return std::strncmp(v, "lv", 2) == 0;
  }
  return false;
}

}  // namespace

const RoleTableEntry kRoleTable1[4] = {{515, "роль не указана"}, {1, "ДНЦ"}, {2, "ДСП"}, {0, ""}};
// Several words share flag 2, so the way back loses the word: "ДСПП" parses to 2, and 2 is written
// as "ДСП".
const RoleTableEntry kRoleTable2[6] = {{1, "ДСЦ"},  {2, "ДСПП"}, {2, "ДСПГ"},
                                       {2, "ДСПФ"}, {2, "ДСПО"}, {2, "ТЧД"}};

void SetStorageLanguage(int lang) { chosenLanguage = lang == kLanguageLatvian ? kLanguageLatvian : kLanguageRussian; }

int SystemLanguage() { return LocaleIsLatvian() ? kLanguageLatvian : kLanguageRussian; }

int UiLanguage() {
  // One load serves both the test and the result, so a change from another thread cannot come
  // between them.
  const int chosen = chosenLanguage.load();
  return chosen ? chosen : SystemLanguage();
}

unsigned ConversionCodePage() { return UiLanguage() == kLanguageLatvian ? 1257 : 1251; }

std::string Cp1251ToUi(std::string_view text) {
  if (UiLanguage() != kLanguageLatvian) return std::string(text);
  for (const Twin& t : kTwins)
    if (text == t.russian) return plat::FromUtf8(t.latvian, plat::CodePage::Cp1257);
  return plat::FromUtf8(plat::ToUtf8(text), plat::CodePage::Cp1257);
}

// Flags 3 give "ДНЦ, ДСП". A room of 0 means no cut.
std::string StationRoleText(int32_t flags, size_t room) {
  std::string out;
  // 515 is the composition's "no role" value, not the set of its bits.
  if (flags == 515) flags = 0;
  for (const RoleTableEntry& e : kRoleTable1) {
    if (e.flags == 0 || e.flags == 515 || (flags & e.flags) == 0) continue;
    if (!out.empty()) out += ", ";
    out += Cp1251ToUi(e.name);
  }
  if (out.empty()) out = Cp1251ToUi("роль не указана");
  if (room > 0 && out.size() > room - 1) out.resize(room - 1);
  return out;
}

// The entry with 515 contains blanks and the text is split at blanks, so it cannot match; the
// result stays within 0 to 3.
int32_t ParseStationRoles(std::string_view text, bool firstTableOnly) {
  int32_t flags = 0;
  auto match = [](std::string_view word, const RoleTableEntry& e) {
    return *e.name && (word == e.name || word == Cp1251ToUi(e.name));
  };
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(", ;", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    if (!word.empty()) {
      for (const RoleTableEntry& e : kRoleTable1)
        if (match(word, e)) flags |= e.flags;
      if (!firstTableOnly)
        for (const RoleTableEntry& e : kRoleTable2)
          if (match(word, e)) flags |= e.flags;
    }
    pos = end + 1;
  }
  return flags;
}

std::string RoleListText(int32_t flags) {
  if ((flags & 3) == 3) return Cp1251ToUi("ДСП,ДНЦ");
  return StationRoleText(flags);
}

std::string AllowedRolesText() {
  std::string out;
  for (const RoleTableEntry& e : kRoleTable2) {
    if (!out.empty()) out += ", ";
    out += e.name;
  }
  return out;
}

}  // namespace vaultkeep
