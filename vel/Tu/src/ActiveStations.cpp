// The active and acknowledged station sets of a game.
#include "Tu/ActiveStations.h"

#include <array>
#include <atomic>

#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

using StationBits = std::array<std::atomic<uint8_t>, 32>;

// Two bit maps with one bit per station number: byte number / 8, bit number % 8, so station 19 is
// bit 3 of byte 2. `active` holds the state as set, `acknowledged` what TakeStationActivityChange
// has already reported.
struct StationSets {
  StationBits active{};
  StationBits acknowledged{};
};

const GameSlot<StationSets> kStationSets("active stations");

constexpr const char* kSource = "vel/ActivityStation";

// Station 0 is refused although the maps have a bit for it; `line` only marks the call in the log.
bool InRange(int32_t station, int line) {
  if (station >= 1 && station <= 255) return true;
  LogError("Сбой системы:#%s=> %s : %d", "A", kSource, line);
  return false;
}

}  // namespace

void SetStationActive(int32_t stationNumber, bool active) {
  if (!InRange(stationNumber, 15)) return;
  std::atomic<uint8_t>& byte = kStationSets->active[size_t(stationNumber) / 8];
  const uint8_t bit = uint8_t(1u << (stationNumber % 8));
  if (active)
    byte.fetch_or(bit);
  else
    byte.fetch_and(uint8_t(~bit));
}

bool IsStationActive(int stationNumber, ActivitySet set) {
  if (!InRange(stationNumber, 39)) return false;
  const StationSets& sets = *kStationSets;
  const StationBits& bits = set == ActivitySet::Active ? sets.active : sets.acknowledged;
  return (bits[size_t(stationNumber) / 8].load() >> (stationNumber % 8)) & 1;
}

bool IsStationActive(int stationNumber, const uint8_t (&set)[32]) {
  if (!InRange(stationNumber, 39)) return false;
  return (set[stationNumber / 8] >> (stationNumber % 8)) & 1;
}

// Reports one difference per call, the lowest station first, and acknowledges it, so a caller
// repeats until -1. With active 0x0C and acknowledged 0x04 in byte 2, a call for new activity
// gives mask 0x08, b = 3 and station 19.
int TakeStationActivityChange(bool becameActive) {
  StationSets& sets = *kStationSets;
  for (size_t i = 0; i < 32; ++i) {
    const uint8_t active = sets.active[i].load();
    const uint8_t seen = sets.acknowledged[i].load();
    const uint8_t mask = becameActive ? uint8_t(active & ~seen) : uint8_t(~active & seen);
    if (mask == 0) continue;
    int b = 0;
    while (!((mask >> b) & 1)) ++b;
    const uint8_t bit = uint8_t(1u << b);
    if (active & bit)
      sets.acknowledged[i].fetch_or(bit);
    else
      sets.acknowledged[i].fetch_and(uint8_t(~bit));
    return int(i) * 8 + b;
  }
  return -1;
}

// Both maps are filled alike, so no change is left to report.
void SetAllStationsActive() {
  StationSets& sets = *kStationSets;
  for (size_t i = 0; i < 32; ++i) {
    sets.active[i].store(0xFF);
    sets.acknowledged[i].store(0xFF);
  }
}
