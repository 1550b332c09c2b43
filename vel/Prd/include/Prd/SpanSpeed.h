#pragma once
// The forecast's speed intervals: for one forecast run, the spans that
// carry speed warnings, each track with its time slices, and in each slice
// the span's axis cut into intervals with one speed limit per train kind.
// The running-time query walks the intervals and adds the time lost at the
// lower speeds and the braking and acceleration between them to the norm
// times of the running-time file (Hem/HemRunTimes.h). Coordinates are
// metres of the line axis, times game seconds, speeds m/s (km/h ×
// 0.2777778). Rules and the choices for zero limits: vel/Prd/README.md,
// "Forecast speed intervals".
#include <cstdint>
#include <vector>

#include "Hem/HemRecords.h"
#include "qzlib/WarningRecord.h"

// Train kinds: 0 freight and every other train, 1 passenger, 2 suburban,
// 3 a fourth kind with the passenger norms and limit.
inline constexpr int kSpeedKinds = 4;
// The forecast's horizon from its start.
inline constexpr int32_t kForecastHorizon = 43200;
// km/h to m/s, as the forecast stores it.
inline constexpr float kKmhToMs = 0.2777778f;

// The norm times of one train kind and direction of a span: run plus
// addition, the stop's and the start's additions (60 s where the file has
// none), and the average speed over the stations' distance.
struct SpanDynamics {
  int32_t runTime = 0;
  int32_t stopTime = 0;
  int32_t startTime = 0;
  float speed = 0;
  static SpanDynamics Make(int32_t from, int32_t to, int kind);
};
static_assert(sizeof(SpanDynamics) == 16);

// Time lost braking from vIn to vE or accelerating from vIn to vE, as the
// share of the full stop's or start's time; 0 for a change within 0.01 m/s
// or without an average speed.
int32_t BrakingPenalty(float vIn, float vE, const SpanDynamics& d);
int32_t AccelerationPenalty(float vIn, float vE, const SpanDynamics& d);

struct SpeedInterval {
  int32_t x0 = 0, x1 = 0;
  // Per kind; not a number: no limit of this warning for the kind.
  float limit[kSpeedKinds] = {};
  // The limit of a kind; 25 km/h for a kind outside 0..3.
  float Limit(int kind) const;
  // Seconds lost on the interval by a train that enters at vIn and runs at
  // vN where nothing limits it: the braking or acceleration to the
  // interval's speed and the run at it.
  int32_t Delay(float vIn, float vN, int kind, const SpanDynamics* dynamics, int32_t from, int32_t to) const;
};
static_assert(sizeof(SpeedInterval) == 24);

struct SpeedSlice {
  int32_t t0 = 0, t1 = 0;
  // Disjoint, covering the span; in the order they were added.
  std::vector<SpeedInterval> intervals;
  // Lays the restriction `w` over the intervals from index `start` on:
  // each overlap takes the lower limit per kind, the rest of an interval
  // keeps its own.
  void Restrict(const SpeedInterval& w, size_t start);
  // The time lost over the movement from `from` to `to` (coordinates).
  int32_t RestrictionDelay(int32_t from, int32_t to, float vN, int kind, const SpanDynamics* dynamics) const;
};

struct SpanSpeedEntry {
  int32_t stationA = 0;  // the station with the lower axis coordinate
  int32_t stationB = 0;
  int32_t track = 0;
  int32_t xMin = 0, xMax = 0;
  SpanDynamics forward[kSpeedKinds];   // stationA to stationB
  SpanDynamics backward[kSpeedKinds];  // stationB to stationA
  std::vector<SpeedSlice> slices;      // sorted by t0

  // One slice [start, start + horizon) of one interval over the span at the
  // faster of the two directions' average speeds.
  SpanSpeedEntry(int32_t x, int32_t y, int32_t track, int32_t start);
  // Lays a speed warning of this span and track (track 0: every track) into
  // the slices; its zero coordinates become the stations' (written back).
  // False when the record is not this entry's or misses the span.
  bool ApplyWarning(WarningRecord& record, int32_t start);
  void RestrictTime(const SpeedInterval& w, size_t start, int32_t a, int32_t b);
  float AverageSpeed(int32_t from, int kind, int32_t fixed) const;
  // The largest loss of the slices that overlap [t1, t2] by more than 60 s.
  int32_t RestrictionDelay(int32_t from, int32_t to, float vN, int kind, int32_t t1, int32_t t2) const;
};

class SpanSpeedTable {
 public:
  // The forecast run's start T: entries made from now on cover
  // [T, T + horizon).
  void SetStart(int32_t start) { start_ = start; }
  int32_t Start() const { return start_; }
  void Clear() { entries_.clear(); }
  // Lays the warning into the first entry that takes it, else makes the
  // entries of every track of its span (the span table's count) and offers
  // it to them.
  void ApplyWarning(WarningRecord& record);
  // The span, the coordinates and the track of a movement between two
  // consecutive events; false when they do not lie on one span.
  bool LocateMovement(const HemEvent& e1, const HemEvent& e2, int32_t& stationA, int32_t& stationB,
                      int32_t& fromCoordinate, int32_t& toCoordinate, int32_t& track) const;
  // Seconds between the events by the norms and the warnings; 0 when they
  // are not on one span. `fixed` > 0: the caller's time for the whole span.
  int32_t RunningTime(HemEvent e1, HemEvent e2, int kind, int32_t fixed) const;
  const std::vector<SpanSpeedEntry>& Entries() const { return entries_; }

 private:
  std::vector<SpanSpeedEntry> entries_;
  int32_t start_ = 0;
};

// The game's table of the forecast run.
SpanSpeedTable& ForecastSpanSpeedTable();

// A station's axis coordinate in metres (station number or code), from the
// game's cache, which asks the station names on a miss; the cache is read
// from the worker and the GUI thread under one lock.
int32_t StationCoordinate(int32_t station);
int32_t StationDistance(int32_t a, int32_t b);
