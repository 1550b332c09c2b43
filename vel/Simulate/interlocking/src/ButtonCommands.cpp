// The button command interpreter: one command (a button name pressed or
// released) goes to the work of its button kind.
#include <boost/format.hpp>
#include <cstring>

#include "ButtonNames.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Buttons.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/HeldButtons.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "qzlib/ModelSettings.h"

namespace {

std::string WithSuffix(const char* word, char suffix) {
  return buttonnames::WithSuffix(word, static_cast<unsigned char>(suffix));
}


void RouteButton(const std::string& name, int32_t context, int32_t requestIndex) {
  // While the station's route_can object is on, a route button cancels instead of setting. The
  // station is the last character of the name.
  if (ObjectStateByName(WithSuffix("route_can", name.back())) != 0) {
    CancelRouteFromSignal(name);
    return;
  }
  // A non-zero context tries first to reopen the signal, whose name is the button's without its
  // first character. If that succeeds the press is used up; otherwise it counts as the next button
  // of a route.
  if (context != 0 && ReopenSignal(name.substr(1), requestIndex) != 0) return;
  AddRouteButton(name, requestIndex, context);
}

// "hill", a sign and the hump signal's name.
void HumpSignalButton(const std::string& name) {
  // Six characters are the shortest usable name: "hill+5" has its sign at index 4 and the signal
  // name "5" from index 5.
  if (name.size() < 6) return;
  recstore::ObjRec image{};
  const recstore::DbAddr at = FindObjectByName(name.substr(5), &image);
  if (at == 0) return;
  uint8_t state = 0;
  switch (name[4]) {
    case '+': state = 1; break;
    case '-': state = 2; break;
    case '0': state = 0; break;
    // An unknown sign is logged and the state stays 0, the same as for '0'.
    default:
      LogError("некорректное имя кнопки %s для управления горочным светофором", name.c_str());
      break;
  }
  // Nature 2 is required before anything is written, so a name that finds some other object
  // changes nothing.
  if (image.OBJ_NATURE != 2) return;
  SetObjectState(image.HARD_POS, state);
  NotifySignalChange(at, 0);
}

// Kinds 24 to 26: the lamp's index goes into the station record, then the
// lamp takes the press.
void LockLampButton(const std::string& name, ButtonKind kind, int press, StationRecord& station) {
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0) return;
  // A reference, so the assignment below goes straight into the caller's station record. That
  // happens on a release as well as on a press.
  int32_t& slot = kind == ButtonKind::LockAllLamp ? station.LockAllLamp : kind == ButtonKind::LockOddLamp ? station.LockOddLamp : station.LockEvenLamp;
  slot = image.HARD_POS;
  SetObjectState(image.HARD_POS, press != 0 ? 1 : 0);
}

// A release while the lamp shows a running cancel that has no list left
// switches it off; at a station without a request it is left as it is.
void ManualCancelButton(const std::string& name, int press, int32_t requestIndex) {
  // A press starts the cancel and ends here; the lamp is touched on a release alone.
  if (press != 0) {
    StartManualCancel(static_cast<unsigned char>(name.back()));
    return;
  }
  const std::string lamp = WithSuffix("man_can", name.back());
  // The request index is tested before it is used, as it may be negative for a station without a
  // request.
  if (ObjectStateByName(lamp) == 1 && requestIndex >= 0 && !RequestHasManualCancelList(requestIndex))
    SetLampStateByName(lamp, 0);
}

// A command that would be an impossible state of the program's own model
// arrives from a text: logged and refused.
void Refuse(const char* why, const std::string& name) {
  LogError("Команда кнопки \"%s\" отвергнута: %s", name.c_str(), why);
}

// The name must not be empty, since its last character is read at once; ExecuteButtonCommand sees
// to that. Some kinds act on a press alone and ignore the release, others pass both on to their
// handler.
void RunKind(ButtonKind kind, const std::string& name, int press, int32_t context, int source,
             StationRecord& station, int32_t requestIndex) {
  // Any non-zero press becomes 1, so a lamp or object state never receives another number.
  const uint8_t on = press != 0 ? 1 : 0;
  const char suffix = name.back();
  switch (kind) {
    case ButtonKind::None: break;
    case ButtonKind::TildeRefused: Refuse("кнопка \"~\" на станции с режимом кнопок 1", name); break;
    case ButtonKind::TildeCancel: if (press) CancelRouteByTilde(name); break;
    case ButtonKind::HeldRouteButton: ButtonRouteRCHolded(name, 0).Action(press); break;
    case ButtonKind::SignalRoute:
      if (press)
        SetRouteFromSignalButton(name, context);
      else
        CancelRouteFromSignal(name);
      break;
    case ButtonKind::Route: if (press) RouteButton(name, context, requestIndex); break;
    case ButtonKind::SwitchThrow:
      // A red cap on the button blocks the throw. The first character goes along separately as the
      // wanted action, the rest is the switch name, and the last argument is 0 under an external
      // trainer.
      if (press && !IsRedCapSet(name)) ThrowSwitchByButton(name.substr(1), name[0], ExternalTrainer() ? 0 : 1);
      break;
    case ButtonKind::SwitchControl: if (press && !IsRedCapSet(name)) SwitchControlButton(name.substr(1)); break;
    case ButtonKind::ManualCancelMark:
      // The order matters: the mark is made on each press, whatever the settings. The cancel
      // itself starts here only if the mark succeeded and both settings are on.
      if (press && MarkManualCancel(name) && ExternalTrainer() && SouthernProtocol())
        StartManualCancel(static_cast<unsigned char>(suffix));
      break;
    case ButtonKind::HeldPrompt: ButtonPromptHolded(name, 0).Action(press); break;
    case ButtonKind::GroupRoute: GroupRouteButton(name, press); break;
    case ButtonKind::AutoAction: AutoActionButton(name, press); break;
    case ButtonKind::BlankName: Refuse("имя кнопки начинается с пробела", name); break;
    case ButtonKind::Lamp: SetLampStateByName(name, on); break;
    case ButtonKind::PendingRequestCancel: if (press) CancelPendingRequest(requestIndex); break;
    case ButtonKind::RouteCancelMode: RouteCancelModeButton(static_cast<unsigned char>(suffix), on); break;
    case ButtonKind::WkLamp: SetLampStateByName(WithSuffix("wk", suffix), on); break;
    case ButtonKind::WkState: SetObjectStateByName(name, on); break;
    case ButtonKind::ManualCancel: ManualCancelButton(name, press, requestIndex); break;
    case ButtonKind::HumpSignal: HumpSignalButton(name); break;
    // The station is the ninth character, not the last one; a name of eight characters or fewer
    // passes 0.
    case ButtonKind::BellSilence: SilenceBellAt(static_cast<unsigned char>(name.size() > 8 ? name[8] : 0)); break;
    case ButtonKind::BellOffLamp: ToggleBellOffLamp(name, on); break;
    case ButtonKind::ControlMode: ControlModeButton(name, press, source); break;
    case ButtonKind::DispatcherPermission: DispatcherPermissionButton(name, press); break;
    case ButtonKind::LockAllLamp:
    case ButtonKind::LockOddLamp:
    case ButtonKind::LockEvenLamp: LockLampButton(name, kind, press, station); break;
    case ButtonKind::Block: HandleBlockButton(name, press, 0); break;
    default: LogError("Сбой системы:#%s=> %s : %d", "vel/Simulate/Buttons", "\"Too more knob types (+dmp)\"", __LINE__); break;
  }
}

}  // namespace

bool ExternalTrainer() { return CurrentModelSettings().ExternalTrainer(); }
bool SouthernProtocol() { return CurrentModelSettings().SouthernProtocol(); }

std::string ButtonCommandTraceLine(const std::string& name, ButtonKind kind, int press) {
  return (boost::format("кнопка %s вид %d нажата %d") % name % static_cast<int>(kind) % (press != 0 ? 1 : 0)).str();
}

// Checks the text, finds the station, classifies the name and runs the kind. A null or empty text
// is dropped silently, while a name that is too long or has no station is logged and refused.
void ExecuteButtonCommand(const char* text, int press, int context, int source) {
  ModelAccessScope access;
  // Reads at most one character past the limit. That is enough to tell a name that just fits from
  // a longer one without running through an unbounded text.
  const size_t length = text ? strnlen(text, kButtonNameLimit + 1) : 0;
  if (length == 0) return;
  const std::string name(text, length);
  if (length > kButtonNameLimit) {
    Refuse("имя длиннее 12 символов", name);
    return;
  }
  StationRecord* station = SeGlobal().Station(static_cast<unsigned char>(name.back()));
  if (!station) {
    Refuse("нет станции с таким номером", name);
    return;
  }
  const int32_t requestIndex = RequestIndexOfStation(static_cast<unsigned char>(name.back()));
  // Stands after the refusals, so the counter takes neither refused commands nor releases.
  if (press != 0) IncrementMasterCounter(name);
  // The same name can be a different kind at another station, because the station's
  // RouteButtonMode takes part; the station must therefore be found first.
  const ButtonKind kind = ClassifyButton(name, station->RouteButtonMode);
  DebugTrace().Print(ButtonCommandTraceLine(name, kind, press));
  RunKind(kind, name, press, context, source, *station, requestIndex);
}
