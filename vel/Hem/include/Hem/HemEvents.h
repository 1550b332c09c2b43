#pragma once
// Changes of a thread's event run in place (its fact events, predicted
// events and spare slots, see VectThread.h) and the normalisation that
// follows each new tracking event; the small predicates and the one-line
// text of events. The caller makes room first (`EnsureEventReserve`); these
// operations never grow a reserve and never touch the slots past it.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class Vect_thread;
class THemGlobal;

// Opens slot `a` (0 .. used) by moving the events from `a` up; the slot
// counts as fact when `a` is not past the fact part, else as predicted.
// Answers the reserve left. No reserve or a bad index: fatal stop.
int32_t HemInsertEventSlot(HemThread& t, int32_t a);
// Removes `n` used events from `a`; the freed slots return to the reserve,
// zero-filled. A range past the used events: fatal stop.
void HemRemoveEvents(HemThread& t, int32_t a, int32_t n);
// Appends `e` as the last fact event (one spare slot needed); a moment
// earlier than the previous fact event's sets TF_BADCHRONO unless either is
// an information entry.
void HemAppendFactEvent(HemThread& t, const HemEvent& e);

// Appends `added` (when given) and restores the thread's shape: the stop
// and start implied between two spans that meet at a station (when the
// reserve holds two more slots), repeated or folded movement events, pass
// and stop pairs and too short stops on a span. `now` is the current game
// second. True when a span stop of a minute or more has just ended; its
// index is then in `spanStop`.
bool HemNormalize(HemThread& t, const HemEvent* added, int32_t& spanStop, time_t now);

// The dispatcher's correction of event `a` of thread `id` of vReal to
// `edited` (marked as a manual event), then the thread normalised. With
// kHemMoveInteractive (the graph window's edit) the reserve grows to two
// slots and a station event moved by more than a minute (or into another
// minute) that is a pass, or the first or last event without a neighbour at
// its station, becomes a stop and a start, the edit taking the later half
// when moved later and the earlier one when moved earlier, at least a
// minute from the other; a stop moved onto (or past) the start after it at
// its station, or a start moved onto the stop before it, joins the two into
// one event with the edit's moment; a run event on a span becomes a span
// stop whose start (moved earlier) or end (moved later) is the edit. Else
// the edit replaces the event; a station event keeps its kind. Predicted
// events after an edited end of the run move by the same time. False for a
// thread or event that does not exist.
constexpr int kHemMoveInteractive = 1;
bool HemMoveEvent(THemGlobal& g, uint16_t id, int32_t a, const HemEvent& edited, int mode, time_t now);

// Answers 2 (remove the thread), 1 (drop its reserve) or 0 (keep) for the
// oldest moment `before` that the graph keeps.
int HemTrimBefore(HemThread& t, time_t before);

// An information entry (kinds 10, 14, 41, 42).
inline bool HemIsInfo(const HemEvent& e) { return HemEvent::IsInformationKind(e.Cat); }
inline bool HemIsSpanStop(const HemEvent& e) { return e.Cat >= ha_SPANSTOP && e.Cat <= ha_SPANSTOP_INFO; }
// Two events lie at the same place; two information entries answer
// `equalInfo`.
bool HemEventsAtSamePlace(const HemEvent& p, const HemEvent& q, bool equalInfo);
// The name of an event kind: "ha_ENTER" ..., "ha_?[<kind>)" for a kind
// without a name.
std::string HemKindName(uint32_t cat);
// One line: kind, station, direction, way, marker, park, local date and
// time, cut to `length` - 1 characters (nothing below 2).
void HemDescribeEvent(const HemEvent& e, char* buffer, size_t length);
std::string HemDescribeEvent(const HemEvent& e);

// The index in vReal of the thread of a unit (or pseudo id), from `start`;
// -1 for 0 or none.
int32_t HemRealIndexOfPe(int32_t pe, int32_t start = 0);
int32_t HemIndexOfThId(uint16_t id);
// The identification of the unit's thread; false when it has none.
bool HemIdentOfPe(int32_t pe, HemTrainIdent& out);
// Event `index` of the unit's thread (a negative index counts back from the
// end of its fact and predicted events): its kind, plus 0x40 for an open
// end, with the event (of that kind) in `out`; 0 when the thread or the
// event does not exist.
uint32_t HemUnitEventAt(int32_t pe, int32_t index, HemEvent& out);
// Where the thread of the unit (a unit address), else the thread `id`,
// last moved: the station it left and the one it approaches.
bool HemFindThreadForPe(int32_t pe, uint16_t id, int32_t& from, int32_t& to);

// Speeds of a thread over its sums, km/h: with the stops, running only,
// and the first over the second (0 when either is 0).
double HemSectionSpeed(const HemThread& t);
double HemRunningSpeed(const HemThread& t);
double HemSpeedRatio(const HemThread& t);

// The stations from `a` to `b` as the topology's route search gives them;
// when it knows only the route from b to a, that one reversed; empty when
// neither exists.
using HemRouteFinder = std::function<std::vector<int32_t>(int32_t, int32_t)>;
std::vector<int32_t> HemRouteBetween(int32_t a, int32_t b, const HemRouteFinder& find);

// Two stations of a span or a route step.
struct HemStationPair {
  int32_t a = 0, b = 0;
  friend bool operator==(const HemStationPair&, const HemStationPair&) = default;
};
// The first station of `x` that is in `y`, with x's second when it is in
// `y` too (else 0); {0, 0} when they share none.
HemStationPair SpanCommonStation(HemStationPair x, HemStationPair y);
// x's stations that are not in `y`, in x's order, padded with 0.
HemStationPair SpanOtherStations(HemStationPair x, HemStationPair y);
// The four codes without repeats and zeros: false when more than two are
// left, else the two (descending).
bool HemPairsReduce(HemStationPair x, HemStationPair y, HemStationPair& out);
// The distance of the pair's stations in the graph, and "a-b".
int32_t HemPairDistance(HemStationPair p);
std::string HemPairText(HemStationPair p);
// The first index from `start` (also index 1 when `start` is 0) whose event
// lies at the place of `event`; -1 when none or `start` is no event index.
int32_t HemFindSameEvent(const HemThread& t, const HemEvent& event, int32_t start);
// The station before and after event `index`, skipping events at its
// station (a span event there gives its other station); 0 where there is
// none, and both 0 for an index that is no event of the thread.
void HemEventNeighbourStations(const HemThread& t, int32_t index, int32_t& previous, int32_t& next);

// Clears a time fault of the source left in an event (the top bit of a
// negative moment) unless it is an information entry, which carries data
// there. True when it cleared one.
bool HemClearTimeFault(HemEvent& e);
// Marks a new or changed mark event (kinds 8, 34, 35, 36, 39, 40, 43) with
// `bits` in its flags, unless the graph's first option word `graphOptions`
// has 0x20000.
void HemMarkNew(HemEvent& e, int32_t bits, uint32_t graphOptions);
// The operation name of a station kind (formed, disformed, stop, start,
// pass) in the language shown, at most `length` characters; empty for any
// other kind.
std::string HemOperationName(uint32_t cat, size_t length = 255);

// One step of a route: from a station to the next one, with the distance
// that remains to be run on it.
struct HemRouteSegment {
  int32_t station = 0, next = 0, distance = 0;
  friend bool operator==(const HemRouteSegment&, const HemRouteSegment&) = default;
};
// The steps from event `a` over the stations of `route` to event `b`: from
// a's station (a span event's own end, its second station when its first
// is the route's first) to the first route station, between each two route
// stations, and from the last one to b's station; a span event's position
// is taken off its step when it is shorter. Empty for an empty route.
std::vector<HemRouteSegment> HemRouteSegments(const std::vector<int32_t>& route, const HemEvent& a,
                                              const HemEvent& b);
// The steps from event `a` to event `b`: over `given` when it has stations,
// else over the route between their stations (`find`, see HemRouteBetween;
// two spans that share a station go over that station only). True without
// steps when nothing lies between them (the same place, or a station at an
// end of the other's span); false when no route was found.
bool HemRouteBetweenEvents(std::vector<HemRouteSegment>& out, const HemEvent& a, const HemEvent& b,
                           const std::vector<int32_t>& given, const HemRouteFinder& find);
