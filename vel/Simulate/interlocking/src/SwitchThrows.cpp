// Switch throws: the checks, the button, route and crank throws, their
// completion by the timed commands and the crank handle's remote procedure.
#include "interlocking/SwitchThrows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "ButtonNames.h"
#include "RouteStore.h"
#include "interlocking/InterlockingCommands.h"
#include "Layout/LayoutHardware.h"
#include "Net/ClientMessages.h"
#include "Net/MsgBlocks.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/Tracks.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Buttons.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Routes.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/ModelSettings.h"
#include "recstore/engine.h"
#include "wl/types.h"

using recstore::DbAddr;

namespace {

constexpr int kSwitchNature = 4;
constexpr int kLampNature = 8;
// Event codes of the protocol: a switch throw (or a "!" press) and the
// attempt to throw a switch under a rolling unit.
constexpr uint8_t kEventSwitchThrow = 8;
constexpr uint8_t kEventSwitchEmergency = 11;
// The longest switch name that leaves room for "wk" in an element name.
constexpr size_t kAuxiliaryNameLimit = 10;

std::string NameOf(const recstore::ObjRec& image) {
  return std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME));
}

int StationOf(const std::string& name) { return buttonnames::StationOfName(name); }

uint8_t LiveState(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index > 0 && memory.Contains(index) ? memory.LiveView()[static_cast<size_t>(index)] : 0;
}

bool IsSwitch(const o_base& element) { return element.Address() != 0 && element.OBJ_NATURE == kSwitchNature; }

// The lamp "+N" or "-N" of the position.
std::string PositionLamp(int position, const std::string& name) { return (position == 2 ? "+" : "-") + name; }

void WriteSwitchEvent(const std::string& name, uint8_t code, uint32_t flags, DbAddr sw) {
  EventBody event{};
  event.kind = kEventCommand;
  event.station = static_cast<uint8_t>(StationOf(name));
  event.code = code;
  event.flags = flags;
  event.value = static_cast<int32_t>(sw);
  EventPro::Instance().Add(event);
}

// A throw attempted under a standing rolling unit: the protocol gets the
// emergency and the operator its text. On the server the text goes to the
// pupils who control the station; when none received it the server shows it
// as a pupil would.
void ReportThrowUnderUnit(const std::string& name, DbAddr sw) {
  WriteSwitchEvent(name, kEventSwitchEmergency, 0, sw);
  const std::string text = "АВАРИЙНАЯ СИТУАЦИЯ:\n Попытка перевода стрелки " + name.substr(0, name.size() - 1) +
                           "\nпод подвижным составом";
  if (ExchangeMode() == Exchange::Server) {
    const std::vector<uint8_t> block = CTxtMsgBlock(text, "Ошибка").Pack();
    if (SendToClientsWithRights(block.data(), block.size(), 'd', StationCodeByIndex(StationOf(name)), 6)) return;
  }
  MdiMessageBox(text.c_str(), "Ошибка", wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
}

// Whether the occupied section under the switch may be thrown over: the
// auxiliary throw element of the station ("wk" + suffix), else of the
// switch, must be on.
bool AuxiliaryThrowOn(const std::string& name) {
  recstore::ObjRec image{};
  if (FindObjectRecordByName(buttonnames::WithSuffix("wk", StationOf(name)), &image) == 0 &&
      AuxiliaryThrowElement(name, &image) == 0)
    return false;
  return StateOfRecord(image) != 0;
}

// Layout or panel hardware doubles the throw times when an exchange mode
// runs.
bool SlowThrows() {
  return ExchangeMode() != Exchange::Field &&
         (layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0);
}

// The settings that keep a completed button throw from lighting its lamp at
// an external trainer.
bool LampsFromOutside() { return SouthernProtocol() || CurrentModelSettings().NemanChannel(); }

// The motor current of a throw: the switch and each of its repeaters at a
// station whose code lies outside 700..799.
void AddMotorSamples(DbAddr sw, const std::string& name, bool namesake, bool allowed) {
  const int32_t duration = SingleSwitchThrowTime() * 1000, offset = GameClock::Instance().MillisInSecond();
  AmpermetrAddSamples(StationCodeByIndex(StationOf(name)), duration, offset, namesake, !allowed);
  for (int m = 1;; ++m) {
    const uint32_t repeater = SharingObjectAt(sw, m);
    if (repeater == 0) break;
    const int32_t code = StationCodeByIndex(static_cast<unsigned char>(o_base(repeater).Suffix()));
    if (code >= 700 && code <= 799) continue;
    AmpermetrAddSamples(code, duration, offset, namesake, !allowed);
  }
}

// Checks shared by the button and crank throws on an occupied section:
// 0 the throw goes on (the event's bits 0 and 1 to set), 1 the auxiliary
// element is missing or off, 2 a rolling unit stands there (the emergency
// was reported).
int OccupiedSectionCheck(const std::string& name, DbAddr sw, int32_t master, bool dryRun) {
  if (!AuxiliaryThrowOn(name)) return 1;
  if (IsUnderRollingStock(ObjectDbaByIndex(static_cast<uint16_t>(master))) != 0) {
    if (!dryRun) ReportThrowUnderUnit(name, sw);
    return 2;
  }
  return 0;
}

// A throw that starts withdraws the one still running on the switch: the
// point machine follows its last order, so an earlier throw cannot complete
// later over a route locked since.
void WithdrawPendingThrows(const std::string& name) {
  TimedCommandQueue& queue = TimedCommandQueue::Instance();
  for (DbAddr at : ObjectRecordsNamed(name))
    for (const TimedCommandKind kind : {kThrowPlusByButton, kThrowMinusByButton, kThrowPlusByRoute,
                                        kThrowMinusByRoute, kThrowPlusByCrank, kThrowMinusByCrank})
      while (queue.Remove(kind, static_cast<int32_t>(at))) {
      }
}

}  // namespace

bool SwitchThrowPending(DbAddr sw) {
  const o_base element(sw);
  if (element.Address() == 0) return false;
  TimedCommandQueue& queue = TimedCommandQueue::Instance();
  for (DbAddr at : ObjectRecordsNamed(o_switch(element).FullName()))
    for (const TimedCommandKind kind : queue.KindsOfObject(static_cast<int32_t>(at)))
      if (kind == kThrowPlusByButton || kind == kThrowMinusByButton || kind == kThrowPlusByRoute ||
          kind == kThrowMinusByRoute || kind == kThrowPlusByCrank || kind == kThrowMinusByCrank)
        return true;
  return false;
}

namespace {

// The position that the route holding the element wants of it, 0 when the
// claim names no route-object of the element.
int ClaimedPosition(DbAddr element, DbAddr claim) {
  DbAddr link = claim;
  if (routestore::TypeOf(claim) == recstore::ROUTE_REC) {
    link = 0;
    for (const RoutePair& pair : RouteObjects(claim))
      if (pair.object == element) link = pair.routeObject;
  }
  recstore::OrRec record{};
  return routestore::Read(link, record) ? record.OR_STATE : 0;
}

// Whether a throw due now may give the switch position n. The checks of the
// throw's start hold until it completes: a route locked over the switch in
// another position, a lit lock lamp, the flag-word lock, a red cap on the
// switch, an occupied section (unless the auxiliary throw element is on and
// no unit stands there) and, for the individual buttons' throws, an
// auto-action route keep the switch without position. A crank throw of an
// auto-action switch goes ahead, as its start does.
bool ThrowMayComplete(const std::string& name, int n, TimedCommandKind kind) {
  const std::vector<DbAddr> records = ObjectRecordsNamed(name);
  if (records.empty()) return false;
  for (DbAddr at : records) {
    const DbAddr claim = o_base(at).OBJ_IN_ROUTE;
    if (claim != 0 && ClaimedPosition(at, claim) != n) return false;
  }
  const DbAddr sw = records.front();
  if (SwitchLockLampLit(sw) != 0 || SwitchFlagsHold(sw) || RedCapList::Instance().Holds(StationOf(name), name)) return false;
  if ((kind == kThrowPlusByButton || kind == kThrowMinusByButton) && !IsSwitchFreeOfAutoAction(sw)) return false;
  int32_t master = 0;
  if ((SwitchMasterState(name, &master) & 1) != 0 &&
      (!AuxiliaryThrowOn(name) || IsUnderRollingStock(ObjectDbaByIndex(static_cast<uint16_t>(master))) != 0))
    return false;
  return true;
}

}  // namespace

int32_t SingleSwitchThrowTime() { return SlowThrows() ? 6 : 3; }
int32_t NamesakeSwitchThrowTime() { return SlowThrows() ? 12 : 6; }

int32_t SwitchLockLampLit(DbAddr sw) {
  const o_base element(sw);
  if (element.Address() == 0) return 0;
  const StationRecord* station = SeGlobal().Station(static_cast<unsigned char>(element.Suffix()));
  if (!station) return 0;
  if (station->LockAllLamp != 0 && LiveState(station->LockAllLamp) != 0) return station->LockAllLamp;
  const std::string name = element.FullName();
  int32_t lamp = station->LockEvenLamp;
  for (size_t i = name.size() >= 2 ? name.size() - 1 : 0; i-- > 0;) {
    if (name[i] >= '0' && name[i] <= '9') {
      if ((name[i] - '0') % 2 == 1) lamp = station->LockOddLamp;
      break;
    }
  }
  return lamp != 0 && LiveState(lamp) != 0 ? lamp : 0;
}

uint8_t SwitchMasterState(const std::string& name, int32_t* masterIndex) {
  if (masterIndex) *masterIndex = 0;
  for (DbAddr at : ObjectRecordsNamed(name)) {
    const DbAddr owner = o_base(at).MasterAddress();
    if (owner == 0) continue;
    const o_base master(owner);
    const uint8_t state = LiveState(master.HARD_POS);
    if (state != 0) {
      if (masterIndex) *masterIndex = master.HARD_POS;
      return state;
    }
  }
  return 0;
}

int SwitchControlLampLit(const std::string& name, int32_t* lampIndex) {
  if (lampIndex) *lampIndex = 0;
  int result = 11;
  for (const char* sign : {"-", "+"}) {
    recstore::ObjRec lamp{};
    if (FindObjectRecordByName(sign + name, &lamp) == 0) continue;
    // Markup faults of the lamps are logged; such a lamp counts as dark.
    if (lamp.OBJ_NATURE != kLampNature) {
      LogError("Сбой системы:#%s=> %s : %d", "A", "sim_swth", 186);
      continue;
    }
    if (lamp.HARD_POS < 0) {
      LogError("Сбой системы:#%s=> %s : %d", "A", "sim_swth", 191);
      continue;
    }
    const uint8_t state = LiveState(lamp.HARD_POS);
    if (state > 1) {
      LogError("Сбой системы:#%s=> %s : %d", "A", "sim_swth", 197);
      continue;
    }
    if (state == 1) {
      result = 12;
      if (lampIndex) *lampIndex = lamp.HARD_POS;
    }
  }
  return result;
}

bool SwitchFlagsHold(DbAddr sw) {
  const o_switch element{o_base(sw)};
  if (!IsSwitch(element) || element.OBJNAME[0] == 0) return false;
  const auto held = [](const o_base& s) { return s.HARD_POS > 0 && (ObjectFlagWord(static_cast<uint16_t>(s.HARD_POS)) & 3) != 0; };
  if (held(element)) return true;
  const DbAddr namesake = element.FindNamesake();
  return namesake != 0 && held(o_base(namesake));
}

bool SwitchHasNamesake(const std::string& name) { return ObjectRecordsNamed(name).size() > 1; }

bool SwitchNameClaimed(const std::string& name) {
  for (DbAddr at : ObjectRecordsNamed(name))
    if (o_base(at).OBJ_IN_ROUTE != 0) return true;
  return false;
}

DbAddr AuxiliaryThrowElement(const std::string& name, recstore::ObjRec* image) {
  if (image) *image = recstore::ObjRec{};
  // The name may come from a command: one too long for its "wk" element is
  // refused, not the program's stop.
  if (name.size() > kAuxiliaryNameLimit) {
    LogError("Имя стрелки %s слишком длинно для элемента wk%s", name.c_str(), name.c_str());
    return 0;
  }
  return FindObjectRecordByName("wk" + name, image);
}

uint8_t StateOfRecord(const recstore::ObjRec& image) {
  if (image.HARD_POS < 0) {
    LogError("Сбой системы:#%s=> %s : %d", "A", "sim_swth", 139);
    return 0;
  }
  return LiveState(image.HARD_POS);
}

bool SwitchMayBeThrown(DbAddr sw) {
  const o_base element(sw);
  const std::string name = element.FullName();
  return SwitchMasterState(name, nullptr) == 0 && SwitchLockLampLit(sw) == 0 && !SwitchFlagsHold(sw) &&
         SwitchControlLampLit(name, nullptr) == 11;
}

bool StartSwitchThrow(DbAddr sw, int target, TimedCommandKind kind) {
  const o_switch element{o_base(sw)};
  if (!SetObjectState(element.HARD_POS, 0)) return false;
  const std::string name = element.FullName();
  WithdrawPendingThrows(name);
  SetObjectStateByName(PositionLamp(target == 2 ? 1 : 2, name), 0);
  SetObjectStateByName("!" + name, 1);
  const bool namesake = SwitchHasNamesake(name);
  const bool allowed = FaultAllowsState(element.HARD_POS, static_cast<uint8_t>(target));
  AddMotorSamples(sw, name, namesake, allowed);
  // A switch the fault subsystem holds stays without position: no command.
  if (allowed)
    element.QueueCommand(namesake ? NamesakeSwitchThrowTime() : SingleSwitchThrowTime(), static_cast<char>(static_cast<int32_t>(kind)), 0);
  return true;
}

int ThrowSwitchByButton(const std::string& switchName, char sign, int confirm) {
  recstore::ObjRec image{};
  const DbAddr sw = FindObjectByName(switchName, &image);
  if (sw == 0 || SwitchLockLampLit(sw) != 0) return 1;
  const bool plus = sign == '+';
  uint32_t flags = plus ? 2u : 0u;
  const int target = plus ? 2 : 1;
  const std::string name = NameOf(image);
  if (LiveState(image.HARD_POS) == target) {
    if (!SetObjectStateByName(PositionLamp(target, name), 1)) return 1;
    WriteSwitchEvent(name, kEventSwitchThrow, flags, sw);
    return 0;
  }
  if (SwitchFlagsHold(sw) || SwitchNameClaimed(name) || !IsSwitchFreeOfAutoAction(sw)) return 1;
  int32_t master = 0;
  if ((SwitchMasterState(name, &master) & 1) != 0) {
    if (OccupiedSectionCheck(name, sw, master, false) != 0) return 1;
    flags |= 3u;
  }
  WriteSwitchEvent(name, kEventSwitchThrow, flags, sw);
  // Without a confirmation the throw completes as a route's throw.
  const TimedCommandKind kind = confirm == 0 ? (plus ? kThrowPlusByRoute : kThrowMinusByRoute)
                                             : (plus ? kThrowPlusByButton : kThrowMinusByButton);
  StartSwitchThrow(sw, target, kind);
  return 0;
}

int SwitchControlButton(const std::string& switchName) {
  recstore::ObjRec image{};
  const DbAddr sw = FindObjectByName(switchName, &image);
  if (sw == 0) return 1;
  const uint8_t state = LiveState(image.HARD_POS);
  if ((state & 3) == 0) {
    // A throw still running completes as a route throw: no lamp is lit.
    TimedCommandQueue::Instance().RetypeObjectCommands(static_cast<int32_t>(sw));
    return 1;
  }
  const std::string name = NameOf(image);
  recstore::ObjRec lamp{};
  if (FindObjectRecordByName(PositionLamp(state == 2 ? 2 : 1, name), &lamp) == 0) return 1;
  WriteSwitchEvent(name, kEventSwitchThrow, 1u, sw);
  if (StateOfRecord(lamp) != 0) SetObjectState(lamp.HARD_POS, 0);
  return 0;
}

int32_t RouteSwitchNeeded(DbAddr sw, int position, SwitchObstacle* obstacle) {
  const o_base element(sw);
  if (!IsSwitch(element)) return 1;
  const uint8_t state = LiveState(element.HARD_POS);
  // A switch without position, or with a throw of any kind still queued,
  // is busy: the route waits for it rather than claim it.
  if ((state & 3) == 0 || SwitchThrowPending(sw)) return element.HARD_POS;
  if ((state & 3) == position) return 0;
  const std::string name = element.FullName();
  int32_t master = 0;
  const uint8_t masterState = SwitchMasterState(name, &master);
  if (masterState != 0) {
    if (obstacle) *obstacle = SwitchObstacle{master, masterState};
    return element.HARD_POS;
  }
  const StationRecord* station = SeGlobal().Station(static_cast<unsigned char>(element.Suffix()));
  const int32_t mode = station ? station->RouteButtonMode : 0;
  if (mode == 0) {
    int32_t lamp = 0;
    if (SwitchControlLampLit(name, &lamp) == 12) return lamp;
  } else if (mode == 3) {
    return 0;
  }
  if (const int32_t lock = SwitchLockLampLit(sw); lock != 0) return lock;
  if (SwitchFlagsHold(sw)) return 1;
  StartSwitchThrow(sw, position, position == 2 ? kThrowPlusByRoute : kThrowMinusByRoute);
  return 0;
}

int RequestSwitchThrow(DbAddr sw, TimedCommandKind kind, int32_t* code, int32_t* flag, bool dryRun) {
  const auto refuse = [&](int32_t c, int32_t f) {
    if (code) *code = c;
    if (flag) *flag = f;
    return 1;
  };
  const o_switch element{o_base(sw)};
  if (!IsSwitch(element)) return 1;
  const std::string name = element.FullName();
  // The flag word's lock holds the crank as it holds the buttons.
  if (SwitchLockLampLit(sw) != 0 || SwitchFlagsHold(sw)) return refuse(1, 1);
  if (SwitchNameClaimed(name)) return refuse(2, 1);
  if (const DbAddr owner = element.MasterAddress(); owner != 0 && o_base(owner).OBJ_IN_ROUTE != 0) return 1;
  if (!dryRun && !IsSwitchFreeOfAutoAction(sw)) LogError("Стрелка фиксирована автодействием");
  int32_t master = 0;
  const uint8_t masterState = SwitchMasterState(name, &master);
  if ((masterState & 2) != 0) {
    if (!dryRun) LogError("Стрелка в назначенном участке");
    return refuse(3, 1);
  }
  uint32_t flags = kind == kThrowPlusByCrank ? 2u : 0u;
  if ((masterState & 1) != 0) {
    // The emergency text is a string here: its block is never short of
    // memory, so the refusal is always code 6.
    const int check = OccupiedSectionCheck(name, sw, master, dryRun);
    if (check == 1) return refuse(4, 1);
    if (check == 2) return refuse(6, 0);
    flags |= 3u;
  }
  if (dryRun) return 0;
  WriteSwitchEvent(name, kEventSwitchThrow, flags, sw);
  if (!SetObjectState(element.HARD_POS, 0) && element.HARD_POS > 0 && ModelMemory::Instance().Contains(element.HARD_POS))
    ModelMemory::Instance().LiveView()[static_cast<size_t>(element.HARD_POS)] = 0;
  SetObjectStateByName("+" + name, 0);
  SetObjectStateByName("-" + name, 0);
  SetObjectStateByName("!" + name, 1);
  WithdrawPendingThrows(name);
  element.QueueCommand(kCrankThrowTime, static_cast<char>(static_cast<int32_t>(kind)), static_cast<uint8_t>(StationOf(name)));
  return 0;
}

int CompleteSwitchThrow(const recstore::ObjRec& sw, TimedCommandKind kind) {
  const int n = kind == kThrowPlusByButton || kind == kThrowPlusByRoute ? 2 : 1;
  const std::string name = NameOf(sw);
  if (!ThrowMayComplete(name, n, kind)) return 0;
  if (!SetObjectState(sw.HARD_POS, static_cast<uint8_t>(n))) return 0;
  // The units' restriction profiles pass over this switch's old position:
  // each unit builds its own again.
  WarningsSingleton::Instance().EmptyUnitCache();
  SetObjectStateByName("!" + name, 0);
  const StationRecord* station = SeGlobal().Station(StationOf(name));
  const bool routeThrow = kind == kThrowPlusByRoute || kind == kThrowMinusByRoute;
  if (routeThrow && station && station->RouteButtonMode == 0) return 0;
  SetObjectStateByName(PositionLamp(n == 2 ? 1 : 2, name), 0);
  if (ExternalTrainer() && LampsFromOutside()) return 0;
  SetObjectStateByName(PositionLamp(n, name), 1);
  return 0;
}

int CompleteCrankThrow(const recstore::ObjRec& sw, TimedCommandKind kind) {
  const int n = kind == kThrowPlusByCrank ? 2 : 1;
  const int32_t refused = sw.HARD_POS > 0 ? sw.HARD_POS : 1;
  if (!ThrowMayComplete(NameOf(sw), n, kind)) return refused;
  ModelMemory& memory = ModelMemory::Instance();
  if (!SetObjectState(sw.HARD_POS, static_cast<uint8_t>(n)) && sw.HARD_POS > 0 && memory.Contains(sw.HARD_POS)) {
    memory.LiveView()[static_cast<size_t>(sw.HARD_POS)] = static_cast<uint8_t>(n * 4);
    WarningsSingleton::Instance().EmptyUnitCache();
  }
  const std::string name = NameOf(sw);
  SetObjectStateByName("!" + name, (LiveState(sw.HARD_POS) & 3) == 0 ? 1 : 0);
  SetObjectStateByName("+" + name, 0);
  SetObjectStateByName("-" + name, 0);
  return (LiveState(sw.HARD_POS) & 3) == n ? 0 : refused;
}

int32_t rpcgetObjectState(int32_t kind, int32_t sw, int32_t, int32_t* code, int32_t* flag) {
  if (ExchangeMode() == Exchange::Pupil) return 0;
  // The kind and the address come from a pupil's workstation: anything but
  // a crank throw of a switch is refused.
  if (kind != static_cast<int32_t>(kThrowPlusByCrank) && kind != static_cast<int32_t>(kThrowMinusByCrank)) {
    LogError("Перевод курбелем отвергнут: вид %d", kind);
    return 0;
  }
  ModelAccessScope access;
  return CrankThrowCommand(static_cast<DbAddr>(sw), static_cast<TimedCommandKind>(kind), code, flag, false);
}

int32_t CrankThrowCommand(DbAddr sw, TimedCommandKind kind, int32_t* code, int32_t* flag, bool dryRun) {
  const o_base element(sw);
  if (element.Address() == 0 || element.OBJ_NATURE != kSwitchNature || element.HARD_POS < 1) return 0;
  // A marked switch, one that a throw or a mark keeps busy, one trailed
  // through and one a rolling unit stands on are not thrown by hand.
  if ((ObjectFlagWord(static_cast<uint16_t>(element.HARD_POS)) & 3) != 0 || SwitchBusy(sw)) return 0;
  if (o_switch(element).CheckTrailThrough()) return 0;
  if (IsUnderRollingStock(sw) != 0) {
    // The throw request's own answer for a unit on the switch's section.
    if (code) *code = 6;
    if (flag) *flag = 0;
    return 0;
  }
  return RequestSwitchThrow(sw, kind, code, flag, dryRun) == 0 ? 1 : 0;
}
