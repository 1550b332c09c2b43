// The rights of the roles: the rights file "right.ini" with its rights
// lines, the default rights over the areas, and the tie of every right to a
// station of the composition.
#include "error_log.h"
#include "ini_file.h"
#include "records.h"
#include "roles_text.h"

#include <algorithm>
#include <cstring>

namespace vaultkeep {
namespace {

// The same section is read for the order of the roles, for their rights lines and for the list
// under kNoHemKey.
constexpr const char* kRightsSection = "Права";
constexpr const char* kNoHemKey = "ГИД_отсутствует";
constexpr const char* kExpectedSeparator = "Ожидалось '..'/'-'/'*'";
constexpr size_t kMaxRoleWord = 8;
constexpr size_t kMaxNumberDigits = 5;
constexpr size_t kMaxKeyWord = 99;

enum class Tok { Number, DotDot, Minus, Comma, Semicolon, Slash, Role, End, Error };

// pos is the byte offset of the token in the line, counted from 0 after the blanks before it, and
// goes into the error messages. number has a meaning for Tok::Number alone; an End token has empty
// text.
struct Token {
  Tok kind = Tok::End;
  size_t pos = 0;
  std::string text;
  int32_t number = 0;
};

// The tokens of one rights line.
class Lexer {
 public:
  // The lexer keeps a view and no copy, so the line must outlive it.
  explicit Lexer(std::string_view line) : line_(line) {}

  // Skips blanks, then lets the first character choose the kind of token. "2004/ДСП-31" gives
  // Number 2004, Slash, Role, Minus, Number 31 and then End. At the end at_ stays where it is, so
  // further calls give End again.
  Token Next() {
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
    Token t;
    t.pos = at_;
    if (at_ >= line_.size()) return t;
    const char c = line_[at_];
    if (c >= '0' && c <= '9') {
      // At most five digits form one number; further digits start the next.
      size_t n = 0;
      // With five digits the highest value is 99999, so the sum below cannot overflow int32_t.
      // "1234567" becomes 12345 followed by 67, and the parser then rejects the second number
      // because no separator stands between them.
      while (at_ < line_.size() && n < kMaxNumberDigits && line_[at_] >= '0' && line_[at_] <= '9') {
        t.number = t.number * 10 + (line_[at_] - '0');
        t.text += line_[at_++];
        ++n;
      }
      t.kind = Tok::Number;
      return t;
    }
    auto single = [&](Tok k) {
      t.kind = k;
      t.text = std::string(1, c);
      ++at_;
      return t;
    };
    switch (c) {
      // A single dot is consumed as an error token; two dots make one separator.
      case '.':
        if (at_ + 1 < line_.size() && line_[at_ + 1] == '.') {
          at_ += 2;
          t.kind = Tok::DotDot;
          t.text = "..";
          return t;
        }
        return single(Tok::Error);
      case '-':
        return single(Tok::Minus);
      case ',':
        return single(Tok::Comma);
      case ';':
        return single(Tok::Semicolon);
      case '/':
        return single(Tok::Slash);
      default:
        break;
    }
    // A role word ends at a blank, '-', '.', ',' or ';'; a longer word than
    // any role name is an error, never cut to a known one.
    size_t end = at_;
    while (end < line_.size() && !std::strchr(" \t-.,;", line_[end])) ++end;
    t.text = std::string(line_.substr(at_, end - at_));
    at_ = end;
    // Both role tables count here, so a word such as "ДСЦ" is a Role token although
    // ParseRightsItem accepts the first table alone. '/' does not end a word: "ДСП/ДНЦ" is looked
    // up whole, matches nothing and becomes an error.
    t.kind = t.text.size() <= kMaxRoleWord && ParseStationRoles(t.text, false) != 0 ? Tok::Role : Tok::Error;
    return t;
  }

  // Reads a token and puts the position back, so the following Next gives the same token again.
  Token Peek() {
    const size_t saved = at_;
    Token t = Next();
    at_ = saved;
    return t;
  }

 private:
  std::string_view line_;
  size_t at_ = 0;
};

// Reads "number" or "number/role" and leaves the separator after it for the caller. A failure is
// logged here, so callers just return false.
bool ParseRightsItem(Lexer& lex, StorageErrorContext& ctx, const std::string& key, tagStatRightInfo& item) {
  const Token n = lex.Next();
  if (n.kind != Tok::Number) {
    LogStorageError(ctx, kRightsSection, key.c_str(), "в описании параметра на поз~%d вместо %s ожидался номер",
                    static_cast<int>(n.pos), n.text.c_str());
    return false;
  }
  // The fields are the ESR code, role, station number, right and type_for_hem. Without "/role" the
  // role stays 0, which FindRightsStation takes as fitting a station of any role; the number stays
  // 0 until ResolveRightsItems fills it.
  item = tagStatRightInfo{n.number, 0, 0, 0, 0};
  if (lex.Peek().kind != Tok::Slash) return true;
  lex.Next();
  const Token w = lex.Next();
  if (w.kind != Tok::Role) {
    LogStorageError(ctx, kRightsSection, key.c_str(), " в описании параметра на поз~%d ожидалось описание роли",
                    static_cast<int>(w.pos));
    return false;
  }
  // The lexer has accepted words of both tables, but an item may name just those of the first.
  // "31/ДСЦ" therefore gets this far, gives 0 and is refused.
  const int32_t flags = ParseStationRoles(w.text, true);
  if (flags == 0) {
    LogStorageError(ctx, kRightsSection, key.c_str(), "Мнемосхема %d/%s отсутствует в композиции.", n.number,
                    w.text.c_str());
    return false;
  }
  item.StationRole = flags;
  return true;
}

// Logs and decides nothing: some callers carry on after it, others give the line up.
void LogSeparator(StorageErrorContext& ctx, const std::string& key, const Token& t) {
  LogStorageError(ctx, kRightsSection, key.c_str(), " в описании параметра на поз=%d %s", static_cast<int>(t.pos),
                  kExpectedSeparator);
}

// The station of a rights item: its position in the list, -1 when missing,
// -2 when ambiguous.
int FindRightsStation(const tagStatRightInfo& item, const std::vector<StationHeader>& stations) {
  if (item.StationNum > 0 && static_cast<size_t>(item.StationNum) <= stations.size()) return item.StationNum - 1;
  int found = -1;
  for (size_t i = 0; i < stations.size(); ++i) {
    const StationHeader& h = stations[i];
    if (h.Esr() != item.StationESR) continue;
    if (h.Roles() != 0 && item.StationRole != 0 && (h.Roles() & item.StationRole) == 0) continue;
    if (found >= 0) return -2;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

// Builds the key under which a role's rights and hem list are looked up, for example "ДНЦ(2004)".
std::string RoleKey(const PolygonRole& role) {
  return Cp1251ToUi(role.roleName) + "(" + std::to_string(role.stationEsr) + ")";
}

// Turns a line into rights items, with type_for_hem 1 and 2 marking the outer ends of a chain. For
// a role of type 2 at station 20, "10..20-30..40" gives 10 with right 1 and mark 1, then 20 and 30
// with right 2, then 40 with right 1 and mark 2. False means the role cannot be used; items
// already pushed stay in role.rights, and the caller drops the role.
bool ParseRightsLine(PolygonRole& role, StorageErrorContext& ctx, const std::string& key, std::string_view line) {
  role.rights.clear();
  const int32_t t = role.type, e = role.stationEsr;
  // A role of type 1 has its own code as the first item before anything is parsed, so a blank line
  // still leaves it one right. A blank line leaves a role of type 2 with none.
  if (t == 1) role.rights.push_back({e, 1, 0, 2, 0});
  Lexer lex(line);
  if (lex.Peek().kind == Tok::End) return true;

  for (;;) {
    // A chain: its first item and what follows it.
    tagStatRightInfo item{};
    if (!ParseRightsItem(lex, ctx, key, item)) return false;
    Token last = lex.Next();
    if (last.kind == Tok::DotDot) {
      item.right = 1;
      item.type_for_hem = 1;
    } else if (last.kind == Tok::Minus) {
      item.right = 2;
    } else if (last.kind != Tok::End) {
      LogSeparator(ctx, key, last);
    }
    // The role's own station keeps control even as the left end of a chain: right 1 from ".."
    // becomes 3.
    if (t == 2 && item.StationESR == e) item.right |= 2;
    role.rights.push_back(item);
    if (last.kind == Tok::End) return true;

    // The chain's controlled stations, joined by '-'.
    while (lex.Peek().kind != Tok::End) {
      tagStatRightInfo next{};
      if (!ParseRightsItem(lex, ctx, key, next)) return false;
      next.right = 2;
      role.rights.push_back(next);
      last = lex.Next();
      if (last.kind != Tok::Minus) break;
    }

    switch (last.kind) {
      // The station after ".." closes the chain and is viewed, not controlled.
      case Tok::DotDot: {
        tagStatRightInfo k{};
        if (!ParseRightsItem(lex, ctx, key, k)) return false;
        k.right = 1;
        k.type_for_hem = 2;
        const Token v = lex.Next();
        if (v.kind == Tok::End) {
          role.rights.push_back(k);
          return true;
        }
        if (v.kind == Tok::Semicolon || v.kind == Tok::Comma) {
          // 10 is 8 + 2 and 6 is 4 + 2: the separator is added to the end mark, so the test of the
          // two low bits in ResolveRightsItems still sees a chain end.
          k.type_for_hem = v.kind == Tok::Semicolon ? 10 : 6;
          role.rights.push_back(k);
          if (lex.Peek().kind == Tok::End) return true;
          continue;  // a new chain
        }
        LogSeparator(ctx, key, v);
        return true;
      }
      case Tok::End:
        return true;
      case Tok::Semicolon:
        // back() is the controlled station just pushed. 8, like 4 below, leaves the two low bits
        // clear, so this item still counts as an inner one and is logged if its station is
        // missing.
        role.rights.back().type_for_hem = 8;
        return true;
      case Tok::Comma:
        role.rights.back().type_for_hem = 4;
        return true;
      default:
        LogSeparator(ctx, key, last);
        return false;
    }
  }
}

// Ties each item to a station and completes the half it lacks, code or number. It has to run after
// the rights are filled in. Items that find no station, or more than one, stay in the list
// unchanged.
void ResolveRightsItems(std::vector<PolygonRole>& roles, const std::vector<StationHeader>& stations,
                        StorageErrorContext& ctx) {
  for (PolygonRole& role : roles) {
    const std::string key = RoleKey(role);
    for (tagStatRightInfo& item : role.rights) {
      const int at = FindRightsStation(item, stations);
      if (at == -2) {
        LogStorageError(ctx, kRightsSection, key.c_str(),
                        "неправильно описаны права для роли %s - \nстанция с кодом %d не единственная в композиции "
                        "надо указать роль",
                        key.c_str(), item.StationESR);
        continue;
      }
      if (at < 0) {
        // A chain end may lie outside the composition, so its absence passes without a message; a
        // missing inner station is logged.
        if ((item.type_for_hem & 3) == 0)
          LogStorageError(ctx, kRightsSection, key.c_str(),
                          "неправильно описаны права для роли %s - \nстанция с кодом %d для роли %s отсутствует в "
                          "композиции",
                          key.c_str(), item.StationESR, RoleListText(item.StationRole).c_str());
        continue;
      }
      const StationHeader& h = stations[at];
      // The code is the leading half: when it is set the number is rewritten to the 1-based
      // position, and just an item without a code takes it from the station.
      if (item.StationESR != 0)
        item.StationNum = at + 1;
      else if (item.StationNum != 0)
        item.StationESR = h.Esr();
      // A station that names no roles serves any role, as it does when the
      // roles are made and when its rights are looked up; only a station
      // that names other roles gives this role the view alone.
      if (h.Roles() != 0 && (role.type & h.Roles()) == 0) item.right = (item.right & ~6) | 1;
    }
  }
}

// Orders the roles by the keys of the file, then reads their rights. False with the roles
// untouched means the file could not be loaded; a missing section also gives false but empties the
// list.
bool CheckRolesAgainstPolygon(const std::string& rightsFile, std::vector<PolygonRole>& roles,
                              const std::vector<StationHeader>& stations) {
  IniFile ini;
  if (rightsFile.empty() || !ini.Load(rightsFile)) return false;
  StorageErrorContext ctx(rightsFile);
  const auto keys = ini.Section(kRightsSection);
  if (!keys) {
    LogStorageError(ctx, nullptr, nullptr, "В файле %s отсутствует раздел %s", rightsFile.c_str(), kRightsSection);
    roles.clear();
    return false;
  }

  // Ordering pass: the described roles come first, in the order of the keys.
  size_t placed = 0;
  for (const IniEntry& entry : *keys) {
    if (entry.key.find(kNoHemKey) != std::string::npos) continue;
    const size_t open = entry.key.find('(');
    const std::string word = entry.key.substr(0, open);
    const int32_t code = open == std::string::npos ? 0 : std::atoi(entry.key.c_str() + open + 1);
    const int32_t flags = word.size() > kMaxKeyWord ? 0 : ParseStationRoles(word, false);
    // An empty word passes this test, but its flags of 0 match no role below, so it ends in the
    // message about the missing station.
    if (flags == 0 && !word.empty()) {
      LogStorageError(ctx, kRightsSection, entry.key.c_str(), "Роль %s отсутствует в списке допустимых должностей: %s",
                      word.c_str(), AllowedRolesText().c_str());
      continue;
    }
    // The search starts behind the placed roles, so a repeated key cannot claim the same role
    // twice.
    size_t found = placed;
    while (found < roles.size() && !((roles[found].type & flags) && roles[found].stationEsr == code)) ++found;
    if (found == roles.size()) {
      LogStorageError(ctx, kRightsSection, entry.key.c_str(),
                      "Для роли %s отсутствует станция либо в описании полигона либо в композиции", word.c_str());
      continue;
    }
    // RoleKey builds the key for the rights pass from this name. Four bytes hold the longest role
    // word of the tables.
    roles[found].roleName = word.substr(0, 4);
    std::swap(roles[placed], roles[found]);
    ++placed;
  }

  // Rights pass.
  const std::string noHem = ini.Value(kRightsSection, kNoHemKey).value_or("");
  size_t described = 0;
  for (size_t i = 0; i < roles.size();) {
    PolygonRole& role = roles[i];
    const std::string key = RoleKey(role);
    // Bit 1 of options makes HemListOfRole refuse the role's list, even if one is read below.
    if (!noHem.empty() && noHem.find(key) != std::string::npos) role.options |= 1;
    if (auto line = ini.Value(kRightsSection, key)) {
      ++described;
      if (!ParseRightsLine(role, ctx, key, *line)) {
        // The erase moves the next role into place i, so the loop goes on without advancing, and
        // role must not be used after it.
        roles.erase(roles.begin() + static_cast<long>(i));
        continue;
      }
    }
    if (auto hem = ini.Value("ГИД", key)) role.hemList = *hem;
    ++i;
  }
  // When every role had a line, one with a blank line may stay with empty rights, the state that
  // DefaultRoleRights fills.
  if (described < roles.size())
    std::erase_if(roles, [](const PolygonRole& r) { return r.rights.empty(); });
  ResolveRightsItems(roles, stations, ctx);
  return !roles.empty();
}

// Fills roles that have no rights yet and leaves the others alone. Type 2 gets its own station and
// its neighbours in each area that holds it; type 1 gets the whole area whose code is its own.
bool DefaultRoleRights(std::vector<PolygonRole>& roles, const std::vector<PolygonArea>& areas,
                       const std::vector<StationHeader>& stations, const std::string& contextPath) {
  StorageErrorContext ctx(contextPath);
  for (PolygonRole& role : roles) {
    if (!role.rights.empty()) continue;
    if (role.type == 2) {
      for (const PolygonArea& area : areas) {
        const auto& list = area.stations;
        size_t j = 0;
        // A zero number or code identifies nothing, so it is not compared; otherwise unrelated
        // entries with 0 would match.
        while (j < list.size() && !((role.stationNumber != 0 && list[j].number == role.stationNumber) ||
                                    (role.stationEsr != 0 && list[j].esr == role.stationEsr)))
          ++j;
        if (j == list.size()) continue;
        // The area's first entry stands for the area and is never given.
        if (j >= 2) role.rights.push_back({list[j - 1].esr, 515, list[j - 1].number, 1, 1});
        if (j >= 1) role.rights.push_back({list[j].esr, 515, list[j].number, 3, 0});
        if (j + 1 < list.size()) role.rights.push_back({list[j + 1].esr, 515, list[j + 1].number, 1, 2});
        if (role.rights.size() < 3) role.options |= 1;
      }
    } else if (role.type == 1) {
      for (const PolygonArea& area : areas) {
        if (area.code != role.stationEsr) continue;
        // The marks alternate over the fictitious and approach stations of an area: the first gets
        // 1, the second 2, the third 1 again. Stations between them do not change the turn.
        int32_t mark = 1;
        for (const AreaStation& s : area.stations) {
          if (s.type == STAT_FICT || s.type == STAT_APPROACH) {
            role.rights.push_back({s.esr, 515, s.number, 1, mark});
            mark = mark == 1 ? 2 : 1;
          } else {
            role.rights.push_back({s.esr, 515, s.number, 3, 0});
          }
        }
      }
    }
  }
  ResolveRightsItems(roles, stations, ctx);
  return !roles.empty();
}

namespace {
// Here the type must be equal, not just share a bit, and the first match in the record is taken.
const PolygonRole* FindRole(const PolygonRecord& record, const tagGameRole& wanted) {
  for (const PolygonRole& r : record.roles)
    if (r.stationEsr == wanted.StationESR && r.type == wanted.type) return &r;
  return nullptr;
}
}  // namespace

// Gives the caller a copy of the rights, to be freed with CoTaskMemFree. When the result is false
// and both pointers were given, they hold null and 0.
bool RightsOfRole(const PolygonRecord& record, const tagGameRole& wanted, tagStatRightInfo** out, int32_t* count) {
  if (!out || !count) return false;
  *out = nullptr;
  *count = 0;
  const PolygonRole* role = FindRole(record, wanted);
  if (!role || role->rights.empty()) return false;
  auto* array = static_cast<tagStatRightInfo*>(CoTaskMemAlloc(sizeof(tagStatRightInfo) * role->rights.size()));
  if (!array) return false;
  std::copy(role->rights.begin(), role->rights.end(), array);
  *out = array;
  *count = static_cast<int32_t>(role->rights.size());
  return true;
}

// Returns the hem list as a zero-terminated copy for the caller to free with CoTaskMemFree. The
// length counts the zero, so a list of 10 bytes gives 11.
bool HemListOfRole(const PolygonRecord& record, const tagGameRole& wanted, uint8_t** out, int32_t* length) {
  if (!out || !length) return false;
  *out = nullptr;
  *length = 0;
  const PolygonRole* role = FindRole(record, wanted);
  if (!role || (role->options & 1) || role->hemList.empty()) return false;
  auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(role->hemList.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, role->hemList.c_str(), role->hemList.size() + 1);
  *out = copy;
  *length = static_cast<int32_t>(role->hemList.size() + 1);
  return true;
}

}  // namespace vaultkeep
