#pragma once
// The identification candidates of an executed thread without a number:
// the normative trains whose timetable it follows closely at the stations
// chosen for this ([автоидентификация]), and the ASOUP threads whose first
// station operation matches one of its events, merged into one ranked list
// for the identification dialog, the graph window and the forecast.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;

// The score of no match.
constexpr int32_t kNoMatchScore = 0x7FFFFFFF;

#pragma pack(push, 1)
// One candidate as the dialog lists it: the candidate train's
// identification, its score (seconds; smaller is better), the text shown
// and the thread it came from.
struct HemIdentCandidate {
  HemTrainIdent ident;
  int32_t score;
  char text[200];
  uint16_t ThId;
};
#pragma pack(pop)
static_assert(sizeof(HemIdentCandidate) == 300);

// Reads [автоидентификация]: the tolerance "интервал" (minutes, default 4),
// the least number of matched stations (default 3) and, for every station
// row of the axis not mapped yet, its flags from the key named by its code:
// 2 "чет" (even trains), 1 "нечет" (odd trains), 3 both. A value with any
// other word, more than two words or no flag is logged and the station left
// out.
void HemAutoIdentSettings(const THemGlobal& g);
// The flags of a station (0 when it takes no part), the tolerance in
// seconds and the least station count, as read.
uint8_t HemAutoIdentFlags(int32_t station);
int32_t HemAutoIdentTolerance();
int32_t HemAutoIdentStations();
// The flags of one value ("чет нечет", "чет,нечет"); -1 for a format error.
int HemParseAutoIdentFlags(const std::string& value);

// One stop or pass of a thread at a station: its arrival and departure
// events (span events while the thread was not seen at the station itself)
// and its place in the thread: 0 the first, 2 the latest, 1 one in between.
struct HemPassage {
  int32_t station = 0;
  HemEvent arrival;
  HemEvent departure;
  int32_t state = 0;
};
// The passages of a thread, from its fact events (its predicted ones when
// it has no fact events).
std::vector<HemPassage> HemThreadPassages(const HemThread& t);
// The deviation of an actual passage from a normative one (seconds), or
// kNoMatchScore when the arrival or the departure is more than `tolerance`
// off.
int32_t HemPassageDeviation(const HemPassage& actual, const HemPassage& norm, int32_t tolerance);

// Scores the normative candidate `c` (its identification is that of the
// normative train) of a thread against the normative passages: the mean
// deviation at the flagged stations matched, or kNoMatchScore with fewer
// than the least station count, a deviation past the tolerance, or a shown
// normative station skipped. A match gets its text, and an index that
// says nothing of the train becomes "0000-DD-NNNN".
void HemNormScore(const THemGlobal& g, const std::vector<HemPassage>& thread, const std::vector<HemPassage>& norm,
                  HemIdentCandidate& c);
// The normative candidates of a thread scoring below the tolerance, best
// first, at most `maxCount`.
std::vector<HemIdentCandidate> HemNormCandidates(THemGlobal& g, const HemThread& t, int maxCount);
// The candidate that the ASOUP thread `q` gives for the executed thread `e`:
// false when q has no station operation or e no event that fits it.
bool HemAsoupCandidate(const HemThread& q, const HemThread& e, HemIdentCandidate& out);
// Writes up to `capacity` candidates for the executed thread `thId` into
// `buffer`: the ASOUP candidates (the best of each train number) and the
// normative ones merged by score. Answers their number, 0 when the thread
// is not in vReal.
int HemIdentCandidates(THemGlobal& g, uint16_t thId, HemIdentCandidate* buffer, int capacity);

// The first option word's switch of the normative binding ([ГИД]
// "автоидентификацияПоНормативке").
inline constexpr uint32_t kHemNormativeBinding = 0x1000000;
// The normative binding at the end of an identification pass: with the
// switch on, each executed thread without a number may take one of the
// unbound normative threads of a train (numbers 1..999, 6001..6999) whose
// last station event lies within `lookBack` seconds of the game time (0:
// any time).
void HemNormativeBindingPass(THemGlobal& g, int32_t lookBack);

// The first candidate of each numbered executed thread, for the program's
// trace at the end of a run.
void TraceIdentCandidates();
