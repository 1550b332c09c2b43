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

// One pair of neighbouring stations A and B (136 bytes). A block is
// {acceleration, running time, addition, deceleration}, seconds: the
// acceleration leaving the first station of its direction, the
// deceleration arriving at the second. The look-ups read the freight and
// passenger blocks; the other two classes are kept as the file gives them.
struct PvhPairRecord {
  enum Block { kFreightAB, kFreightBA, kPassengerAB, kPassengerBA, kExpressAB, kExpressBA, kLongAB, kLongBA };
  enum Part { kAcceleration, kRunning, kAddition, kDeceleration };
  int32_t a = 0, b = 0;
  int32_t blocks[8][4] = {};
};
static_assert(sizeof(PvhPairRecord) == 136);

// The minimum intervals between trains at a station (39 bytes, packed):
// by direction (neighbour the station before, for the even record, or
// after, for the odd one; -1 none) or by the pair (station, neighbour).
// I1..I7 in the order of the file's columns, seconds.
#pragma pack(push, 1)
struct IntervalNormRecord {
  int32_t station;
  int32_t neighbour;
  uint8_t direction;  // 0 even, 1 odd; 0 for a pair record
  int32_t I2;
  int32_t I1;
  int32_t I3, I4, I5, I6, I7;
  int16_t number;  // the number in parentheses of a pair line
};
#pragma pack(pop)
static_assert(sizeof(IntervalNormRecord) == 39);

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

// Where a pass of the running-time file stopped: the number of lines read,
// the language text that says why (vel/CommandIds.h) and the same in words
// for the error log.
struct PvhReadError {
  int line = 0;
  uint32_t text = 0;
  std::string what;
};

// The running-time chains ("~" station lines, each followed by its four
// lines of values, "@" right after a "~" ending a chain) and, outside the
// chains, the single-class lines ("^" A B class values) that set one class
// of a pair. The first format error ends the reading with an empty list;
// true when there was none. Lines are read up to 127 characters, a longer
// one going on as the next.
bool PvhReadPairs(std::string_view text, std::vector<PvhPairRecord>& out, PvhReadError* error = nullptr);
// The interval norms by direction ("$" opens a station, then its "чет"
// and "нечет" records, linked to their neighbours at "@" and at the end):
// the list is emptied first and again on an error.
bool PvhReadDirectionIntervals(std::string_view text, std::vector<IntervalNormRecord>& out,
                               PvhReadError* error = nullptr);
// The interval norms by pair ("$" station A, then lines "B,I1,..,I7(n)"),
// appended to the list.
void PvhReadPairIntervals(std::string_view text, std::vector<IntervalNormRecord>& out);

// The seconds of the parts `request` asks for, from a to b (the first pair
// of the two stations in either order); -1 when no pair holds them, and for
// a = b, which is logged.
int32_t ForecastPvhCheck(const std::vector<PvhPairRecord>& pairs, int request, int32_t a, int32_t b);
// The same over the graph's records.
int32_t ForecastPvhCheck(int request, int32_t a, int32_t b);
// Whether the graph holds a pair of a and b in either order; with b = 0,
// any pair that names a.
bool ForecastPairKnown(int32_t a, int32_t b);
// A copy of the graph's first interval record of exactly (station,
// neighbour); all zero when none.
IntervalNormRecord IntervalNormLookup(int32_t station, int32_t neighbour);

class THemGlobal;
class HemThread;

// The percentage of the norm above which a run counts as not kept
// ([настройка] "ПорогНевыдержкиПВХ"; below 100 it is 160).
int32_t HemRunNormThreshold();

// Reads the running-time file ([Файлы] "файл_ПВХ", moved there from
// [вводные] when only that names it) into the graph's pair and interval
// records, then hands its text to the readers of the closures and dwell
// norms. A file that cannot be read leaves the pairs empty and the rest as
// it was; a format error shows its box and empties its list. The option bit
// 0x1000 is off while the file is read and comes back only with pairs.
// Answers the pairs read.
int32_t LoadForecastInputs(THemGlobal& g);
// The readers of the file's span closures and dwell norms and the rest of
// the forecast's inputs of the graph's stations (Prd/ForecastRestrictions.h),
// which the start-up installs; without them the load reads the norms alone.
using ForecastFileReaders = void (*)(THemGlobal& g, std::string_view text);
void SetForecastFileReaders(ForecastFileReaders readers);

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
