#pragma once
// The traffic forecast of one run: the record of one train (`TForecast`)
// with its parent events (where the train would go meeting nobody) and its
// real events (where it goes among the other trains), the conflict search
// that turns the one into the other, and the run over all trains
// (vel/Prd/README.md, "The forecast run").
//
// Everything here works on the run's working copies of the graph's
// threads, never on the live graph; the run's state is one
// `ForecastRunState`, owned by the run.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"
#include "Hem/HemRunTimes.h"
#include "qzlib/WarningRecord.h"

class Vect_thread;
class TForecastThread;

// Nested checks of one placement; the one past it accepts its event.
constexpr int kFindConflDepth = 50;
// Swaps of two trains of one class in a run.
constexpr int MAX_CIKL_TRANSPOSITION = 50;
// Placements of one train's parent events; a restart that keeps giving the
// same slot back ends the train's forecast there.
constexpr int kPlacementsPerParentEvent = 40;
// A real slot marked to be placed again keeping its moment.
constexpr int32_t kRestartHere = 9999;
constexpr int32_t kNoNormativeItem = -999999;
// Normative passenger trains are added when they start within this much
// after the forecast start and its lead.
constexpr int32_t kNormativeHorizon = 21600;

// The restart request of the conflict search, caught only where a parent
// event is placed.
struct NeedEarlySTOP {
  int32_t kind = 0;
  int32_t reason = 0;
  int32_t index = 0;
};

struct ForecastRealEvent {
  HemEvent ev{};
  uint8_t spare = 0;
  int32_t parent = -1;  // the parent event realised; -1 none; kRestartHere
  uint32_t bits = 0;    // 1: a pass's run is not stretched; 2: moved once
};

// One train's item of the run.
struct ForecastItem {
  int32_t path = 0;  // index in the run's real threads
  int32_t normative = kNoNormativeItem;
  int32_t priority = 0;
  uint8_t real = 1;
  int32_t trainNumber = 0;
  int32_t record = 0;  // the train's TForecast in the run's vector
};

struct ForecastPairCell {
  uint16_t other = 0;
  int32_t relation = 0;  // 1 same direction, 2 opposite, 0 none
};
struct ForecastPairRow {
  uint16_t thId = 0;
  std::vector<ForecastPairCell> cells;
};

struct ForecastRunState;

class TForecast {
 public:
  std::vector<HemEvent> parentEvents;
  std::vector<ForecastRealEvent> realEvents;
  uint16_t ThId = 0;
  int32_t changed = -1;
  int32_t normative = -1;  // index in the normative threads
  uint32_t threadFlags = 0;
  HemEvent lastEvent{};  // a span train's first real event, to put back
  bool keepsLastEvent = false;
  std::vector<int32_t> route;
  uint8_t ownWarningFound = 0;
  WarningRecord ownWarning{};
  WarningRecord spanWarning{};
  int16_t tracks = 0;
  int kind = 0;
  int32_t pairRow = -1;

  explicit TForecast(ForecastRunState& run);

  void initFromThread(const HemThread& t);
  void buildParentEvents(int32_t border1, int32_t border2, int32_t item);
  void appendParentEvent(HemEvent e);
  void appendParentEventAfter(HemEvent e, int32_t delta);
  // Real event `index`; a negative index counts from the path's end (-1 its
  // last event). An index outside both is logged and answers a blank event
  // that nothing keeps.
  HemEvent& realEvent(int32_t index);
  ForecastRealEvent* realSlot(int32_t index);
  int32_t countRealEvents() const;
  int32_t effectiveTracks() const;

  // The conflict search.
  void forecastTrain();
  // A train on a span: its first arrival placed ahead of the run and
  // appended to its path (kept aside as `lastEvent` while the train itself
  // is forecast); for any other train only its real slots are prepared.
  void forecastOnSpan();
  int32_t insertParentEvent(int32_t& p, int32_t a);
  void findConfl(int32_t i, int f);
  void shiftEvent(int32_t t, int32_t b, int f, int r);
  void shiftEndEvent(int32_t t, int32_t b, int r, int32_t given = -1);
  void convertToStop(int32_t b);
  void resetRealEvents(int32_t from);
  HemEvent stayStart(int32_t n, int32_t station);
  void applyIntervalRules(HemThread& other, int32_t i);
  void withdraw();

  HemThread* path() const;
  int32_t trainNumber() const;
  // How many times the train's placements ran (bounded per train).
  int32_t placements = 0;
  bool placementsExhausted = false;

 private:
  void buildFromNormative(HemThread& p, int32_t n);
  void checkClosedSpan(int32_t i, const HemEvent& prevEvent, int32_t run, int32_t direction);
  void checkNormative(int32_t i, int32_t run);
  void checkPassWay(int32_t i, int32_t direction);
  void checkStopWay(int32_t i, int32_t direction);
  void logEventError(const char* what, const HemEvent& e);
  // The interval rules against the other train's event k (each answers
  // whether it moved something).
  bool sameDirectionRules(const HemThread& V, int32_t k, int32_t i, bool differentClasses);
  bool oppositeRules(const HemThread& V, int32_t k, int32_t i);
  // Two trains one after the other on the span before real event i.
  bool followOnSpan(const HemThread& V, int32_t k, int32_t i);
  // Two trains against each other on one track of the span before event i.
  bool crossSingleTrack(const HemThread& V, int32_t k, int32_t i);
  // The end of the span warning found for the event checked; 0 without.
  int32_t spanWarningEnd() const;
  int32_t routeNeighbour(int32_t station, int step) const;

  ForecastRunState* run_;
  HemEvent blank_{};
  // The moment the chain goes on from while it has no parent event yet.
  time_t chainBase_ = 0;
};

// The records of one run, one per forecast train; a record is found by
// its train's ThId. The records live as long as the run.
class TForecastVector : public std::vector<TForecast> {
 public:
  TForecast* Find(uint16_t thId);
};

// The run's state: the working copies, the start, the items and their
// pairs, the norms of the station being checked.
struct ForecastRunState {
  Vect_thread* real = nullptr;
  Vect_thread* asoup = nullptr;
  Vect_thread* norm = nullptr;
  int32_t start = 0;  // the forecast start (now minus the start setting)
  TForecastVector records;
  std::vector<ForecastItem> items;
  std::vector<ForecastPairRow> pairs;
  int32_t currentNormative = -1;
  int32_t hold = 0;
  int recursion = 0;
  IntervalNormRecord normsA{}, normsB{}, normsC{};
  int32_t highestPosition = 0;
  // The messages of the run, also written to the error log.
  std::vector<std::string> messages;

  void Log(const std::string& text);
  TForecast* RecordOf(uint16_t thId);
  int32_t RelationOf(const TForecast& a, uint16_t other) const;
};

// Running time of the kind's class from station to station (60 s default).
int32_t ForecastRemainingRunTime(const HemEvent& e, const HemThread& p, uint32_t nextKind, int32_t given,
                                 const TForecast* record);
// The route of a train from its last position on, or empty.
std::vector<int32_t> ForecastRoute(const HemThread& p, int32_t border1, int32_t border2);
struct NormativeMatch {
  uint16_t thId = 0;
  int32_t index = -1;
  int32_t moment = 0;
};
bool FindNormativeThread(const HemThread& p, Vect_thread& norm, NormativeMatch& out);
int32_t FindNormativePosition(const HemThread& p, const HemThread& n);
// Merges the run's warnings closing the span of the two events into `out`.
bool MatchSpanWarning(const HemEvent& before, const HemEvent& after, WarningRecord& out);
void RebasePlannedThread(HemThread& p, int32_t start);
// Relation of two routes: 1 same direction, 2 opposite, 0 none.
int32_t ForecastRouteRelation(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
// The district's border stations ([ГИД] "ГраницыУчастков").
bool TopologyIsDistrictBorder(int32_t station);
// A line of the topology from `from` towards `toward` (the route search).
std::vector<int32_t> TopologyLineToward(int32_t from, int32_t toward);

// Before the run's main loop: the trains standing on spans get their first
// arrival, span by span and direction by direction, the train ahead (the
// earliest last event) before those behind it.
void TrainsOnSpansFirst(TForecastVector& records, const std::vector<ForecastItem>& items);

// Whether a path needs a forecast; the reference moment is the start when
// `useStart`, else now minus the start setting.
bool ForecastWanted(const HemThread& p, bool useStart, int32_t start, int32_t now);
int32_t ForecastPriority(const HemThread& p);
// One run over the working copies of `thread` (its lists receive the
// results).
void ForecastRun(TForecastThread& thread);
