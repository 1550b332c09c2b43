#include "Simulate/SimulationStep.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Simulate/InterlockingCommands.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

constexpr int kChannelPassBudget = 300;
// Further back than this the clock is not followed second by second.
constexpr int32_t kCatchUpLimit = 300;
// Command texts are button names: at most 12 characters.
constexpr size_t kCommandTextLimit = 12;

// Exchange modes of a workstation that owns the trains.
bool OwnsTrains() {
  const int32_t mode = SeGlobal().ExchangeMode();
  return mode == 1 || mode == 3;
}

// One level of model access; the first level binds the live memory.
struct ModelAccess {
  ModelAccess() {
    if (++ModelAccessDepth == 1) ModelMemory::Instance().RestoreViews();
  }
  ~ModelAccess() { --ModelAccessDepth; }
};

// Movement events have no handlers yet: a due event is taken off the queue
// in its own second and dropped.
void ProcessDueMovementEvents() {
  MovementEvent e{};
  while (MovementEventQueue::Instance().PopDueMovementEvent(SimSecond, e)) {
  }
}

void SimulateSecond() {
  ModelSecond = SimSecond;
  ++SimulatedSecondCount;
  FaultSecondHook(SimSecond);
  DrainTimedCommands();
  bool retried = false;
  if (RouteRequestsExist()) retried = RetryRouteRequest();
  if (!retried && SetRoutesExist()) CheckSetRoute();
  if (OwnsTrains()) ProcessDueMovementEvents();
}

// The two gate settings, read at the first command of the process.
struct CommandGate {
  bool direct;
  bool dispatcher;
};
const CommandGate& Gate() {
  static const CommandGate gate{ProfileReadBool("настройка", "УправлениеПрямое", false),
                                ProfileReadBool("настройка", "УправлениеДНЦ", false)};
  return gate;
}

}  // namespace

void ApplyChannelIndications(uint8_t* live, uint32_t n) {
  if (!live || n == 0) return;
  std::vector<uint8_t> before(live, live + n);
  std::vector<uint8_t> after = before;
  for (int calls = 1; calls <= kChannelPassBudget; ++calls)
    if (UartPostStep(after.data()) == 1) break;
  if (std::memcmp(before.data(), after.data(), n) == 0) return;
  // Byte 0 is no element's state and is never written back.
  for (uint32_t i = 1; i < n; ++i)
    if (after[i] != before[i]) live[i] = after[i];
}

void SimulateSecondsUpTo(int32_t now) {
  if (now - LastSimulatedSecond > kCatchUpLimit) LastSimulatedSecond = now - 1;
  for (SimSecond = LastSimulatedSecond; SimSecond <= now; ++SimSecond) SimulateSecond();
  LastSimulatedSecond = now;
  SimSecond = now;
}

uint32_t SimulationStep(uint8_t* modelMemory) {
  ModelMemory& memory = ModelMemory::Instance();
  uint8_t* live = modelMemory ? modelMemory : memory.Live().data();
  ApplyChannelIndications(live, memory.Count());
  ModelAccess access;
  SimulateSecondsUpTo(GameClock::Instance().Now());
  return 1;
}

const char* SimExecuteCommand(uint8_t*, uint32_t, const char* text, int press, int gate, int extra,
                              int source) {
  ModelAccess access;
  const CommandGate& settings = Gate();
  if (gate != 0 ? !settings.direct : !settings.dispatcher) return nullptr;
  if (!text) return nullptr;
  if (text[0] == ' ') {
    ExecuteNumberedCommand(static_cast<int32_t>(std::atoi(text + 1)));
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
  while (queue.HasDue(SimSecond)) ExecuteTimedCommand(queue.PopFront());
}

void ExecuteTimedCommand(const TimedCommand& command) {
  if (command.object == 0) return;
  ModelAccess access;
  switch (command.kind) {
    case 43:
    case 44: {
      const ButtonRecord button = ButtonRecord::Load(static_cast<recstore::DbAddr>(command.object));
      if (button.Empty() || button.Image.BUTTON_NAME[0] == 0) SystemFailureAt("A", "vel/Simulate/Sim_main", 200);
      char name[sizeof button.Image.BUTTON_NAME + 1] = {};
      std::memcpy(name, button.Image.BUTTON_NAME, sizeof button.Image.BUTTON_NAME);
      ExecuteButtonCommand(name, command.kind == 43 ? 1 : 0, 1, 0);
      break;
    }
    default:
      // The switch, signal, lock and layout handlers belong to the
      // interlocking logic and the movement code, which are not built yet.
      break;
  }
}
