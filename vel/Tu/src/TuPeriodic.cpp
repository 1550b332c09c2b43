// The tool-bar indicator's image and the telesignal poll.
#include "Tu/TuPeriodic.h"

#include "Tu/TuExecute.h"
#include "Tu/TuSystem.h"

namespace {

constexpr char kPollCommand[] = "ВК";

}  // namespace

void SetTuToolImage(TuSystem& system, int image, int32_t modelSecond) {
  if (!system.ready || image < 0 || image > 11) return;
  system.toolImage = image;
  system.toolRevertSecond = modelSecond + 10;
}

void TuToolImageTick(TuSystem& system, int32_t modelSecond) {
  if (!system.ready) return;
  const int image = system.toolImage;
  // Only these four images go back to 0, once ten model seconds have passed; the others stay until
  // the next `SetTuToolImage`.
  if ((image == 1 || image == 3 || image == 5 || image == 7) && modelSecond >= system.toolRevertSecond)
    system.toolImage = 0;
}

void StartTsPolling(TuSystem& system, uint32_t nowMs, bool keyClock) {
  // Polling must be switched on, and the key clock must be off. Kinds other than Neva also need
  // the cyclic setting.
  if (!system.ready || !(system.kind == TuKind::Neva || system.cyclicPolling) || !system.polling || keyClock)
    return;
  system.pollRunning = true;
  system.pollStation = 1;
  system.pollDueMs = nowMs + kTsPollIntervalMs;
}

void StopTsPolling(TuSystem& system) { system.pollRunning = false; }

std::optional<TsPoll> TsPollDue(TuSystem& system, uint32_t nowMs, int32_t stationCount) {
  // The signed difference survives the wrap of the tick counter: due at 0xFFFFFFF0 and now at 0x10
  // gives 32, which is due.
  if (!system.pollRunning || int32_t(nowMs - system.pollDueMs) < 0) return std::nullopt;
  system.pollDueMs = nowMs + kTsPollIntervalMs;
  const int32_t n = system.pollStation;
  std::optional<TsPoll> due;
  if (system.parameters.IsAllowed(kPollCommand, n)) {
    const TuStationEntry entry = FindStationEntry(system, n);
    TsPoll poll{n, {}};
    // The name must match exactly one command. Otherwise this station is skipped, but its turn and
    // its interval are still used up.
    if (entry.station != 0 && FindTuCommandByName(kPollCommand, poll.command, system.Commands(entry)) == 1)
      due = poll;
  }
  // Stations are numbered from 1, so the last one polled is `stationCount`.
  if (n + 1 <= stationCount) {
    system.pollStation = n + 1;
  } else if (system.cyclicPolling) {
    system.pollStation = 1;
  } else {
    // Without the cyclic setting the poll makes one pass and ends.
    system.pollRunning = false;
  }
  return due;
}

void TsPollTick(TuSystem& system, CommandRoad& road, uint32_t nowMs, int32_t stationCount) {
  if (const std::optional<TsPoll> due = TsPollDue(system, nowMs, stationCount))
    ExecuteTuCommand(road, due->station, due->command, 10);
}
