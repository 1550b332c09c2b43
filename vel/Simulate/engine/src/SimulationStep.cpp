#include "Simulate/SimulationStep.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "interlocking/InterlockingCommands.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/ChannelPass.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/ElementAccess.h"
#include "movement/MovementEvents.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "wl/lang.h"
#include "qzlib/GameSlots.h"
#include "qzlib/ModelSettings.h"

namespace {

constexpr int kChannelPassBudget = 300;
// Further back than this the clock is not followed second by second.
constexpr int32_t kCatchUpLimit = 300;
// Command texts are button names: at most 12 characters.
constexpr size_t kCommandTextLimit = 12;

// Exchange modes of a workstation that owns the trains.
bool OwnsTrains() {
  const Exchange mode = ExchangeMode();
  return mode == Exchange::Local || mode == Exchange::Server;
}

// The message texts of a lock put on and taken off (the object's name).
constexpr uint32_t kTextLockPutOn = 13045;
constexpr uint32_t kTextLockTakenOff = 13046;

// What this file keeps of the game in hand.
struct SimulationStepGame {
  // The first game second that a step worked, for the run's summary.
  int32_t firstSimulatedSecond = 0;
};
constinit const GameSlot<SimulationStepGame> kSimulationStepGameSlot("simulation step");
SimulationStepGame& Game() { return *kSimulationStepGameSlot; }

// A game second as the settings write the start: "dd.mm.yyyy hh:mm:ss".
std::string GameTimeText(int32_t second) {
  const time_t t = second;
  struct tm parts {};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &parts);
  return text;
}

void SimulateSecond() {
  if (SimulatedSecondCount() == 0) Game().firstSimulatedSecond = SimSecond();
  CurrentModelSecond() = SimSecond();
  ++SimulatedSecondCount();
  FaultSecondHook(SimSecond());
  DrainTimedCommands();
  bool retried = false;
  if (RouteRequestsExist()) retried = RetryRouteRequest();
  if (!retried && SetRoutesExist()) CheckSetRoute();
  if (OwnsTrains()) ProcessDueMovementEvents();
  ScenarioInputsSecond(SimSecond());
}

// The station object of a timed command; a record that cannot be read is a
// broken invariant of the queue's adders.
o_base ReadTimedCommandObject(int32_t object, int line) {
  o_base element(static_cast<recstore::DbAddr>(object));
  if (element.Address() == 0) SystemFailureAt("A", "vel/Simulate/Sim_main", line);
  return element;
}

// Tells the operators of the object's station, titled "ст.<short name>".
void NotifyObjectStation(const o_base& element, const char* text) {
  const int station = element.StationNumber();
  const char* shortName = StationShortRecord(station);
  char title[64];
  std::snprintf(title, sizeof title, "ст.%s", shortName ? shortName : "");
  NotifyStationText(station, title, text, 6);
}

// Puts a lock on the object (bit 0 of its flag word) or takes it off; one
// already in that state is left alone and nothing is told.
void ChangeObjectLock(int32_t object, bool on) {
  const o_base element(static_cast<recstore::DbAddr>(object));
  // The object comes from a remote procedure's name lookup: one that is gone
  // since is passed over.
  if (element.Address() == 0 || element.HARD_POS < 1) return;
  int32_t& flags = ObjectFlagWord(static_cast<uint16_t>(element.HARD_POS));
  if (((flags & 1) != 0) == on) return;
  flags = on ? (flags | 1) : (flags & ~1);
  const ResourceText format(on ? kTextLockPutOn : kTextLockTakenOff);
  char text[160];
  std::snprintf(text, sizeof text, format.narrow && *format.narrow ? format.narrow : "%s",
                element.BaseName().c_str());
  FaultStreamSendToObject(static_cast<uint32_t>(object), on ? "установка_замка+" : "снятие_замка+");
  NotifyObjectStation(element, text);
}

}  // namespace

void TraceSimulatedSeconds() {
  D_Xprintf& trace = DebugTrace();
  char line[128];
  if (SimulatedSecondCount() == 0) {
    trace.Print("Смоделировано секунд: 0");
  } else {
    std::snprintf(line, sizeof line, "Смоделировано секунд: %lld, с %s по %s",
                  static_cast<long long>(SimulatedSecondCount()), GameTimeText(Game().firstSimulatedSecond).c_str(),
                  GameTimeText(LastSimulatedSecond()).c_str());
    trace.Print(line);
  }
  trace.Flush();
}

void ApplyChannelIndications(uint8_t* live, uint32_t n) {
  if (!live || n == 0) return;
  std::vector<uint8_t> before(live, live + n);
  std::vector<uint8_t> after = before;
  for (int calls = 1; calls <= kChannelPassBudget; ++calls)
    if (UartPostStep(after.data(), n) == 1) break;
  if (std::memcmp(before.data(), after.data(), n) == 0) return;
  // Byte 0 is no element's state and is never written back.
  for (uint32_t i = 1; i < n; ++i)
    if (after[i] != before[i]) live[i] = after[i];
}

void SimulateSecondsUpTo(int32_t now) {
  if (now - LastSimulatedSecond() > kCatchUpLimit) LastSimulatedSecond() = now - 1;
  for (SimSecond() = LastSimulatedSecond(); SimSecond() <= now; ++SimSecond()) SimulateSecond();
  LastSimulatedSecond() = now;
  SimSecond() = now;
}

uint32_t SimulationStep(uint8_t* modelMemory) {
  ModelMemory& memory = ModelMemory::Instance();
  uint8_t* live = modelMemory ? modelMemory : memory.Live().data();
  ApplyChannelIndications(live, memory.Count());
  ModelAccessScope access;
  SimulateSecondsUpTo(GameClock::Instance().Now());
  return 1;
}

const char* SimExecuteCommand(uint8_t*, uint32_t, const char* text, int press, int gate, int extra,
                              int source) {
  ModelAccessScope access;
  const ModelSettings& settings = CurrentModelSettings();
  if (gate != 0 ? !settings.DirectControl() : !settings.DispatcherControl()) return nullptr;
  if (!text) return nullptr;
  if (text[0] == ' ') {
    // The number comes from peers and channels too: one that does not fit
    // is refused, never wrapped onto another button's number.
    errno = 0;
    const long long number = std::strtoll(text + 1, nullptr, 10);
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
      LogError("Команда с номером вне допустимого диапазона отклонена: %.24s", text + 1);
      return nullptr;
    }
    ExecuteNumberedCommand(static_cast<int32_t>(number));
    return nullptr;
  }
  // Longer texts are no button names: refused rather than cut.
  if (std::strlen(text) > kCommandTextLimit) return nullptr;
  char name[kCommandTextLimit + 1] = {};
  std::strncpy(name, text, kCommandTextLimit);
  if (recstore::FindKey(recstore::BUTTON_NAME, std::string_view(name)) != 0) return nullptr;
  ExecuteButtonCommand(name, press, extra, source);
  return nullptr;
}

void DrainTimedCommands() {
  TimedCommandQueue& queue = TimedCommandQueue::Instance();
  while (queue.HasDue(SimSecond())) ExecuteTimedCommand(queue.PopFront());
}

void ExecuteTimedCommand(const TimedCommand& command) {
  if (command.object == 0) return;
  ModelAccessScope access;
  using K = TimedCommandKind;
  const K kind = command.kind;
  switch (kind) {
    case K::LayoutOccupied: OnLayoutOccupied(command.place); break;
    case K::LayoutReleased: OnLayoutReleased(command.place); break;
    case K::ManualCancel: CompleteManualCancel(static_cast<uint32_t>(command.object)); break;
    case K::ThrowPlusByButton:
    case K::ThrowMinusByButton:
    case K::ThrowPlusByRoute:
    case K::ThrowMinusByRoute: {
      const o_base sw = ReadTimedCommandObject(command.object, 171);
      SetCurrentStationSuffix(sw.Suffix());
      CompleteSwitchThrow(sw.Image(), kind);
      break;
    }
    case K::ThrowPlusByCrank:
    case K::ThrowMinusByCrank: {
      const o_base sw = ReadTimedCommandObject(command.object, 146);
      SetCurrentStationSuffix(sw.Suffix());
      // A throw that a lock kept from completing is not reported done.
      if (CompleteCrankThrow(sw.Image(), kind) != 0) break;
      char text[128];
      std::snprintf(text, sizeof text, "Перевод курбелем стрелки %s в %s, завершён", sw.BaseName().c_str(),
                    kind == K::ThrowPlusByCrank ? "плюс" : "минус");
      NotifyObjectStation(sw, text);
      break;
    }
    case K::RouteCancelTrain:
    case K::RouteCancelShunting:
    case K::RouteCancelFree:
      SetCurrentStationSuffix(static_cast<char>(command.value));
      CompleteRouteCancel(kind, static_cast<uint32_t>(command.object), command.value);
      break;
    case K::ButtonPress:
    case K::ButtonRelease: {
      const ButtonRecord button = ButtonRecord::Load(static_cast<recstore::DbAddr>(command.object));
      if (button.Empty() || button.Image.BUTTON_NAME[0] == 0) SystemFailureAt("A", "vel/Simulate/Sim_main", 200);
      char name[sizeof button.Image.BUTTON_NAME + 1] = {};
      std::memcpy(name, button.Image.BUTTON_NAME, sizeof button.Image.BUTTON_NAME);
      ExecuteButtonCommand(name, kind == K::ButtonPress ? 1 : 0, 1, 0);
      break;
    }
    case K::Lock:
    case K::Unlock: ChangeObjectLock(command.object, kind == K::Lock); break;
    default: break;
  }
}
