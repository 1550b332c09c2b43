/*
 * Works out which stations each participant may view or control, and writes the train-graph list
 * and the exchange permissions as text. ReadAreaTable first copies the game's areas into a plain
 * table, which the lookups and the fallbacks then search. The three builders prefer what the game
 * itself says about a role, and fall back to the role's type and its place in the area table when
 * the game says nothing. ExchangePermissions also takes a finished list text and cuts it back into
 * station codes.
 */
#include "rights.h"

#include "records.h"

#include <algorithm>

namespace orchestrix {
namespace {

// The rights records of a role, copied out of the storage's block.
std::vector<tagStatRightInfo> RightsOfRole(ISimulatorPolygon* game, const tagGameRole& role) {
  std::vector<tagStatRightInfo> out;
  if (!game) return out;
  // The game gets a copy, so the caller's role stays unchanged whatever the call writes to it.
  tagGameRole copy = role;
  tagStatRightInfo* records = nullptr;
  int32_t count = 0;
  if (SUCCEEDED(game->GetStatRightFoRole(&copy, &records, &count)) && records && count > 0)
    out.assign(records, records + count);
  // Reached on failure as well as success, so a block handed out with an error or a zero count is
  // still released.
  CoTaskMemFree(records);
  return out;
}

// The key must follow the same rule as RoleStationKey, number first and ESR code when the number
// is 0, so that keys from roles and from areas can be compared.
int32_t StationKey(const AreaStation& s) { return s.num != 0 ? s.num : s.esr; }
bool TypicalOrApproach(int32_t kind) { return kind == STAT_TIPICAL || kind == STAT_APPROACH; }
bool TypicalOrSort(int32_t kind) { return kind == STAT_TIPICAL || kind == STAT_SORT; }

// The station of `key` in an area: by number first, then by ESR; -1.
int FindInArea(const std::vector<AreaStation>& area, int32_t key) {
  // Two full passes let a number match win over an earlier ESR match: for key 5, an area of {num
  // 0, esr 5} and {num 5, esr 9} gives index 1. Stations without a number are left to the second
  // pass.
  for (size_t i = 0; i < area.size(); ++i)
    if (area[i].num != 0 && area[i].num == key) return static_cast<int>(i);
  for (size_t i = 0; i < area.size(); ++i)
    if (area[i].esr == key) return static_cast<int>(i);
  return -1;
}

// The start of a dispatcher's area: its second station when the first is
// the node, else the first; -1 (with a log line) when there is none.
int DispatcherStart(const std::vector<AreaStation>& area) {
  const int start = !area.empty() && area[0].kind == STAT_NODE ? 1 : 0;
  // An area holding just its node gives start 1 with size 1, and an empty area gives start 0 with
  // size 0; both end here.
  if (start >= static_cast<int>(area.size())) {
    LogLine("Участок диспетчера без станций кроме узловой пропущен");
    return -1;
  }
  return start;
}

std::vector<std::string> SplitTokens(const std::string& list) {
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : list) {
    if (c == '.' || c == '-' || c == '*' || c == ';' || c == ',') {
      // Runs of separators yield no empty tokens: "101..102-103" gives 101, 102 and 103.
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  return tokens;
}

std::vector<tagGameRole> SortedRoles(std::vector<tagGameRole> roles, const AreaTable& areas) {
  // The sort is stable, so roles that compare equal keep the order in which they came.
  std::stable_sort(roles.begin(), roles.end(),
                   [&](const tagGameRole& a, const tagGameRole& b) { return RoleOrderLess(a, b, areas); });
  return roles;
}

}  // namespace

AreaTable ReadAreaTable(ISimulatorPolygon* game) {
  AreaTable table;
  int32_t count = 0;
  if (!game || FAILED(game->GetAreasCount(&count)) || count <= 0) return table;
  // One row per area is made up front; an area that cannot be read keeps its empty row, so the row
  // index stays equal to the area index.
  table.resize(static_cast<size_t>(count));
  for (int32_t a = 0; a < count; ++a) {
    tagStation* stations = nullptr;
    int32_t n = 0;
    if (SUCCEEDED(game->GetAreaStations(a, &stations, &n)) && stations)
      for (int32_t i = 0; i < n; ++i) {
        const tagStation s = stations[i];
        table[static_cast<size_t>(a)].push_back({s.num, s.esr, static_cast<int32_t>(s.type)});
      }
    CoTaskMemFree(stations);
  }
  return table;
}

std::string StationSetText(const std::set<int32_t>& set) {
  std::string text;
  for (int32_t n : set) {
    if (!text.empty()) text += ' ';
    text += std::to_string(n);
  }
  return text;
}

bool RoleOrderLess(const tagGameRole& a, const tagGameRole& b, const AreaTable& areas) {
  // Dispatchers are ordered by ESR code among themselves and never come before another kind of
  // role.
  const bool da = a.type == kRoleDispatcher, db = b.type == kRoleDispatcher;
  if (da && db) return a.StationESR < b.StationESR;
  if (da) return false;
  if (db) return IsStationRole(a);
  for (const auto& area : areas)
    for (const AreaStation& s : area) {
      if (s.kind != STAT_TIPICAL) continue;
      // The first typical station in table order that belongs to either role decides. If both
      // roles name it, neither is less; a role whose station is found goes before one whose
      // station is not.
      if (s.esr == a.StationESR) return s.esr != b.StationESR;
      if (s.esr == b.StationESR) return false;
    }
  // Neither is met: equal, so that the ordering stays strict.
  return false;
}

int AreaOfKey(const AreaTable& areas, int32_t key) {
  for (size_t i = 0; i < areas.size(); ++i) {
    if (areas[i].empty()) continue;
    if (areas[i][0].num == key || areas[i][0].esr == key) return static_cast<int>(i);
  }
  return -1;
}

int AreaOfRole(const AreaTable& areas, const tagGameRole& role) {
  // A match by number in any area wins over a match by ESR code.
  const int byNum = AreaOfKey(areas, role.StationNum);
  return byNum >= 0 ? byNum : AreaOfKey(areas, role.StationESR);
}

int32_t StationBefore(const AreaTable& areas, int32_t key) {
  for (const auto& area : areas) {
    const int at = FindInArea(area, key);
    if (at < 0) continue;
    // The search stops at index 1 and never returns the area's first station. In an area of a
    // node, then typical stations 4 and 5, key 5 gives 4, while key 4 finds nothing here and the
    // next area is tried.
    for (int i = at - 1; i >= 1; --i)
      if (TypicalOrApproach(area[static_cast<size_t>(i)].kind)) return StationKey(area[static_cast<size_t>(i)]);
  }
  return 0;
}

int32_t StationAfter(const AreaTable& areas, int32_t key) {
  for (const auto& area : areas) {
    const int at = FindInArea(area, key);
    // Unlike StationBefore, this needs the station itself to be typical; an area where it has
    // another kind is passed over.
    if (at < 0 || area[static_cast<size_t>(at)].kind != STAT_TIPICAL) continue;
    for (size_t i = static_cast<size_t>(at) + 1; i < area.size(); ++i)
      if (TypicalOrApproach(area[i].kind)) return StationKey(area[i]);
  }
  return 0;
}

std::vector<RightsSection> PupilRightsSections(ISimulatorGame* game, const std::vector<tagPartData>& parts,
                                               const AreaTable& areas, std::vector<int32_t>& direct) {
  std::vector<RightsSection> sections;
  // Names the section and stores it. A participant whose roles give no section name is logged and
  // dropped, but stations already added to `direct` for it stay there.
  auto add = [&](const tagPartData& p, RightsSection s) {
    s.name = SectionKeyName(p);
    if (s.name.empty()) {
      LogLine("Участник " + DottedAddress(p.ip) + ": роли не дают имени раздела, права не записаны");
      return;
    }
    s.user = FieldText(p.name);
    sections.push_back(std::move(s));
  };
  auto rolesOf = [](const tagPartData& p) {
    // The count comes from the record, so it is clamped before it is used as an array bound.
    const int n = std::clamp<int>(int{p.roles_count}, 0, kMaxParticipantRoles);
    return std::vector<tagGameRole>(p.roles, p.roles + n);
  };
  // Only S_OK selects this variant; S_FALSE goes on to the role variant. Here `direct` is left
  // untouched and the dispatcher sets stay empty.
  if (game && game->HaveUserRights() == S_OK) {
    for (const tagPartData& p : parts) {
      const auto roles = rolesOf(p);
      if (roles.empty()) continue;
      RightsSection s;
      for (const tagGameRole& r : roles) {
        s.roleType |= r.type;
        for (const tagStatRightInfo& k : RightsOfRole(game, r)) {
          if (k.StationNum == 0) continue;
          s.view.insert(k.StationNum);
          // Any record lets the station be viewed, but control needs bit 2 or bit 4: a right of 1
          // gives view alone, a right of 6 gives both.
          if (k.right & (2 | 4)) s.control.insert(k.StationNum);
        }
      }
      // A participant who controls nothing gets no section, even if there are stations to view.
      if (s.control.empty()) continue;
      s.hasRoleType = true;
      add(p, std::move(s));
    }
    return sections;
  }
  auto isDirect = [&](int32_t n) { return std::find(direct.begin(), direct.end(), n) != direct.end(); };
  // Participants whose first role is a station role go first, so their stations are in `direct`
  // before the dispatchers and sort stations are handled. The sections therefore come out in pass
  // order, not in the order of `parts`.
  for (int pass = 1; pass <= 2; ++pass)
    for (const tagPartData& p : parts) {
      const auto roles = rolesOf(p);
      if (roles.empty() || IsStationRole(roles[0]) != (pass == 1)) continue;
      RightsSection s;
      if (pass == 1) {
        for (const tagGameRole& r : roles) {
          if (!IsStationRole(r)) continue;
          const int32_t n = RoleStationKey(r);
          s.view.insert(n);
          // The first participant to hold a station gets control of it. If a second one also has
          // station 5, its section lists 5 under view but not under control. Stations already in
          // `direct` on entry count as taken.
          if (!isDirect(n)) {
            s.control.insert(n);
            direct.push_back(n);
          }
        }
      } else if (roles.size() == 1 && (roles[0].type == kRoleDispatcher || roles[0].type == kRoleSortStation)) {
        const int area = AreaOfRole(areas, roles[0]);
        if (area >= 0)
          for (const AreaStation& st : areas[static_cast<size_t>(area)]) {
            const int32_t v = StationKey(st);
            s.view.insert(v);
            // Every station of the area can be viewed, but other kinds, such as approaches, are
            // not controlled. No check against `direct` is made here, so stations held by station
            // roles are controlled as well and may be entered twice.
            if (st.kind == STAT_TIPICAL || st.kind == STAT_SORT || st.kind == STAT_NODE) {
              s.control.insert(v);
              direct.push_back(v);
            }
          }
        s.dispatcher = s.control;
      }
      add(p, std::move(s));
    }
  return sections;
}

std::string TrainGraphList(ISimulatorGame* game, const std::vector<tagGameRole>& roles, const AreaTable& areas) {
  std::string list;
  for (const tagGameRole& role : roles) {
    // Roles with bit 1 of opt set add nothing; BuildDefaultRoles sets that bit when it meets a
    // sort station.
    if (role.opt & 1) continue;
    std::string piece;
    tagGameRole copy = role;
    uint8_t* text = nullptr;
    int32_t size = 0;
    // A ready text from the game is used as it is, up to its first zero or the given size. The
    // rights records are read only when there is none.
    if (game && game->GetHemListForRole(&copy, &text, &size) == S_OK && text) {
      size_t n = 0;
      while (n < static_cast<size_t>(std::max(size, 0)) && text[n] != 0) ++n;
      piece.assign(reinterpret_cast<const char*>(text), n);
    } else {
      bool open = false;
      int32_t current = 0;
      // Joins the station codes as type_for_hem directs: bit 1 puts ".." after a code, bit 2 puts
      // ".." before it if the run is open, and bits 4 and 8 end the run with "," or ";". Codes
      // 101, 102, 103 and 104 with values 1, 0, 0 and 2 give "101..102-103..104".
      for (const tagStatRightInfo& k : RightsOfRole(game, role)) {
        if (IsSpecialEsr(k.StationESR)) continue;
        // Consecutive records of one station write its code once. Clearing `current` at the end of
        // a run lets the next run begin with the same code.
        if (k.StationESR != current) {
          if (open) piece += (k.type_for_hem & 2) ? ".." : "-";
          piece += std::to_string(k.StationESR);
          current = k.StationESR;
          open = true;
        }
        if (k.type_for_hem & 1) {
          piece += "..";
          open = false;
        }
        if (k.type_for_hem & 4) {
          piece += ",";
          open = false;
          current = 0;
        }
        if (k.type_for_hem & 8) {
          piece += ";";
          open = false;
          current = 0;
        }
      }
    }
    CoTaskMemFree(text);
    if (piece.empty()) continue;
    if (!list.empty()) list += ";";
    list += piece;
  }
  // The fallback below runs only when no role gave any text, and not when the first role has bit 1
  // of opt set.
  if (!list.empty() || roles.empty() || (roles[0].opt & 1)) return list;
  if (roles.size() == 1 && roles[0].type == kRoleDispatcher) {
    const int a = AreaOfRole(areas, roles[0]);
    if (a < 0) return {};
    const auto& area = areas[static_cast<size_t>(a)];
    const int start = DispatcherStart(area);
    if (start < 0) return {};
    // Cannot wrap below zero, because DispatcherStart has already refused an empty area.
    const size_t first = static_cast<size_t>(start), last = area.size() - 1;
    list = std::to_string(area[first].esr);
    if (first == last) return list;
    // The inner stations are joined by "-", and the kinds of the end stations choose the joint at
    // each end. Typical 101, then 102, then approach 103 give "101-102..103".
    if (first + 1 < last) {
      list += area[first].kind == STAT_TIPICAL ? "-" : "..";
      for (size_t i = first + 1; i < last; ++i) {
        if (i > first + 1) list += "-";
        list += std::to_string(area[i].esr);
      }
    }
    list += TypicalOrSort(area[last].kind) ? "-" : "..";
    list += std::to_string(area[last].esr);
    return list;
  }
  for (const tagGameRole& r : SortedRoles(roles, areas)) {
    const int32_t c = RoleStationKey(r);
    std::string item;
    // Each role is shown between its neighbours, and a missing neighbour is left out: station 5
    // between 4 and 6 gives "4..5..6", or "5..6" when nothing precedes it.
    if (const int32_t before = StationBefore(areas, c)) item = std::to_string(before) + "..";
    item += std::to_string(c);
    if (const int32_t after = StationAfter(areas, c)) item += ".." + std::to_string(after);
    if (!list.empty()) list += ";";
    list += item;
  }
  return list;
}

std::string ExchangePermissions(ISimulatorGame* game, const std::vector<tagGameRole>& roles, const std::string& list,
                                const AreaTable& areas) {
  std::string value;
  // Each code of the list becomes a range of its own: "101..102" gives
  // "{Наблюдатель:[101-101]+Наблюдатель:[102-102]". The closing brace is added on return.
  if (!list.empty()) {
    value = "{";
    bool first = true;
    for (const std::string& t : SplitTokens(list)) {
      if (!first) value += "+";
      first = false;
      value += "Наблюдатель:[" + t + "-" + t + "]";
    }
  }
  for (const tagGameRole& role : roles) {
    if (role.opt & 1) continue;
    if (IsStationRole(role)) {
      // A length of one or less means that no entry follows the opening brace yet, so no "+" is
      // needed.
      if (value.size() <= 1) value = "{";
      else value += "+";
      value += "АРМ_ДСП:[" + std::to_string(role.StationESR) + "]";
    } else if (role.type == kRoleDispatcher && IsSpecialEsr(role.StationESR)) {
      const auto records = RightsOfRole(game, role);
      // Starts the text again, so the dispatcher's ranges replace the observer entries and
      // whatever earlier roles added.
      if (!records.empty()) value = "{";
      bool open = false;
      int32_t current = 0;
      std::string candidate;
      for (size_t i = 0; i < records.size(); ++i) {
        const tagStatRightInfo k = records[i];
        if (IsSpecialEsr(k.StationESR)) continue;
        // The first code opens a range, and each later code only becomes the candidate for its
        // end. Codes 101, 102 and 103 with type_for_hem 1, 0 and 2 give "АРМ_ДНЦ:(101-103)"; the
        // middle code is not written.
        if (k.StationESR != current && !open) {
          if (value.size() > 1) value += "+";
          value += std::string("АРМ_ДНЦ:") + ((k.type_for_hem & 1) ? "(" : "[") + std::to_string(k.StationESR);
          current = k.StationESR;
          open = true;
        } else if (k.StationESR != current) {
          current = k.StationESR;
          candidate = std::to_string(k.StationESR);
        }
        bool close = false;
        if (k.type_for_hem & 2) {
          value += "-" + candidate + ")";
          close = true;
        } else if (k.type_for_hem & (4 | 8)) {
          value += "-" + candidate + "]";
          close = true;
        } else if (i + 1 == records.size() && open) {
          // The records end with the range still open, so its end is written here and the bracket
          // is added after the loop.
          value += "-" + candidate;
        }
        if (close) {
          open = false;
          current = 0;
          candidate.clear();
        }
      }
      if (open) value += "]";
    }
  }
  // Anything gathered so far is final; the fallbacks below serve only roles that gave no entry and
  // came with an empty list.
  if (!value.empty()) return value + "}";
  if (roles.empty() || (roles[0].opt & 1)) return {};
  if (roles.size() == 1 && roles[0].type == kRoleDispatcher) {
    const int a = AreaOfRole(areas, roles[0]);
    if (a < 0) return {};
    const auto& area = areas[static_cast<size_t>(a)];
    const int start = DispatcherStart(area);
    if (start < 0) return {};
    const AreaStation& s = area[static_cast<size_t>(start)];
    const AreaStation& last = area.back();
    // The whole area becomes one range, with a round bracket at an end of another kind: typical
    // 101 to approach 103 gives "{АРМ_ДНЦ:[101-103)}".
    return std::string("{АРМ_ДНЦ") + (s.kind == STAT_TIPICAL ? ":[" : ":(") + std::to_string(s.esr) + "-" +
           std::to_string(last.esr) + (TypicalOrSort(last.kind) ? "]" : ")") + "}";
  }
  value = "{АРМ_ДСП:";
  bool first = true;
  for (const tagGameRole& r : SortedRoles(roles, areas)) {
    if (!first) value += ",";
    first = false;
    // Writes StationNum as it stands, with no fallback to the ESR code: 3 and 7 give
    // "{АРМ_ДСП:[3],[7]}".
    value += "[" + std::to_string(r.StationNum) + "]";
  }
  return value + "}";
}

}  // namespace orchestrix
