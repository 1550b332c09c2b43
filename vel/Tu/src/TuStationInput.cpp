// The telecontrol input of the station windows: code keys, switch clicks,
// station cells, bound objects and the confirmation of a chosen command.
#include "Tu/TuStationInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Tu/TuDirectionKeys.h"
#include "Tu/TuExecute.h"
#include "Tu/TuKeyInput.h"
#include "Tu/TuWindows.h"
#include "engine/CommandRoad.h"
#include "interlocking/ControlModes.h"
#include "movement/ErrorTable.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr uint8_t kSwitchType = 2;
constexpr uint8_t kTrackType = 1;
constexpr uint8_t kSignalPartType = 3;
constexpr uint8_t kShuntSignalType = 6;
constexpr uint32_t kModeSix = 0x20;
constexpr int kAnswerPlus = 363, kAnswerMinus = 472;

// An index outside the model memory reads as state 0.
uint8_t ObjectStateByIndex(int16_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return memory.Contains(index) ? memory.Live()[size_t(index)] : 0;
}

bool ModeSix(const TuSystem& system) { return (system.parameters.Modes() & kModeSix) != 0; }

// Cursor and keys are reset together, so the cursor does not go on showing a sequence that was
// dropped.
void Idle(TuStationView& view) {
  view.TuSetCursor(0);
  view.TuKeys().Clear();
}

std::string BaseNameOf(const o_base& object) { return object.BaseName(); }

// The station whose telecontrol number follows the two dots of a cell's
// text, 0 when the text is no station cell.
int32_t StationOfCell(const std::string& text) {
  // The text "..12" gives 12. A text of just two dots is too short, and "..abc" also gives 0
  // because no digits follow.
  if (text.size() < 3 || text[0] != '.' || text[1] != '.') return 0;
  return std::atoi(text.c_str() + 2);
}

// The answer of the confirmation, 10 or 100 for instance, is passed on as the kind of execution.
void ExecuteConfirmed(CommandRoad& road, const TuCommand& record, int kind) {
  TuSystem& system = TheTuSystem();
  ExecuteTuCommand(road, system.CurrentStation(), record, kind);
}

// The command the keys completed, by the telecontrol kind.
void RunCompleted(TuStationView& view, const TuCommand& record, const o_base& object, bool firstKey) {
  TuSystem& system = TheTuSystem();
  const wl::TPoint point = view.TuMouseScreenPoint();
  switch (system.kind) {
    case TuKind::Don: {
      const int nature = uint8_t(object.OBJ_NATURE);
      // A single object of nature 2 or 4 does not run a command here. The caller has already
      // cleared the keys, so the click simply ends.
      if (firstKey && (nature == 2 || nature == 4)) return;
      PulseTuDirectionKeys(system, record);
      // Here the direction keys are set before the operator answers, while the Neva branch waits
      // for the answer.
      SetTuDirectionKeys(system, record);
      const int k = ConfirmTuCommand(view.TuWindow(), 0, point, record.textOffset, system.CurrentStation(), record);
      if (k != 0) ExecuteConfirmed(view.TuRoad(), record, k);
      return;
    }
    case TuKind::Neva: {
      PulseTuDirectionKeys(system, record);
      int k;
      if (!(record.flags & kTuFlagResponsible)) {
        k = ConfirmTuCommand(view.TuWindow(), 0, point, record.textOffset, system.CurrentStation(), record);
        if (k == 10 && system.OptionOn(kTuOptConfirmOrdinary)) SetTuDirectionKeys(system, record);
      } else {
        // For a responsible command ConfirmTuCommand answers 100 or 0, so k is 10 only when the
        // option is off and no window was shown. The direction keys are set in that case alone.
        k = system.OptionOn(kTuOptConfirmResponsible)
                ? ConfirmTuCommand(view.TuWindow(), 0, point, record.textOffset, system.CurrentStation(), record)
                : 10;
        if (k == 10) SetTuDirectionKeys(system, record);
      }
      if (k != 0) ExecuteConfirmed(view.TuRoad(), record, k);
      return;
    }
    case TuKind::None:
      // Tables are bound only with a kind; a command without one is the
      // program's own impossible state.
      SystemFailureAt("A", "vel/Tu/Codekey", 1);
  }
}

}  // namespace

// The profile key is the station number in decimal. An entry of 30 under key 12 turns 12 into 30;
// a missing, zero or negative entry leaves the number unchanged.
int32_t SubstituteStation(int32_t n) {
  char key[16];
  std::snprintf(key, sizeof key, "%d", int(n));
  const int substitute = ProfileReadInt("подмена", key, 0);
  return substitute > 0 ? substitute : n;
}

std::string StripCommandMark(const std::string& text, size_t capacity) {
  // The capacity counts a terminator, so 4 admits three characters. Longer text gives an empty
  // string and is not cut. Zero is tested first because capacity - 1 would wrap around.
  if (capacity == 0 || text.size() > capacity - 1) return {};
  if (text.empty()) return text;
  const unsigned char last = static_cast<unsigned char>(text.back());
  // One trailing mark is removed: "12d" becomes "12", and "12dd" becomes "12d".
  if (last == 'd' || last == 0x95 || last == 0xB0 || last == 0xB7) return text.substr(0, text.size() - 1);
  return text;
}

int TuCursorForObject(uint32_t address) {
  const o_base object(static_cast<recstore::DbAddr>(address));
  const int d = TheTuSystem().direction;
  const uint8_t type = uint8_t(object.OBJTYPE);
  switch (uint8_t(object.OBJ_NATURE)) {
    case 1: {
      if (type != kTrackType) return kTuCursorOther;
      // The one neighbour that is a signal part tells the direction.
      o_base neighbour;
      int found = 0;
      for (long i = 0, n = object.SlaveCount(); i < n; ++i) {
        o_base next;
        if (object.SlaveAt(i, next) && uint8_t(next.OBJTYPE) == kSignalPartType) {
          neighbour = next;
          ++found;
        }
      }
      // With no signal part, or with several, the neighbours give no clear direction.
      if (found != 1) return kTuCursorOther;
      const int ox = qz::Value(object.OBJ_X), oy = qz::Value(object.OBJ_Y);
      const int nx = qz::Value(neighbour.OBJ_X), ny = qz::Value(neighbour.OBJ_Y);
      // Compares x, or y when both objects share the same x. With direction 1, an object at x 10
      // and its neighbour at x 14 give forward; with direction 0 the same pair gives backward.
      const bool forward = ox == nx ? ((d == 1 && ny < oy) || (d == 0 && !(ny < oy)))
                                    : ((d == 1 && ox < nx) || (d == 0 && !(ox < nx)));
      return forward ? kTuCursorForward : kTuCursorBackward;
    }
    case 2: {
      if (type == kShuntSignalType) return kTuCursorOther;
      const int16_t w = qz::Value(object.EXTENT_WAY);
      return (d == 1 && w == 0) || (d == 0 && w != 0) ? kTuCursorForward : kTuCursorBackward;
    }
    case 8: return kTuCursorOther;
    // Other natures get 0, the same cursor that Idle sets.
    default: return 0;
  }
}

// Chooses the confirmation for ConfirmTuCommand: 0 is ordinary and 1 responsible, each with an
// option that can skip its window. The values 2, 3 and 4 lead to a window whatever the options
// say. The responsible flag is tested first and so outranks the kind of telecontrol.
int TuConfirmKind(const TuSystem& system, const TuCommand& record, const char* name, uint32_t object) {
  if (record.flags & kTuFlagResponsible) return 1;
  switch (system.kind) {
    case TuKind::Neva:
      if (object != 0 || record.code[3] == 0 || (name && std::strchr(name, '\xB0'))) return 0;
      return 2;
    case TuKind::Don: {
      // The lookup name is the byte 0xAF followed by the record's name, so "AB" is sought as 0xAF
      // "AB". The buffer leaves 9 bytes for the name field, and a larger field would overrun it.
      char companion[10] = {'\xAF'};
      std::memcpy(companion + 1, record.name, sizeof record.name);
      TuCommand found{};
      return FindTuCommandByName(companion, found, system.CurrentCommands()) == 1 ? 3 : 0;
    }
    case TuKind::None: break;
  }
  return 4;
}

// Returns 0 when nothing may be executed, 100 for a responsible command that may run, and 10 for
// an ordinary one whose window is skipped. Otherwise the answer of RunTuConfirmWindow is passed
// through.
int ConfirmTuCommand(wl::TWindow* parent, uint32_t object, wl::TPoint point, int32_t offset, int32_t station,
                     const TuCommand& record) {
  TuSystem& system = TheTuSystem();
  char name[100];
  // A command whose text cannot be produced is treated as not confirmed.
  if (!TuCodeToText(system, offset, name, sizeof name, station)) return 0;
  std::string title = ResourceText(kTextTuConfirmTitle).narrow;
  title += std::string(system.current.name, strnlen(system.current.name, sizeof system.current.name));
  // The cut comes before the object wording is added, so a long station name cannot push that
  // wording out.
  if (title.size() > 79) title.resize(79);
  if (object != 0) title += ResourceText(kTextTuConfirmObject).narrow;
  switch (const int which = TuConfirmKind(system, record, name, object)) {
    case 0:
      if (!system.OptionOn(kTuOptConfirmOrdinary)) return 10;
      return RunTuConfirmWindow(0, parent, point, title.c_str(), name, record);
    case 1:
      if (!system.OptionOn(kTuOptConfirmResponsible)) return 100;
      return RunTuResponsibleWindow(record, name, system.CurrentStation()) != 0 ? 100 : 0;
    default: return RunTuConfirmWindow(which, parent, point, title.c_str(), name, record);
  }
}

// Returns true when the name was one of the special keys, which keeps TuCodeKey from matching it
// as part of a command.
bool TuKeyCommand(TuStationView& view, int clickKind, const std::string& name) {
  TuSystem& system = TheTuSystem();
  const bool idle = view.TuKeys().count == 0;
  // The operator's own keys: telecontrol of the station off and on, and
  // the station's telesignal keys.
  if (clickKind == 1 && idle) {
    if (name == ResourceText(kTextTuOffKey).narrow) return ToggleStationTu(system);
    if (name == ResourceText(kTextTuTsLamp).narrow) return ToggleStationTs(system);
  }
  // Both arrays and the five consecutive key texts share one order. At i = 2 the third text goes
  // with kind 1 and kTuOptWindow1, so all three must be changed together.
  static constexpr int kKinds[] = {4, 5, 1, 2, 3};
  static constexpr int kUseOption[] = {kTuOptWindow4, kTuOptWindow5, kTuOptWindow1, kTuOptWindow2, kTuOptWindow3};
  for (int i = 0; i < 5; ++i) {
    if (name != ResourceText(kTextTuWindowKey4 + uint32_t(i)).narrow) continue;
    const int kind = kKinds[i];
    // The window opens only between commands and only for the station the view stands for, after
    // substitution. When a condition fails the key still counts as used.
    if (idle && system.windowKindLoaded[size_t(kind)] && system.OptionOn(kUseOption[i]) &&
        SubstituteStation(view.TuStationNumber()) == system.CurrentStation() &&
        HasTuCommandWindow(system.CurrentStation(), kind)) {
      OpenTuCommandWindow(view.TuWindow(), kind, system.current);
      view.TuRefresh();
    }
    return true;
  }
  return false;
}

// Takes one clicked object as the next key of a command. A zero address drops the keys entered so
// far. The first key may change the current station, and later keys are matched against that
// station's commands until the sequence fails or completes.
void TuCodeKey(TuStationView& view, uint32_t address, int clickKind, bool flag) {
  TuSystem& system = TheTuSystem();
  if (!system.ready) return;
  TuCodeKeyState& state = view.TuKeys();
  if (address == 0) {
    Idle(view);
    Mprintf(" ");
    return;
  }
  const o_base object(static_cast<recstore::DbAddr>(address));
  const uint8_t nature = uint8_t(object.OBJ_NATURE);
  if (flag && (nature & 0x02) && uint8_t(object.OBJTYPE) == kShuntSignalType) return;
  // The cast keeps a station number above 127 from turning negative.
  const int stationByte = static_cast<unsigned char>(object.Suffix());
  // Only the first key may switch stations; a switch in mid-sequence would match the earlier keys
  // against another table.
  if (state.count == 0 && stationByte != system.CurrentStation()) {
    int32_t station = stationByte;
    if (object.StationCode() < 1000) {
      TuCommand first{};
      // A station found through the key object takes precedence over the one in the object's
      // suffix.
      if (const int32_t keyed = FindTuCommandByKeyObject(system, address, first)) station = keyed;
    }
    SelectTuStation(system, station);
  }
  if (!system.parameters.IsAllowedObject(object.FullName())) return;
  if (TuKeyCommand(view, clickKind, BaseNameOf(object))) return;
  if (state.count == 0 && uint8_t(object.OBJTYPE) == kSwitchType) {
    TuCommand plus{}, minus{};
    // The result is a bit mask: 1 for plus, 2 for minus, 3 for both. The dialog disables the
    // button whose command is absent.
    const int found = FindSwitchCommands(address, plus, minus, system.CurrentCommands());
    if (found != 0 && system.OptionOn(kTuOptSwitchByMouse)) {
      const std::string text = std::string(ResourceText(kTextTuSwitchConfirm).narrow) + BaseNameOf(object);
      const int answer = RunMouseSwitchConfirm(view.TuWindow(), view.TuMouseScreenPoint(), text.c_str(), found);
      // The dialog was the confirmation, so 10 is passed directly and ConfirmTuCommand is not
      // asked again.
      if (answer == kAnswerPlus && (found & 1)) ExecuteConfirmed(view.TuRoad(), plus, 10);
      if (answer == kAnswerMinus && (found & 2)) ExecuteConfirmed(view.TuRoad(), minus, 10);
      view.TuRefresh();
    }
    // A switch as the first key ends here even when no command was found. As a later key it takes
    // part in the matching below.
    return;
  }
  // Keeps the index below within 0 to 3 and starts a new sequence after four keys.
  if (state.count >= 4) state.Clear();
  state.keys[state.count] = address;
  TuCommand found{};
  const bool firstKey = state.count == 0;
  switch (MatchTuKeySequence(state.keys, found, system.CurrentCommands())) {
    case 0:
      if (firstKey) {
        state.keys[0] = 0;
      } else {
        // Removes just the refused key, so the operator can try another after the earlier ones. In
        // mode six the whole sequence is dropped.
        state.keys[state.count] = 0;
        if (ModeSix(system)) {
          Idle(view);
          view.TuRefresh();
          Mprintf(" ");
        }
      }
      return;
    case 1:
      // The sequence is a valid beginning. The first key sets the cursor, and the count moves on
      // so that the next key gets its own slot.
      if (firstKey) view.TuSetCursor(found.routeObject == -4 ? kTuCursorIncompleteMark : TuCursorForObject(address));
      ++state.count;
      return;
    case 2:
      // In mode six a click of kind 0 does not run a completed command. The count has not moved,
      // so the same key clicked again with another kind can still complete it.
      if (clickKind == 0 && ModeSix(system)) {
        view.TuRefresh();
        return;
      }
      // The keys are used up: the next click starts a new command.
      Idle(view);
      RunCompleted(view, found, object, firstKey);
      view.TuRefresh();
      return;
    default:
      Idle(view);
      // The answer carries the error table's code (37) in the offset.
      LogError("Код-ключ: у станции ТУ %d нет таблицы команд (ошибка %d)", int(system.CurrentStation()),
               int(found.textOffset));
      ShowErrorCodeWarning(found.textOffset);
      view.TuRefresh();
      Mprintf(" ");
      return;
  }
}

// Filters a mouse click by options, control mode and rights, then selects a station or hands the
// object to TuCodeKey.
void TuStationClick(TuStationView& view, int clickKind) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || !system.OptionOn(kTuOptMouseControl)) return;
  if (view.TuRoad().Mode() == RoadMode::ViewOnly) return;
  const int station = view.TuStationNumber();
  const int32_t mode = StationControlModeOf(station);
  // Control modes are given only where the model is simulated; against
  // field equipment a station has none, and the dispatcher's code keys go
  // to the field as the command window's keys do.
  if (mode == 0 && (IsSimulatorMode() || view.TuRoad().Mode() != RoadMode::FieldEquipment)) return;
  // Control mode 2 admits only stations whose code is in the reserve control list.
  if (mode == 2 && std::find(system.reserveControlCodes.begin(), system.reserveControlCodes.end(),
                             StationCode(station)) == system.reserveControlCodes.end())
    return;
  const wl::TPoint cell = view.TuMouseCell();
  const o_base first(station, cell.x, cell.y);
  const int32_t selected = StationOfCell(first.BaseName());
  if (selected != 0) {
    if (clickKind == 0 && ModeSix(system)) return;
    // An unknown station number changes nothing, but the click is still used up.
    if (FindStationEntry(system, selected).station != 0) {
      view.TuKeys().Clear();
      SelectTuStation(system, selected);
    }
    return;
  }
  const int32_t rights = StationCommandRights(station);
  // Right 0x10 blocks the click unless one of 0x02, 0x04 or 0x20 is also present: 0x10 is refused,
  // while 0x12 and 0x00 pass.
  if ((rights & 0x10) && !(rights & 0x26)) return;
  const o_base sw(station, cell.x, cell.y, kSwitchType, 0);
  // A switch in the cell is preferred to the first object found there.
  uint32_t object = sw.Address() != 0 ? sw.Address() : first.Address();
  // An empty cell goes on only in mode six with a click kind other than 0. TuCodeKey then receives
  // address 0 and drops the pending keys.
  if (object == 0 && !(clickKind != 0 && ModeSix(system))) return;
  TuCodeKey(view, object, clickKind, false);
}

// Runs the command bound to an object, provided the object's state is 1. The view may be null; the
// confirmation then has no parent window and a default point.
void ExecuteObjectTuCommand(CommandRoad& road, uint32_t object, TuStationView* view) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || object == 0) return;
  TuCommand record{};
  if (FindTuCommandByObject(system, object, record) != 1) return;
  const o_base element(static_cast<recstore::DbAddr>(object));
  if (ObjectStateByIndex(qz::Value(element.HARD_POS)) != 1) return;
  if (view) Idle(*view);
  const int stationByte = static_cast<unsigned char>(element.Suffix());
  // The station is switched before confirmation and execution, since both use the current station.
  if (stationByte != system.CurrentStation()) SelectTuStation(system, stationByte);
  if (system.OptionOn(kTuOptConfirmBound)) {
    const wl::TPoint point = view ? view->TuMouseScreenPoint() : wl::TPoint{};
    const int answer = ConfirmTuCommand(view ? view->TuWindow() : nullptr, object, point, record.textOffset,
                                        system.CurrentStation(), record);
    if (answer == 10) {
      SetTuDirectionKeys(system, record);
      ExecuteTuCommand(road, system.CurrentStation(), record, 10);
    } else {
      // Any answer other than 10, a refusal included, pulses the direction keys; only a nonzero
      // one executes the command.
      PulseTuDirectionKeys(system, record);
      if (answer != 0) ExecuteTuCommand(road, system.CurrentStation(), record, answer);
    }
  } else {
    ExecuteTuCommand(road, system.CurrentStation(), record, 10);
  }
  if (view) view->TuKeys().Clear();
}

// Steps from the current station to the next one that can be selected. Window station codes
// outside 701 to 798 are ignored.
void SelectNextTuStation(int32_t windowStationCode, bool backwards) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || windowStationCode < 701 || windowStationCode > 798) return;
  const int32_t count = StationCount();
  int32_t n = system.CurrentStation();
  // The bound of count + 1 tries ends the walk when no station can be selected.
  for (int32_t tries = 0; tries <= count; ++tries) {
    n = backwards ? n - 1 : n + 1;
    // Backwards the walk covers 0 to count, forwards 1 to count. With five stations, stepping back
    // from 0 gives 5 and stepping forward from 5 gives 1.
    if (backwards && n < 0) n = count;
    if (!backwards && n > count) n = 1;
    // A return of 0 means the station was selected; any other value moves on to the next number.
    if (SelectTuStation(system, n) == 0) return;
  }
}
