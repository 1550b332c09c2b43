/*
 * Turns raw participant and role records into names, addresses and section names, and builds a
 * starting role list from the simulator's areas. BuildDefaultRoles fills roles through MakeRole,
 * and RoleStationKey later takes the station number back out of them for SectionKeyName. The
 * functions share no state; the layout of StationNum links them, since a typical station's role
 * carries its area in the top byte.
 */
#include "records.h"

#include "platform/codepage.h"

#include <cstdio>
#include <cstring>

namespace orchestrix {

std::string CallerName(const uint8_t* name, int32_t length, size_t fieldSize) {
  if (!name) return {};
  // One byte past the field is enough to know that the name is too long.
  size_t limit = fieldSize;
  // A zero or negative length counts as not given, and a length above fieldSize cannot widen the
  // read.
  if (length > 0 && static_cast<size_t>(length) < limit) limit = static_cast<size_t>(length);
  size_t n = 0;
  while (n < limit && name[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(name), n);
}

// The bytes are copied in memory order, so the number depends on the host's byte order; PutAddress
// is the exact inverse. A null pointer gives 0.
uint32_t AddressOf(const uint8_t ip[4]) {
  uint32_t a = 0;
  if (ip) std::memcpy(&a, ip, 4);
  return a;
}

void PutAddress(uint32_t address, uint8_t out[4]) { std::memcpy(out, &address, 4); }

std::string DottedAddress(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

int32_t RoleStationKey(const tagGameRole& r) {
  // Drops the area byte: 0x02000005, station 5 of area 2, gives 5.
  const int32_t num = r.StationNum & 0xFFFFFF;
  return num != 0 ? num : r.StationESR;
}

std::string SectionKeyName(const tagPartData& part) {
  const int count = part.roles_count;
  // Checked before roles[0] is touched, so a bad count never leads to a read outside the array.
  if (count <= 0 || count > kMaxParticipantRoles) return {};
  const tagGameRole& first = part.roles[0];
  auto single = [&](const char* prefix) -> std::string {
    if (count != 1) return {};
    // Unlike RoleStationKey, this keeps the top byte of StationNum.
    const int32_t n = first.StationNum != 0 ? first.StationNum : first.StationESR;
    return std::string(prefix) + std::to_string(n);
  };
  if (first.type == kRoleDispatcher) return single("ДНЦ_");
  if (first.type == kRoleSortStation) return single("ДСЦ_");
  std::string name = "ДСП";
  for (int i = 0; i < count; ++i) {
    const tagGameRole& r = part.roles[i];
    // One role that is not a station role voids the whole name; two stations 5 and 7 give
    // "ДСП_5_7".
    if (!IsStationRole(r)) return {};
    name += "_" + std::to_string(RoleStationKey(r));
  }
  return name;
}

tagGameRole MakeRole(int32_t type, const std::string& roleName, const std::string& stationName, int32_t esr,
                     int32_t num, int32_t uzel) {
  tagGameRole r{};
  r.type = type;
  SetFieldText(r.RoleName, roleName, false);
  SetFieldText(r.StationName, stationName, false);
  r.StationESR = esr;
  r.StationNum = num;
  r.UzelESR = uzel;
  return r;
}

std::vector<tagGameRole> BuildDefaultRoles(ISimulatorPolygon* polygon, Language lang) {
  std::vector<tagGameRole> roles;
  if (!polygon) return roles;
  int32_t areas = 0;
  if (FAILED(polygon->GetAreasCount(&areas))) return roles;
  const std::string dsp = LocalizedNarrow(u"ДСП", lang), dsc = LocalizedNarrow(u"ДСЦ", lang),
                    dnc = LocalizedNarrow(u"ДНЦ", lang);
  for (int32_t a = 0; a < areas; ++a) {
    tagStation* stations = nullptr;
    int32_t count = 0;
    if (FAILED(polygon->GetAreaStations(a, &stations, &count)) || !stations) {
      // The block is freed on this path too; CoTaskMemFree accepts null.
      CoTaskMemFree(stations);
      continue;
    }
    bool node = false, sort = false;
    tagGameRole held{};
    for (int32_t i = 0; i < count; ++i) {
      const tagStation s = stations[i];
      const std::string title = FieldText(s.title);
      if (title.empty()) continue;
      switch (s.type) {
        case STAT_TIPICAL:
          // The area goes into the top byte, shifted as unsigned so that a large area index does
          // not overflow a signed value.
          roles.push_back(MakeRole(kRoleStation, dsp, title, s.esr,
                                   static_cast<int32_t>(static_cast<uint32_t>(s.num) | (static_cast<uint32_t>(a) << 24)),
                                   0));
          break;
        case STAT_SORT:
          roles.push_back(MakeRole(kRoleSortStation, dsc, title, s.esr, a, 0));
          sort = true;
          break;
        case STAT_NODE:
          held = MakeRole(kRoleDispatcher, dnc, title, s.esr, s.num, s.esr);
          node = true;
          break;
        default:
          break;
      }
    }
    CoTaskMemFree(stations);
    // The dispatcher is held back until here, so it follows its area's stations and a later node
    // station replaces an earlier one.
    if (node) roles.push_back(held);
    if (sort)
      for (tagGameRole& r : roles) r.opt |= 1;
  }
  return roles;
}

void LogLine(const std::string& text1251) { std::fprintf(stderr, "Orchestrix: %s\n", plat::ToUtf8(text1251).c_str()); }

}  // namespace orchestrix
