// The button kinds: the name's characters, the station's route-button mode
// and, for the lock lamps, the type of the element that bears the name.
#include <cstring>

#include "interlocking/Buttons.h"
#include "interlocking/ElementAccess.h"
#include "ButtonNames.h"

namespace {

using buttonnames::StartsWithNoCase;

// The word followed by the name's own station suffix.
bool IsStationWord(const std::string& name, const char* word) {
  return name.size() == std::strlen(word) + 1 && name.compare(0, name.size() - 1, word) == 0;
}

struct PrefixKind {
  const char* prefix;
  ButtonKind kind;
};
// In this order: "ooc_bell_bn" before "ooc_bell", so the longer name wins.
constexpr PrefixKind kPrefixKinds[] = {
    {"ВАРИ", 5},    {"hill", 19},    {"ooc_bell_bn", 21}, {"ooc_bell", 20}, {"___СУ_", 22}, {"___ОСУ_", 22},
    {"РУ_", 22},    {"РОН", 23},     {"РОЧ", 23},         {"ОРОН", 23},     {"ОРОЧ", 23},
};

ButtonKind KindOfFirstCharacter(char c) {
  switch (c) {
    case '~': return 0;
    case '=': case '^': return 5;
    case '+': case '-': return 6;
    case '!': return 7;
    case '?': return 8;
    case '#': return 9;
    case ' ': return 12;
    case 'k': return 13;
    default: return -1;
  }
}

}  // namespace

ButtonKind ClassifyButton(const std::string& name, int32_t routeButtonMode) {
  if (name.empty()) return 0;
  const char first = name[0];
  if (first == '~' && routeButtonMode == 1) return 1;
  if (first == '~' && routeButtonMode == 2) return 2;
  if (first == '=' && routeButtonMode == 1) return 3;
  if (first == '=' && routeButtonMode == 2) return 4;
  if (const ButtonKind k = KindOfFirstCharacter(first); k >= 0) return k;
  for (const PrefixKind& p : kPrefixKinds)
    if (StartsWithNoCase(name, p.prefix)) return p.kind;
  if (first == 'A') return name.size() > 1 && name[1] == 'A' ? 10 : 11;
  if (IsStationWord(name, "nabor_can")) return 14;
  if (IsStationWord(name, "route_can")) return 15;
  if (name.find("wk") != std::string::npos) return IsStationWord(name, "wk") ? 16 : 17;
  if (IsStationWord(name, "man_can")) return 18;
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) != 0) {
    switch (image.OBJTYPE) {
      case 22: return 24;
      case 24: return 25;
      case 23: return 26;
      default: break;
    }
  }
  if (first != 0 && std::strchr("xybzw", first) != nullptr) return 27;
  return 0;
}
