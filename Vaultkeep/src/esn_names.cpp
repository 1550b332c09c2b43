/*
 * Reads station names by ESR code and language from an XML file and looks them up. ReadEsnNames
 * fills the map that LookupStationName searches, and both treat a missing entry as normal rather
 * than as an error.
 */
#include "esn_names.h"

#include "roles_text.h"
#include "storage_paths.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/xml_input.h"

#include <tinyxml.h>

#include <cstdlib>

namespace vaultkeep {
namespace {

// The number must reach the end of the text: "12a" fails. On failure `out` is unchanged.
bool ParseInt(const char* text, int& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

void ReadEsnNames(const std::string& path, EsnNames& names) {
  names.clear();
  std::string bytes;
  // The map was emptied first, so an unreadable or refused file leaves no old names behind.
  if (!plat::ReadWholeFile(DiskPath(path), bytes) || !plat::CheckXmlInput(bytes)) return;
  TiXmlDocument doc;
  doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return;
  const TiXmlElement* root = doc.RootElement();
  if (!root || std::string(root->Value()) != "ESN_name") return;
  // The target code page follows the system language, not the language of the single name.
  const auto cp = SystemLanguage() == kLanguageLatvian ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251;
  for (const TiXmlElement* st = root->FirstChildElement("station"); st; st = st->NextSiblingElement("station")) {
    int esr = 0;
    if (!ParseInt(st->Attribute("ESR"), esr)) continue;
    EsnStation& station = names[esr];
    for (const TiXmlElement* n = st->FirstChildElement("name"); n; n = n->NextSiblingElement("name")) {
      int lang = kLanguageRussian;
      if (!ParseInt(n->Attribute("code_page"), lang)) lang = kLanguageRussian;
      const char* text = n->GetText();
      station.names.emplace(lang, plat::FromUtf8(text ? text : "", cp));
    }
  }
}

// True means the station is known, even if it has no name in `language`; `out` then keeps its
// value. `length` counts a terminating zero, so 16 yields at most 15 bytes.
bool LookupStationName(const EsnNames& names, int32_t esr, std::string& out, size_t length, int language) {
  const auto it = names.find(esr);
  if (it == names.end()) return false;
  const auto name = it->second.names.find(language);
  if (name != it->second.names.end()) out = name->second.substr(0, length > 0 ? length - 1 : 0);
  return true;
}

}  // namespace vaultkeep
