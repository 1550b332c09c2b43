#pragma once
// The observers' spine: the queue of object changes that the redraw pass
// hands over, its ordering and the passes that settle it, the status of
// every model-memory index, the observers' settings and the tracked
// stations. Everything runs on the GUI thread; the state lives in the game.
#include <cstdint>
#include <string>
#include <vector>

// Status codes of an object.
enum SpyStatusCode : int32_t {
  kSpyOk = 0,  // nothing known
  kSpyLz = 1,  // occupied and no unit explains it
  kSpyLs = 2,  // a unit is recorded on it but it shows free
  kSpyZn = 5,  // occupied by a tracked unit
  kSpySw = 6,  // vacated
};

struct SpyObjectStatus {
  int32_t status = kSpySw;
  int32_t since = 0;  // game second since which the status holds
  int32_t flag = 0;
  int32_t until = 0;  // game second until which a pending change holds
};

// One pending change of an object.
struct SpyChange {
  uint32_t object = 0;  // record address
  uint32_t newState = 0, oldState = 0;
  uint8_t type = 0;       // OBJTYPE
  uint8_t nameClass = 0;  // 1: the name ends in "#"
  uint32_t index = 0;     // model-memory index
};

// A station not modelled track by track: its special section stands for
// its inner tracks, and the ways that lead to it are listed with it.
struct SpySpecialWay {
  uint32_t section = 0;
  uint8_t direction = 0;  // 1 or 2 by the way's direction word, 0 without one
};
struct SpySpecialStation {
  uint32_t section = 0;
  int32_t station = 0;
  int32_t extra = 0;     // the number in parentheses after the item
  int32_t occupied = 0;  // game second it was last occupied (0: none)
  int32_t freed = 0;     // game second it was last freed (0: none)
  std::vector<SpySpecialWay> ways;  // at most 8
};
// A reception-departure section: its arrival and departure moments are
// reported shifted by `shift` seconds.
struct SpyReceptionSection {
  uint32_t section = 0;
  int32_t station = 0;
  int32_t shift = 0;
  int32_t occupied = 0, freed = 0;
};

// The identity recovery's records of a unit: where and when it appeared
// without an identity or stood still while its section showed free, or was
// forgotten (with its head section).
struct SpyRecoveryRecord {
  uint32_t unit = 0;
  uint32_t head = 0;  // the forgotten list only
  int32_t station = 0;
  int32_t direction = 0;  // 1 odd, 2 even
  int32_t second = 0;
  int32_t second2 = 0;  // the forgotten list only
  // The forgotten list only: the unit's thread in the executed graph, which
  // let go of the unit when it was forgotten (0 for none).
  uint16_t thread = 0;
};
struct SpyDirectionPair {
  int32_t from = 0, to = 0;  // station codes
  int32_t direction = 0;
};

// A unit that left an approach into a pocket (track between two observed
// sections that is not modelled) and is expected at the far end.
struct SpyPendingPlacement {
  uint32_t unit = 0;
  uint32_t entry = 0;  // the section beyond the gap, where the unit is expected
  uint32_t exit = 0;   // the approach it left; its board keeps the number
  int32_t moment = 0;  // game second it entered the pocket
};

struct SpyStatusTable {
  // "отслеживание" of [настройка]: nothing of the observers runs without it.
  bool trackingOn = false;
  bool trackingRead = false;
  // The settings are read by the first processing call with an empty queue.
  bool settingsRead = false;
  // One entry per model-memory index once the settings are read.
  std::vector<SpyObjectStatus> status;
  bool viaBlock = false;       // "через_БУ"
  bool viaPocket = false;      // "через_КАРМАН"
  bool stopAtEntry = false;    // "ОстВхСв"
  bool keepBadSwitch = false;  // "ОтклОшСтр"
  // Indexed by station number (0 unused): 1 = under observation.
  std::vector<uint8_t> trackedStations;
  // Per model-memory index: the object through which a set route enters a
  // section beyond a signal that just opened.
  std::vector<uint32_t> routeEntry;
  // The delay of the game-clock alarm that a unit passing an open signal
  // sets for the signal: no setting of the observers gives one.
  uint32_t signalAlarmDelay = 0;
  struct RouteRelease {
    uint32_t object;
    int32_t due;
  };
  std::vector<RouteRelease> routeReleases;
  std::vector<SpyChange> queue;
  // [отслеживание] "интервал_ложной_свободности", read at first use (-1
  // before), and whether a unit of an unknown kind was logged for it.
  int32_t falseFreeLimit = -1;
  bool badKindLogged = false;
  // [настройка] "СтоянкиПассажирскихПоНормативному", read at first use (-1
  // before).
  int32_t normativeStops = -1;
  // [ИВЦ] "ОтправлениеСборных", read at first use.
  bool collectingRead = false;
  std::vector<int32_t> collectingStations;
  // [спец_станция]: the special stations and the reception-departure
  // sections (sorted by address).
  std::vector<SpySpecialStation> specials;
  std::vector<SpyReceptionSection> receptions;
  // The identity recovery: on, with a station number differing by one
  // counting as the same station; the direction table; the units that
  // appeared without an identity, those frozen on a falsely free section,
  // and those forgotten.
  bool recoveryOn = false;
  bool recoveryNeighbours = false;
  std::vector<SpyDirectionPair> directions;
  std::vector<SpyRecoveryRecord> appeared, frozen, forgotten;
  // The units in pockets (oldest entries trimmed past the capacity, set
  // when the settings are read) and the pocket keys already logged as
  // undescribed.
  std::vector<SpyPendingPlacement> pending;
  size_t pendingCapacity = 100;
  std::vector<std::string> undescribedPockets;
  // Units the movement found inconsistent: forgotten after the next pass.
  std::vector<uint32_t> postponedDeletions;
  // The switch records of no section already logged.
  std::vector<std::string> falseSwitchesLogged;
};

// The table of the game in hand.
SpyStatusTable& SpyTable();

// The status of a model-memory index, nullptr when the table has none.
SpyObjectStatus* SpyStatusAt(uint32_t index);
// "OK", "LZ", "LS", "ZN", "SW"; "" for any other code.
const char* SpyStatusName(int32_t status);

// Whether a change of an object of `type` between the states is queued.
bool SpyChangeAccepted(int type, uint32_t newState, uint32_t oldState);
// The priority of a queued change (lower first).
int SpyChangePriority(const SpyChange& change);
// "отсл_выкл": the station numbers listed (blanks allowed, comma separated)
// are marked 0 in `tracked`; 0 and numbers outside the array are ignored.
void SpyApplyUntrackedList(const std::string& value, std::vector<uint8_t>& tracked);

// Reads the observers' settings and prepares the status table (the first
// processing call does it).
void SpyReadSettings();
// One change: 10 asks for deferral, otherwise it is settled.
int SpyProcessChange(const SpyChange& change, bool defer);
// A station leaves (7) or enters (8) observation.
void SpyStationReset(int stationNumber, int mode);
// Forgets the units whose deletion was asked for, once the queue is
// settled.
void SpyRunPostponedDeletions();
// The two main-tick hooks.
void SpyExpireChangeBursts(int32_t second);
void SpyRouteEntryTick();
// A signal that opened: from the section it belongs to into the section it
// faces and on over the sections in a set route (state 2 in the image the
// redraw pass draws from), each section's route-entry slot gets the
// section before it. The walk ends at a section not in a route, at two
// sections that are no neighbours, or where the track ends.
void SpyMarkRouteEntry(uint32_t signal);
// The state written for a settled change goes into the byte at its index of
// the image the redraw pass draws from.

// Whether an element is a station's own track element: no approach
// (OBJTYPE 1), no repeater of another element (a member of SLAVE_SET), and
// its name without the station byte either has no apostrophe or a number
// other than 0 right after its first one ("3'0" and "3'a" name a point of
// the track, not a way). False for 0 and for an address that holds no
// element.
bool IsStationTrackElement(uint32_t address);
// The track elements (OBJ_NATURE with bit 1) of station `esr` whose names
// begin with the way's number, in the record store's name order, that are
// station track elements and whose way and park in the train graph's
// notation are `way` and `park`. Empty without an open record store.
std::vector<uint32_t> StationWayTrackElements(int32_t esr, int32_t park, int32_t way);
