// The settings lists of the train-graph link: "Запрос", "Полномочия" and
// the station-range lists. A wrong list gives its error text to the caller,
// which stops the start-up with it (or, for a station list, logs it).
#include <algorithm>
#include <cctype>
#include <cstring>

#include <boost/format.hpp>

#include "Net/HemNetState.h"
#include "qzlib/profile.h"

namespace {

const char* const kLinkSection = "СвязьГИД";
const char* const kRequestKey = "Запрос";
const char* const kRightsKey = "Полномочия";

enum class Tok { Number, Plus, Minus, Comma, OpenSq, CloseSq, OpenPar, ClosePar, OpenBr, CloseBr, End, Other };

struct Token {
  Tok kind = Tok::End;
  int32_t number = 0;
  size_t start = 0;  // where the token (after its white space) begins
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips white space, then reads one token; an "other" character is not
// consumed.
Token Next(const std::string& s, size_t& pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  Token t;
  t.start = pos;
  if (pos >= s.size()) return t;
  const char c = s[pos];
  if (c >= '0' && c <= '9') {
    int digits = 0;
    while (pos < s.size() && digits < 5 && s[pos] >= '0' && s[pos] <= '9') {
      t.number = t.number * 10 + (s[pos] - '0');
      ++pos;
      ++digits;
    }
    t.kind = Tok::Number;
    return t;
  }
  static const char kMarks[] = "+-,[](){}";
  static const Tok kKinds[] = {Tok::Plus,    Tok::Minus,    Tok::Comma,  Tok::OpenSq, Tok::CloseSq,
                               Tok::OpenPar, Tok::ClosePar, Tok::OpenBr, Tok::CloseBr};
  const char* m = std::strchr(kMarks, c);
  if (m && c) {
    t.kind = kKinds[m - kMarks];
    ++pos;
    return t;
  }
  t.kind = Tok::Other;
  return t;
}

template <typename... Args>
HemListResult Fail(const char* format, const Args&... args) {
  boost::format f(format);
  f.exceptions(boost::io::no_error_bits);
  (void)(f % ... % args);
  return {false, f.str()};
}

void Merge(std::vector<HemNetOwnStation>& table, int32_t code, int32_t value) {
  auto it = std::lower_bound(table.begin(), table.end(), code,
                             [](const HemNetOwnStation& e, int32_t c) { return e.code < c; });
  if (it != table.end() && it->code == code) it->flags |= value;
  else table.insert(it, {code, value});
}

struct RoleName {
  const char* name;
  int32_t value;
};
const RoleName kRoles[] = {
    {"Сервер_Отслеживания", 0x07}, {"АРМ_Предупреждений", 0x02}, {"АРМ_Окон", 0x04},
    {"АРМ_ДНЦ", 0x0E},             {"АРМ_ДСП", 0x16},            {"Наблюдатель", 0x20},
};

}  // namespace

HemListResult HemNetState::ParseRequests(const std::string& value) {
  if (RequestMask != 0) return {};
  const char* const fmt = "Ошибка [%s] %s=%s%s?";
  const size_t first = value.find_first_of("+{}");
  const std::string head = value.substr(0, first == std::string::npos ? value.size() : first);
  uint32_t mask = 0;
  size_t pos = 0;
  while (pos < value.size()) {
    const size_t mark = value.find_first_of("+{}", pos);
    if (mark == std::string::npos || value[mark] != '{')
      return Fail(fmt, kLinkSection, kRequestKey, "",
                  value.substr(pos, mark == std::string::npos ? std::string::npos : mark - pos));
    pos = mark + 1;
    // The names of one group, up to its "}".
    for (;;) {
      const size_t end = value.find_first_of("+{}", pos);
      std::string name = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      while (!name.empty() && IsBlank(name.back())) name.pop_back();
      while (!name.empty() && IsBlank(name.front())) name.erase(name.begin());
      if (name.empty()) {
        RequestMask = mask;
        return {};
      }
      if (name == "NX_ALL") {
        RequestMask = NX_ALL;
        return {};
      }
      static const std::pair<const char*, uint32_t> kNames[] = {
          {"NX_REAL", NX_REAL}, {"NX_WAYUSED", NX_WAYUSED}, {"NX_WARNING", NX_WARNING_BIT},
          {"NX_NORMGRA", NX_NORMGRA}, {"NX_ASOUP", NX_ASOUP}};
      bool known = false;
      for (const auto& [n, bit] : kNames)
        if (name == n) {
          mask |= bit;
          known = true;
        }
      if (!known || end == std::string::npos || value[end] == '{')
        return Fail(fmt, kLinkSection, kRequestKey, "", head);
      pos = end + 1;
      if (value[end] == '}') break;
    }
  }
  RequestMask = mask;
  return {};
}

char IniListParser(const std::string& text, size_t& pos, int32_t roleValue, const HemNetRoute& route,
                   HemListResult& result) {
  auto fail = [&](HemListResult r) {
    result = std::move(r);
    return char(0);
  };
  std::vector<HemNetOwnStation>& table = HemNetState::Instance().OwnStations;
  for (;;) {
    Token open = Next(text, pos);
    if (open.kind != Tok::OpenSq && open.kind != Tok::OpenPar)
      return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидалось ( или [.", kLinkSection,
                       kRightsKey, text, open.start));
    Token a = Next(text, pos);
    if (a.kind != Tok::Number)
      return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? Ожидался номер.", kLinkSection, kRightsKey, text));
    if (roleValue & 0x10) {
      Token close = Next(text, pos);
      if (close.kind != Tok::CloseSq)
        return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидалась ].", kLinkSection,
                         kRightsKey, text, close.start));
      Merge(table, a.number, roleValue);
    } else {
      if (Next(text, pos).kind != Tok::Minus)
        return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? Ожидался дефис.", kLinkSection, kRightsKey, text));
      Token b = Next(text, pos);
      if (b.kind != Tok::Number)
        return fail(
            Fail("Ошибка в ambrin.ini [%s] %s=...%s...? Ожидался номер.", kLinkSection, kRightsKey, text));
      Token close = Next(text, pos);
      if (close.kind != Tok::CloseSq && close.kind != Tok::ClosePar)
        return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидалась ] или ).", kLinkSection,
                         kRightsKey, text, close.start));
      if (a.number == b.number) {
        Merge(table, a.number, roleValue);
      } else {
        const std::vector<int32_t> path = route ? route(a.number, b.number) : std::vector<int32_t>{};
        if (path.empty())
          return fail(Fail("Ошибка в ambrin.ini \n[%s] %s=...? \nВ файле топологии не найден путь\nот станции %d "
                           "до станции %d",
                           kLinkSection, kRightsKey, a.number, b.number));
        for (size_t i = 0; i < path.size(); ++i) {
          int32_t v = roleValue;
          if (i == 0 && open.kind == Tok::OpenPar) v = 0x20;
          if (i + 1 == path.size() && close.kind == Tok::ClosePar) v = 0x20;
          Merge(table, path[i], v);
        }
      }
    }
    Token next = Next(text, pos);
    if (next.kind == Tok::Comma) continue;
    if (next.kind == Tok::Plus) return '+';
    if (next.kind == Tok::CloseBr) return '}';
    return fail(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидался + или }.", kLinkSection, kRightsKey,
                     text, next.start));
  }
}

HemListResult HemNetState::ParseRights(const std::string& value, const HemNetRoute& route, bool exchangeServer) {
  if (!OwnStations.empty()) return {};
  RoleMask = 0;
  OwnStations.clear();
  if (value.empty()) return {};
  size_t pos = 0;
  if (Next(value, pos).kind != Tok::OpenBr)
    return Fail("Ошибка в ambrin.ini [%s] %s=%s? Ожидался разделитель перед скобкой или скобка", kLinkSection,
                kRightsKey, value);
  HemNetStationTracked(0, false);
  while (pos < value.size()) {
    while (pos < value.size() && IsBlank(value[pos])) ++pos;
    if (pos >= value.size()) break;
    const size_t colon = value.find(':', pos);
    if (colon == std::string::npos)
      return Fail("Ошибка в ambrin.ini [%s] %s=%s. Ожидалось :", kLinkSection, kRightsKey, value.substr(pos));
    const std::string name = value.substr(pos, colon - pos);
    int32_t role = -1;
    for (const RoleName& r : kRoles)
      if (name == r.name) role = r.value;
    if (role < 0)
      return Fail("Ошибка в ambrin.ini [%s] %s=...%s...?", kLinkSection, kRightsKey, value.substr(pos));
    if (role == 0x07) {
      if (exchangeServer) role = 0x0F;
      HemNetStationTracked(0, true);
    }
    const std::string text = value.substr(colon + 1);
    size_t p = 0;
    HemListResult result;
    const char end = IniListParser(text, p, role, route, result);
    if (!result.ok) {
      OwnStations.clear();
      RoleMask = 0;
      return result;
    }
    RoleMask |= static_cast<uint32_t>(role);
    pos = colon + 1 + p;
    if (end == '}') return {};
    if (end != '+') break;
  }
  OwnStations.clear();
  RoleMask = 0;
  return Fail("Ошибка в ambrin.ini [%s] %s=...%s...?", kLinkSection, kRightsKey, value.substr(std::min(pos, value.size())));
}

HemListResult HemNetState::ParseStationList(const std::string& value, const char* section, const char* key,
                                            std::vector<HemStationRange>& list, const HemNetRoute& route,
                                            bool* filled) {
  list.clear();
  if (filled) *filled = false;
  if (value.empty()) return {};
  auto failed = [&](HemListResult r) {
    list.clear();
    return r;
  };
  size_t pos = 0;
  if (Next(value, pos).kind != Tok::OpenBr)
    return failed(
        Fail("Ошибка в ambrin.ini [%s] %s=%s? Ожидался разделитель перед скобкой или скобка", section, key, value));
  for (;;) {
    Token open = Next(value, pos);
    if (open.kind != Tok::OpenSq && open.kind != Tok::OpenPar)
      return failed(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидалась ( или [", section, key,
                         value.substr(open.start), open.start));
    Token a = Next(value, pos);
    if (a.kind != Tok::Number)
      return failed(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидался номер.", section, key,
                         value.substr(a.start), a.start));
    size_t afterNumber = pos;
    Token t = Next(value, pos);
    if (t.kind == Tok::Minus) {
      Token b = Next(value, pos);
      if (b.kind != Tok::Number)
        return failed(
            Fail("Ошибка в ambrin.ini [%s] %s=...%s...? Ожидался номер.", section, key, value.substr(b.start)));
      Token close = Next(value, pos);
      if (close.kind != Tok::CloseSq && close.kind != Tok::ClosePar)
        return failed(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидалась ] или )", section, key,
                           value.substr(close.start), close.start));
      if (a.number == b.number) {
        list.push_back({a.number, 1});
      } else {
        const std::vector<int32_t> path = route ? route(a.number, b.number) : std::vector<int32_t>{};
        if (path.empty())
          return failed(
              Fail("Ошибка в ambrin.ini [%s] %s=...%s...? Ожидалось описание участка.", section, key, value));
        for (size_t i = 0; i < path.size(); ++i) {
          int32_t in = 1;
          if (i == 0 && open.kind != Tok::OpenSq) in = 0;
          if (i + 1 == path.size() && close.kind != Tok::CloseSq) in = 0;
          list.push_back({path[i], in});
        }
      }
    } else {
      list.push_back({a.number, 1});
      // The token after a single station is passed over whatever it is; an
      // "other" character is not consumed by the tokenizer, so step over it.
      if (t.kind == Tok::Other) pos = t.start + 1;
      if (t.kind == Tok::End) pos = afterNumber;
    }
    Token next = Next(value, pos);
    if (next.kind == Tok::Comma) continue;
    if (next.kind == Tok::CloseBr) {
      if (filled) *filled = true;
      return {};
    }
    return failed(Fail("Ошибка в ambrin.ini [%s] %s=...%s...? На pos=%d ожидался + или }.", section, key,
                       value.substr(std::min(next.start, value.size())), next.start));
  }
}

HemListResult HemNetLoadLinkSettings(const HemNetRoute& route, bool exchangeServer) {
  if (!ProfileHasValue("ГИД", "лист")) return {};
  HemNetState& s = HemNetState::Instance();
  std::vector<char> buffer(4096 + 1);
  ProfileReadString(kLinkSection, kRequestKey, "{NX_ALL}", buffer.data(), 100);
  HemListResult r = s.ParseRequests(buffer.data());
  if (!r.ok) return r;
  ProfileReadString(kLinkSection, kRightsKey, "", buffer.data(), 4096);
  return s.ParseRights(buffer.data(), route, exchangeServer);
}
