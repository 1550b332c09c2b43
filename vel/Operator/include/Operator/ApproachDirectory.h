#pragma once
// The approaches of the stations: where trains come in from the neighbours
// (the directory, built once from the span table by the loading pass), and
// until when each approach stays held with its permit element (the holds,
// made on demand, their times never going down).
//
// Both are the game's (kept in the game in hand); both run on the GUI
// thread or under the model lock and have no lock of their own. An
// approach is known everywhere by the record address of its end section.
//
// Extending a hold reschedules the trains waiting at the approach. Those
// queues belong to the movement, which stands above this library: it
// installs ApproachQueueEvents once at start-up (with its waiting lists'
// listeners); an event while none is installed is a fault of the start-up.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

struct StationRecord;

// One approach (five 32-bit fields).
struct ApproachDirectoryEntry {
  uint32_t section = 0;       // the end section (the approach's key)
  uint32_t neighbour = 0;     // the section next to it (first neighbour, else second; 0 none)
  int32_t track = 0;          // the end section's STAGE_END without its top bit: the arrival track
  int32_t station = 0;        // code of the end section's station
  int32_t otherStation = 0;   // code of the span's other station
  friend bool operator==(const ApproachDirectoryEntry&, const ApproachDirectoryEntry&) = default;
};
// The directory's order: station, other station, track (entries equal in
// all three are one approach: the first one inserted stays).
struct ApproachDirectoryOrder {
  bool operator()(const ApproachDirectoryEntry& a, const ApproachDirectoryEntry& b) const;
};
using ApproachSet = std::set<ApproachDirectoryEntry, ApproachDirectoryOrder>;

// The two neighbours of a track section (0: none); the program's walks use
// the track adjacency, the algorithm below takes any such lookup.
struct ApproachNeighbours {
  uint32_t first = 0, second = 0;
};
using ApproachNeighbourLookup = std::function<ApproachNeighbours(uint32_t section)>;

// Walks from `section` along the first neighbours, at most `limit` steps;
// a section without a first neighbour ends the walk and is the end
// section. Otherwise the same along the second neighbours. 0 when neither
// walk ends within the limit (a ring, a chain too long) or for section 0.
uint32_t ApproachEndSection(uint32_t section, int limit, const ApproachNeighbourLookup& neighbours);
// The same over the track adjacency of the game in hand.
uint32_t ApproachEndSection(uint32_t section, int limit);

// Builds the directory from the span table (each record's first section,
// walked 15 steps at most each way); called once by the loading pass. A
// second call leaves the directory as it is.
void BuildApproachDirectory();
// The directory of the game in hand (empty before the build).
const ApproachSet& ApproachDirectory();
// The first entry of `set` (the directory when none) whose section is
// `section`; none when there is none.
std::optional<ApproachDirectoryEntry> FindApproach(uint32_t section, const ApproachSet* set = nullptr);
// The entries between two stations, either way round.
ApproachSet ApproachesBetween(int32_t codeA, int32_t codeB);
// The distinct other stations of a station's approaches, in the
// directory's order; empty for a code of 0 or below, or no station.
std::vector<int32_t> ApproachNeighbourCodes(int32_t stationCode);
std::vector<int32_t> ApproachNeighbourCodes(const StationRecord* station);
// Whether some approach comes from the station.
bool IsApproachNeighbourStation(int32_t code);
// The approach whose section (else whose neighbour section) is the object:
// its first accepted waiting train is reminded again (queue update with
// time 0). Nothing for an object of no approach.
void ApproachRecheck(uint32_t object);
// The same look-up: the periodic tasks of every queue entry of the
// approach end (a permit element changed).
void ApproachClearTasks(uint32_t object);

// One approach hold (three 32-bit fields).
struct ApproachHold {
  uint32_t section = 0;    // the approach section (the key)
  uint32_t permit = 0;     // its permit element (the last OBJTYPE 29 slave); 0 none
  int32_t holdUntil = 0;   // game second until which it is held; 0 when made
  // No permit element, or its live state byte is 1.
  bool PermitGiven() const;
  // Raises the hold time (never lowers it) and reschedules the approach's
  // waiting trains.
  void SetUntil(int32_t time);
};
// The section's hold; made (permit searched, time 0) when missing and the
// section is not 0. None for section 0.
ApproachHold* ApproachHoldGet(uint32_t section);
// The section's hold or none; never makes one.
ApproachHold* ApproachHoldLookup(uint32_t section);
// With now the game second: when the section's hold (made when missing)
// ends before now + seconds, it is extended to then and the approach's
// first waiting trains are held until then too.
void ApproachMaxUpdate(int32_t seconds, uint32_t section);
// The time for which the block systems and the movement hold an approach
// (the setting "БлокировкаПодходовАБ", read once).
int32_t BlockApproachLockTime();
// The section has no hold, or its hold ends before `time`.
bool ApproachFreeAt(int32_t time, uint32_t section);
// The section has no hold or no permit element, or the permit is given.
bool ApproachPermitGiven(uint32_t section);
// The permit element of the section's hold, when it has one, goes back to
// 0 in the live model memory.
void ApproachPermitReset(uint32_t section);

// What the holds and the directory ask of the approach queues of the
// movement (above this library).
struct ApproachQueueEvents {
  // Every waiting entry of the section (all sections for 0) at position 0
  // is held until at least `time`; an accepted one is reminded.
  std::function<void(uint32_t section, int32_t time)> update;
  // The periodic tasks of the section's entries end.
  std::function<void(uint32_t section)> clearTasks;
};
void SetApproachQueueEvents(ApproachQueueEvents events);
