#pragma once
// The periodic parts of telecontrol: the tool-bar indicator's image that
// falls back ten model seconds after a command, and the telesignal poll that
// sends each station's poll command "ВК" in turn.
#include <cstdint>
#include <optional>

#include "Tu/TuCommand.h"

class CommandRoad;
struct TuSystem;

// Shows image 0..11 (others are ignored) while telecontrol is ready; it
// reverts ten model seconds after `modelSecond`.
void SetTuToolImage(TuSystem& system, int image, int32_t modelSecond);
// Images 1, 3, 5 and 7 revert to 0 once the revert second is reached; the
// others stay.
void TuToolImageTick(TuSystem& system, int32_t modelSecond);

// The poll interval.
constexpr uint32_t kTsPollIntervalMs = 7000;

// Arms the poll when telecontrol is ready, its kind is Neva or the cyclic
// poll is on, the poll is on and the clock does not run by key; the first
// station is polled one interval after `nowMs`.
void StartTsPolling(TuSystem& system, uint32_t nowMs, bool keyClock);
// Stops the poll (a refused command, a station that is off).
void StopTsPolling(TuSystem& system);
// A poll command due to be executed at a station.
struct TsPoll {
  int32_t station = 0;
  TuCommand command{};
};
// When a poll is due: the poll command of the next station (when the
// parameters allow it there and the station has a command named exactly
// "ВК"); the poll moves on either way, and after station `stationCount` it
// starts again at 1 when it is cyclic, else it stops.
std::optional<TsPoll> TsPollDue(TuSystem& system, uint32_t nowMs, int32_t stationCount);
// The due poll command executed on the road (kind 10).
void TsPollTick(TuSystem& system, CommandRoad& road, uint32_t nowMs, int32_t stationCount);
