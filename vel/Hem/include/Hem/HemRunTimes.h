#pragma once
// The running-time norms between neighbouring stations, from the
// running-time file ([Файлы] "файл_ПВХ"): for each pair of stations, by
// train class and direction, the acceleration, running time, its addition
// and the deceleration, in seconds. The graph measures its threads' runs
// against them (deviations, runs that exceeded their norm).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One pair of neighbouring stations A and B. A block is {acceleration,
// running time, addition, deceleration}: the acceleration leaving the first
// station of its direction, the deceleration arriving at the second.
struct HemRunTimePair {
  enum Block { kFreightAB, kFreightBA, kPassengerAB, kPassengerBA, kExpressAB, kExpressBA, kLongAB, kLongBA };
  enum Part { kAcceleration, kRunning, kAddition, kDeceleration };
  int32_t a = 0, b = 0;
  int32_t blocks[8][4] = {};
};

// What a look-up adds up: 0x100 the passenger values (else freight); 1 the
// running time, 2 its addition, 4 the acceleration, 8 the deceleration.
enum : int {
  kRunTimeRunning = 0x1,
  kRunTimeAddition = 0x2,
  kRunTimeAcceleration = 0x4,
  kRunTimeDeceleration = 0x8,
  kRunTimePassenger = 0x100,
  kRunTimeFreight = 0x200,
};

// The chains of the file's text ("~" station lines, each followed by its
// four lines of values, "@" ending a chain) and, outside the chains, the
// single-class lines ("^" A B class values) that set one class of a pair;
// other lines are not the norms'. The first format error ends the reading with an empty list and
// its line number and text in `error`; true when there was none.
struct HemRunTimeError {
  int line = 0;
  std::string text;
};
bool HemParseRunTimes(std::string_view text, std::vector<HemRunTimePair>& out, HemRunTimeError* error = nullptr);

// The seconds of the parts `request` asks for, from a to b (the first pair
// of the two stations in either order); -1 when no pair holds them, and for
// a = b, which is logged.
int32_t HemRunTimeCheck(const std::vector<HemRunTimePair>& pairs, int request, int32_t a, int32_t b);

class THemGlobal;
class HemThread;

// The percentage of the norm above which a run counts as not kept
// ([настройка] "ПорогНевыдержкиПВХ"; below 100 it is 160).
int32_t HemRunNormThreshold();

// Reads the file named by [Файлы] "файл_ПВХ" into the graph's norms (the
// list stays empty without a file, and after a format error, which is
// logged). Answers the pairs read.
int32_t HemLoadRunTimes(THemGlobal& g);

// The deviations of a thread's station events from the running-time norms
// (whole minutes late, negative when early): each run from a station event
// to the next station event at another station against the norm of its
// class (passenger for a unit's 1..999 or 6001..6999, else freight), with
// the acceleration after a start and the deceleration before a stop; the
// span events between get 0, a stay at one station 0. A run still on a
// span at the thread's end shows its lateness when it already took longer
// than the norm to the span's far end. Nothing without norms or with fewer
// than two fact events.
void HemComputeDeviations(HemThread& t, const THemGlobal& g);

// Whether the thread's last run, between its last two fact events at two
// stations, took more than its norm allows: over 296 s and at least the
// threshold percentage of the norm. Only a unit's numbered train (not
// 6001..6999) with a norm for the run.
bool HemRunNormExceeded(const HemThread& t, const THemGlobal& g);
