// The button kinds: the name's characters, the station's route-button mode
// and, for the lock lamps, the type of the element that bears the name.
#include <cstring>
#include <optional>

#include "interlocking/Buttons.h"
#include "interlocking/ElementAccess.h"
#include "ButtonNames.h"

namespace {

using buttonnames::StartsWithNoCase;

// The word followed by the name's own station suffix.
bool IsStationWord(const std::string& name, const char* word) {
  // The last byte is left unchecked, since it carries the station number: "wk" followed by one
  // byte of any value passes, "wk" alone or with two more bytes does not. Letter case counts here,
  // unlike in the prefix table.
  return name.size() == std::strlen(word) + 1 && name.compare(0, name.size() - 1, word) == 0;
}

// A name that begins with the prefix, in either letter case, gets the kind. The first matching row
// wins.
struct PrefixKind {
  const char* prefix;
  ButtonKind kind;
};
// In this order: "ooc_bell_bn" before "ooc_bell", so the longer name wins.
constexpr PrefixKind kPrefixKinds[] = {
    {"ВАРИ", ButtonKind::Route},    {"hill", ButtonKind::HumpSignal},    {"ooc_bell_bn", ButtonKind::BellOffLamp}, {"ooc_bell", ButtonKind::BellSilence}, {"___СУ_", ButtonKind::ControlMode}, {"___ОСУ_", ButtonKind::ControlMode},
    {"РУ_", ButtonKind::ControlMode},    {"РОН", ButtonKind::DispatcherPermission},     {"РОЧ", ButtonKind::DispatcherPermission},         {"ОРОН", ButtonKind::DispatcherPermission},     {"ОРОЧ", ButtonKind::DispatcherPermission},
};

// An empty optional means "not decided, go on testing", while ButtonKind::None is a final answer:
// a name with '~' ends here and never reaches the element lookup.
std::optional<ButtonKind> KindOfFirstCharacter(char c) {
  switch (c) {
    case '~': return ButtonKind::None;
    case '=': case '^': return ButtonKind::Route;
    case '+': case '-': return ButtonKind::SwitchThrow;
    case '!': return ButtonKind::SwitchControl;
    case '?': return ButtonKind::ManualCancelMark;
    case '#': return ButtonKind::HeldPrompt;
    case ' ': return ButtonKind::BlankName;
    case 'k': return ButtonKind::Lamp;
    default: return std::nullopt;
  }
}

}  // namespace

// The tests run from the most specific to the most general, and the first hit decides. The
// route-button mode matters for '~' and '=' alone, and its values 1 and 2 must be tested before
// the first-character table, which would otherwise answer for both signs.
ButtonKind ClassifyButton(const std::string& name, int32_t routeButtonMode) {
  if (name.empty()) return ButtonKind::None;
  const char first = name[0];
  if (first == '~' && routeButtonMode == 1) return ButtonKind::TildeRefused;
  if (first == '~' && routeButtonMode == 2) return ButtonKind::TildeCancel;
  if (first == '=' && routeButtonMode == 1) return ButtonKind::HeldRouteButton;
  if (first == '=' && routeButtonMode == 2) return ButtonKind::SignalRoute;
  if (const std::optional<ButtonKind> k = KindOfFirstCharacter(first)) return *k;
  for (const PrefixKind& p : kPrefixKinds)
    if (StartsWithNoCase(name, p.prefix)) return p.kind;
  if (first == 'A') return name.size() > 1 && name[1] == 'A' ? ButtonKind::GroupRoute : ButtonKind::AutoAction;
  if (IsStationWord(name, "nabor_can")) return ButtonKind::PendingRequestCancel;
  if (IsStationWord(name, "route_can")) return ButtonKind::RouteCancelMode;
  // A name with "wk" anywhere in it is settled on this line, so the tests below never see it.
  if (name.find("wk") != std::string::npos) return IsStationWord(name, "wk") ? ButtonKind::WkLamp : ButtonKind::WkState;
  if (IsStationWord(name, "man_can")) return ButtonKind::ManualCancel;
  // The store is searched only after the tests on the characters have failed. The lookup answers
  // with the master's record where there is one, so the type compared is the master's.
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) != 0) {
    switch (image.OBJTYPE) {
      case 22: return ButtonKind::LockAllLamp;
      case 24: return ButtonKind::LockOddLamp;
      case 23: return ButtonKind::LockEvenLamp;
      default: break;
    }
  }
  // strchr also finds the closing zero of its string, so a name that starts with a zero byte would
  // count as a Block without the first test.
  if (first != 0 && std::strchr("xybzw", first) != nullptr) return ButtonKind::Block;
  return ButtonKind::None;
}
