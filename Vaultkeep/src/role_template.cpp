/*
 * Stores the participants as dotted addresses in one section of an INI file, and the roles of each
 * participant in a section named after that address. Each call loads the file afresh and the
 * setters save it, so no state but the path is kept between calls. Init has to come first, because
 * an empty path makes the other methods fail. A participant must be listed before its roles can be
 * read or written. RoleLine and ParseRoleLine convert between a role and its text, and arrays
 * handed out belong to the caller.
 */
#include "role_template.h"

#include "game_record.h"
#include "ini_file.h"
#include "roles_text.h"
#include "storage_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vaultkeep {
namespace {

constexpr size_t kRoleLineRoom = 100;  // 99 bytes and the zero
constexpr size_t kRoleNameRoom = 50;

// A field that fills its whole width has no zero, so the length is bounded by the width.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Clears the whole field and copies at most width - 1 bytes, so the text is always terminated and
// no old bytes remain behind it.
void PutField(char* into, size_t width, std::string_view text) {
  std::memset(into, 0, width);
  if (!text.empty()) std::memcpy(into, text.data(), std::min(text.size(), width - 1));
}

// strtol needs a terminated string, which a view does not promise, hence the short copy. Text
// without a leading number gives 0.
int32_t LeadingNumber(std::string_view text) {
  std::string copy(text.substr(0, 32));
  return static_cast<int32_t>(std::strtol(copy.c_str(), nullptr, 10));
}

// The keys of [Участники] in file order; nothing when it is missing.
std::vector<std::string> ParticipantKeys(const IniFile& ini) {
  std::vector<std::string> keys;
  if (const auto section = ini.Section(kParticipantsSection))
    for (const IniEntry& e : *section)
      if (!e.key.empty()) keys.push_back(e.key);
  return keys;
}

bool Listed(const std::vector<std::string>& keys, const std::string& dotted) {
  return std::find(keys.begin(), keys.end(), dotted) != keys.end();
}

}  // namespace

// The high byte is masked off: 0x01000005 gives 5, while 0x01000000 gives 0 and falls back to the
// ESR code.
int32_t RoleKeyNumber(const tagGameRole& role) {
  const int32_t number = role.StationNum & 0xFFFFFF;
  return number != 0 ? number : role.StationESR;
}

// Writes "code,station:role" with the option in brackets, for example "2004,Name:ДСП(3)".
std::string RoleLine(const tagGameRole& role) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d,%s:%s", role.StationESR,
                FieldText(role.StationName, sizeof role.StationName).c_str(), StationRoleText(role.type, 101).c_str());
  std::string line(buf);
  if (line.size() > kRoleLineRoom - 1) line.resize(kRoleLineRoom - 1);
  if (role.opt != 0) {
    const std::string suffix = "(" + std::to_string(role.opt) + ")";
    // The suffix goes in whole or not at all, as a cut number would be read back as another value.
    // With 97 bytes in the line, "(3)" would make 100 and is left out.
    if (line.size() + suffix.size() <= kRoleLineRoom - 1) line += suffix;
  }
  return line;
}

// Reads what RoleLine writes, and shorter forms too. Without a comma the whole line serves both as
// the code and as the role text; without a colon the rest is the station name and the role stays
// empty.
tagGameRole ParseRoleLine(int32_t stationNumber, std::string_view line) {
  tagGameRole role{};
  line = line.substr(0, kRoleLineRoom - 1);
  std::string_view name, text;
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) {
    role.StationESR = LeadingNumber(line);
    text = line;
  } else {
    role.StationESR = LeadingNumber(line.substr(0, comma));
    const std::string_view rest = line.substr(comma + 1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
      name = rest;
    } else {
      name = rest.substr(0, colon);
      text = rest.substr(colon + 1);
    }
  }
  // The bracket must be cut off before the role words are parsed, since "ДСП(3)" equals no table
  // entry.
  if (const size_t paren = text.find('('); paren != std::string_view::npos) {
    role.opt = LeadingNumber(text.substr(paren + 1));
    text = text.substr(0, paren);
  }
  PutField(role.StationName, sizeof role.StationName, name);
  role.type = ParseStationRoles(text, false);
  // Just the first word becomes the role name, while type holds the flags of all the words.
  PutField(role.RoleName, kRoleNameRoom, text.substr(0, text.find_first_of(", ;")));
  role.StationNum = stationNumber;
  role.UzelESR = 0;
  role.is_used = 0;
  return role;
}

// Succeeds whatever the path is; the later calls test file_ for being empty.
HRESULT LessonRoleTemplate::Init(uint8_t* path, int32_t len) {
  file_ = BoundedPathJoin(BoundedText(path, len, kMaxPath), "Participants.ini");
  return S_OK;
}

HRESULT LessonRoleTemplate::GetParticipant(ParticipantAddress** ppPrt, int32_t* pCount) {
  if (!ppPrt || !pCount) return E_POINTER;
  *ppPrt = nullptr;
  *pCount = 0;
  IniFile ini;
  if (file_.empty() || !ini.Load(file_)) return E_FAIL;
  const auto keys = ParticipantKeys(ini);
  if (keys.empty()) return E_FAIL;
  auto* array = static_cast<ParticipantAddress*>(CoTaskMemAlloc(sizeof(ParticipantAddress) * keys.size()));
  if (!array) return E_FAIL;
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint32_t a = ParseDottedAddress(keys[i]);
    std::memcpy(array[i], &a, 4);
  }
  *ppPrt = array;
  *pCount = static_cast<int32_t>(keys.size());
  return S_OK;
}

// The result of Load is ignored so that a missing file can be started anew.
HRESULT LessonRoleTemplate::SetParticipant(ParticipantAddress* pPrt, int32_t count) {
  if (file_.empty()) return E_FAIL;
  if (count > 0 && !pPrt) return E_POINTER;
  IniFile ini;
  ini.Load(file_);
  // The roles of the participants listed so far are dropped, so roles have to be set after this
  // call, not before it.
  for (const std::string& key : ParticipantKeys(ini)) ini.ReplaceSection(key, {});
  for (int32_t i = 0; i < count; ++i) ini.Set(kParticipantsSection, DottedAddress(ParticipantValue(pPrt[i])), "");
  ini.Save(file_);  // as the system's INI writing: a failed write is not reported
  return S_OK;
}

// E_FAIL means that the file or the participant is missing; S_FALSE means that a listed
// participant has no roles.
HRESULT LessonRoleTemplate::GetParticipantRoles(const uint8_t part[4], tagGameRole** ppGr, int32_t* pCount) {
  if (!ppGr || !pCount) return E_POINTER;
  *ppGr = nullptr;
  *pCount = 0;
  IniFile ini;
  if (file_.empty() || !ini.Load(file_)) return E_FAIL;
  const std::string dotted = DottedAddress(ParticipantValue(part));
  if (!Listed(ParticipantKeys(ini), dotted)) return E_FAIL;
  const auto section = ini.Section(dotted);
  if (!section) return S_FALSE;
  std::vector<tagGameRole> roles;
  for (const IniEntry& e : *section) {
    if (!e.hasEquals) break;  // a line without '=' ends the roles
    roles.push_back(ParseRoleLine(LeadingNumber(e.key), e.value));
  }
  if (roles.empty()) return S_FALSE;
  auto* array = static_cast<tagGameRole*>(CoTaskMemAlloc(sizeof(tagGameRole) * roles.size()));
  if (!array) return E_FAIL;
  std::copy(roles.begin(), roles.end(), array);
  *ppGr = array;
  *pCount = static_cast<int32_t>(roles.size());
  return S_OK;
}

// Replaces all the roles of a listed participant. A count of 0 with a null array is allowed and
// leaves none.
HRESULT LessonRoleTemplate::SetParticipantRoles(const uint8_t part[4], tagGameRole* pGR, int32_t count) {
  if (count > 0 && !pGR) return E_POINTER;
  IniFile ini;
  if (file_.empty() || !ini.Load(file_)) return E_FAIL;
  const std::string dotted = DottedAddress(ParticipantValue(part));
  if (!Listed(ParticipantKeys(ini), dotted)) return E_FAIL;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int32_t i = 0; i < count; ++i) {
    const std::string key = std::to_string(RoleKeyNumber(pGR[i]));
    const std::string line = RoleLine(pGR[i]);
    // Keys must be unique in a section. If two roles give the same key, such as numbers 5 and
    // 0x01000005, the later line replaces the earlier one in its place.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
    if (same != entries.end())
      same->second = line;
    else
      entries.emplace_back(key, line);
  }
  ini.ReplaceSection(dotted, entries);
  ini.Save(file_);
  return S_OK;
}

}  // namespace vaultkeep
