#pragma once
// The current curves of the switch motors that the ammeter plays: one entry
// per station with a throw in progress, each a queue of samples in amperes,
// one per 60 ms step. The simulation adds a curve for every switch throw
// (AmpermetrAddSamples); the ammeter window plays them; the server hands
// them to the pupils' workstations (remote procedure 83) in blocks of
// station code (int32), flag (uint8), sample count (int32) and the samples
// (float32 each), packed: 9 + 4 x count bytes a block.
//
// The series belong to the game in hand (a slot of its `ModelState`).
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

// The nominal current for a creation argument: 3.7 A when a x 1.35 > 5,
// 0.5 A below 0.5 A, else the argument.
float AmmeterNominalFor(float argument);
// The nominal current the curves are built with: 2.0 A until the ammeter's
// creation sets it (once per process, as the instrument is made once).
float AmmeterNominal();
void SetAmmeterNominal(float nominal);

// The longest curve of one throw, in samples (a throw time from the
// settings cannot make an unbounded curve).
inline constexpr size_t kAmmeterMaxSamples = 20000;
// The bytes of one block of remote procedure 83 before its samples.
inline constexpr size_t kAmmeterBlockHead = 9;
// The room a pupil's fetch gives each station: a block of 120 samples.
inline constexpr size_t kAmmeterFetchBytesPerStation = 489;

// The samples of one throw from the current `start`: a ramp over a quarter
// of the throw, a hold, and a fall; a namesake throw dips to half the
// current and climbs back; a blocked throw holds 1.35 x nominal long after. A ramp step of 0 (a throw shorter than
// 240 ms) gives plain holds without ramps.
std::vector<float> AmmeterCurve(float nominal, float start, int32_t durationMs, int32_t offsetMs, bool namesake,
                                bool blocked);

struct AmmeterEntry {
  int32_t station = 0;  // ESR code
  uint8_t flag = 0;     // the namesake flag of the throw that made it
  std::deque<float> samples;
};

class AmmeterSeries {
 public:
  // A throw of the station: the new curve starts from the first sample of
  // the station's first entry with samples and replaces that entry's
  // samples; otherwise it is a new entry at the end.
  void AddThrow(int32_t station, float nominal, int32_t durationMs, int32_t offsetMs, bool namesake, bool blocked);
  // One play step: the first sample of the last entry of `displayed` with
  // samples (0 when the speed factor is 0 or there is none; the stalled
  // motor's 1.35 x nominal flickers by up to 0.1 A with `random`), then
  // every entry drops min(its size, speed factor) samples.
  float PlayStep(int32_t displayed, int speedFactor, float nominal, const std::function<int()>& random);
  // Removes the entries without samples.
  void DropEmpty();
  // Procedure 83: the blocks of the entries of the given stations, in list
  // order, each only when it fits in the space left (a block that does not
  // fit is left out and the walk goes on); the bytes written.
  size_t Pack(const int32_t* codes, size_t count, char* buffer, size_t capacity) const;
  // A pupil's reception: the list becomes the blocks of `bytes`, read one
  // after another while a whole block (9 + 4 x count bytes) lies inside.
  void Receive(std::string_view bytes);

  const std::vector<AmmeterEntry>& Entries() const { return entries_; }

 private:
  std::vector<AmmeterEntry> entries_;
};

// The game in hand's series.
AmmeterSeries& TheAmmeterSeries();

// A pupil's reception of a fetch (remote procedure 83's reply of `size`
// bytes): the game's list becomes the whole blocks of the reply. A negative
// size or no buffer reads as an empty reply.
void AmpermetrReceive(int32_t size, const char* buffer);

// The play state of the needle: the value shown last, the tick at which
// the current last rose from zero and the steps played since.
struct AmmeterPlayer {
  float previous = 0;
  uint32_t riseTick = 0;
  uint32_t steps = 0;
  // One timer tick at `nowMs` (a tick count in ms): drops empty entries,
  // plays a step and, when the timer came late, at most one more; the value
  // the needle shows.
  float Tick(AmmeterSeries& series, int32_t displayed, int speedFactor, float nominal, uint32_t nowMs,
             const std::function<int()>& random);
};

// The needle's end point on the dial for a current (the centre is (44, 52),
// the needle 34 pixels long; 0 A points to (13, 37), 5 A to (75, 38)).
struct AmmeterPoint {
  int x, y;
};
AmmeterPoint AmmeterNeedleEnd(float amperes);
