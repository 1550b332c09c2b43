/*
 * Keeps one game's directory of approaches and the holds that delay trains on them.
 * BuildApproachDirectory fills the directory from the span table by walking track neighbours to an
 * end section. The lookups only read the result, so before the build they find an empty set. Holds
 * are made on request, one per section, and changes to them go to the approach queue through the
 * callbacks given to SetApproachQueueEvents. Those must be installed before a change is reported,
 * or a system failure is raised.
 */
#include "Operator/ApproachDirectory.h"

#include <deque>
#include <tuple>

#include "Dspr/SpanTable.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/composition/Composition.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

// A chain of sections longer than this (each way) ends at no approach.
constexpr int kDirectoryWalkLimit = 15;
// OBJTYPE of a permit element.
constexpr int kPermitType = 29;
// The kept block hold time before the setting is read.
constexpr int32_t kNotFetched = 100000;

struct ApproachGame {
  ApproachSet directory;
  bool built = false;
  // In order of creation; a deque keeps the holds where they are, so the
  // pointers handed out stay valid for the game.
  std::deque<ApproachHold> holds;
  // The block systems' hold time; kNotFetched until first asked.
  int32_t lockTime = kNotFetched;
};
constinit const GameSlot<ApproachGame> kApproachSlot("approach directory");

// Belongs to the process and not to the game slot, so callbacks installed once serve later games
// too.
ApproachQueueEvents& QueueEvents() {
  static ApproachQueueEvents events;
  return events;
}

void QueueUpdate(uint32_t section, int32_t time) {
  if (!QueueEvents().update) SYSTEM_FAILURE_HERE("approach queue events not installed");
  QueueEvents().update(section, time);
}

ApproachNeighbours TrackNeighbours(uint32_t section) {
  const NeighbourPair n = AdjacencyNeighbours(section);
  return {n.first, n.second};
}

// A step moves to the next section: `limit` steps look at limit + 1
// sections.
uint32_t WalkToEnd(uint32_t section, int limit, const ApproachNeighbourLookup& neighbours, bool first) {
  uint32_t at = section;
  for (int step = 0; step <= limit && at != 0; ++step) {
    const ApproachNeighbours n = neighbours(at);
    const uint32_t next = first ? n.first : n.second;
    if (next == 0) return at;
    at = next;
  }
  // Reached for section 0, a chain longer than the limit, or a closed ring, which has no last
  // section and would loop without the limit.
  return 0;
}

// The entry of the object's approach: by end section, else by neighbour.
std::optional<ApproachDirectoryEntry> EntryOfObject(uint32_t object) {
  // Two passes, so that an entry ending at the object wins over an earlier entry that merely has
  // it as neighbour.
  if (object == 0) return std::nullopt;
  for (const ApproachDirectoryEntry& e : ApproachDirectory())
    if (e.section == object) return e;
  for (const ApproachDirectoryEntry& e : ApproachDirectory())
    if (e.neighbour == object) return e;
  return std::nullopt;
}

// With several permit elements among the slaves the last one counts; 0 means the section has none.
uint32_t PermitElementOf(uint32_t section) {
  const o_base element(section);
  uint32_t permit = 0;
  const long count = element.SlaveCount();
  for (long n = 0; n < count; ++n) {
    o_base slave;
    if (element.SlaveAt(n, slave) && static_cast<uint8_t>(slave.OBJTYPE) == kPermitType) permit = slave.Address();
  }
  return permit;
}

}  // namespace

// Section and neighbour take no part in the order. Two entries with the same stations and track
// are therefore equivalent, and the directory keeps the one inserted first.
bool ApproachDirectoryOrder::operator()(const ApproachDirectoryEntry& a, const ApproachDirectoryEntry& b) const {
  return std::tie(a.station, a.otherStation, a.track) < std::tie(b.station, b.otherStation, b.track);
}

uint32_t ApproachEndSection(uint32_t section, int limit, const ApproachNeighbourLookup& neighbours) {
  if (section == 0) return 0;
  // The second side is tried only when the first gives no end within the limit. A section without
  // a first neighbour is its own end.
  if (const uint32_t end = WalkToEnd(section, limit, neighbours, true)) return end;
  return WalkToEnd(section, limit, neighbours, false);
}

uint32_t ApproachEndSection(uint32_t section, int limit) { return ApproachEndSection(section, limit, TrackNeighbours); }

void BuildApproachDirectory() {
  ApproachGame& game = *kApproachSlot;
  if (game.built) return;
  // Set before the loop: later calls in the same game return at once, even if no span gave an
  // entry.
  game.built = true;
  for (const SpanRecord& span : SpanRecords()) {
    const uint32_t end = ApproachEndSection(static_cast<uint32_t>(span.objectA), kDirectoryWalkLimit);
    if (end == 0) continue;
    const o_base element(end);
    if (element.Address() == 0) continue;
    const ApproachNeighbours n = TrackNeighbours(end);
    ApproachDirectoryEntry entry;
    entry.section = end;
    // The end lacks a neighbour on the side walked, so the one it has leads back along the track.
    // A lone section gets 0.
    entry.neighbour = n.first != 0 ? n.first : n.second;
    // Only the low seven bits are the track number: 0x83 gives 3.
    entry.track = static_cast<uint8_t>(element.STAGE_END) & 0x7F;
    entry.station = element.StationCode();
    const int32_t stationA = span.stationA;
    const int32_t stationB = span.stationB;
    // The end section lies at one station of the span and the entry names the opposite one. For a
    // span 10 to 20, an end at 10 gets 20 and an end at 20 gets 10.
    entry.otherStation = stationA != entry.station ? stationA : stationB;
    game.directory.insert(entry);
  }
}

const ApproachSet& ApproachDirectory() { return kApproachSlot->directory; }

// A null set means the game's directory. Only end sections match here; neighbours do not, unlike
// in EntryOfObject.
std::optional<ApproachDirectoryEntry> FindApproach(uint32_t section, const ApproachSet* set) {
  for (const ApproachDirectoryEntry& e : set != nullptr ? *set : ApproachDirectory())
    if (e.section == section) return e;
  return std::nullopt;
}

// Collects both directions, since each end of a span has its own entry with the two codes swapped.
ApproachSet ApproachesBetween(int32_t codeA, int32_t codeB) {
  ApproachSet found;
  for (const ApproachDirectoryEntry& e : ApproachDirectory())
    if ((e.station == codeA && e.otherStation == codeB) || (e.station == codeB && e.otherStation == codeA))
      found.insert(e);
  return found;
}

// Each code appears once, in directory order. A code of zero or below gives an empty list.
std::vector<int32_t> ApproachNeighbourCodes(int32_t stationCode) {
  std::vector<int32_t> codes;
  if (stationCode <= 0) return codes;
  for (const ApproachDirectoryEntry& e : ApproachDirectory()) {
    if (e.station != stationCode) continue;
    bool known = false;
    for (int32_t c : codes) known = known || c == e.otherStation;
    if (!known) codes.push_back(e.otherStation);
  }
  return codes;
}

std::vector<int32_t> ApproachNeighbourCodes(const StationRecord* station) {
  if (station == nullptr) return {};
  const int32_t code = station->EsrCode;
  return ApproachNeighbourCodes(code);
}

bool IsApproachNeighbourStation(int32_t code) {
  for (const ApproachDirectoryEntry& e : ApproachDirectory())
    if (e.otherStation == code) return true;
  return false;
}

// An object on no approach is ignored; otherwise the queue is asked with time 0, which names no
// waiting time of its own.
void ApproachRecheck(uint32_t object) {
  if (const std::optional<ApproachDirectoryEntry> e = EntryOfObject(object)) QueueUpdate(e->section, 0);
}

void ApproachClearTasks(uint32_t object) {
  const std::optional<ApproachDirectoryEntry> e = EntryOfObject(object);
  if (!e) return;
  if (!QueueEvents().clearTasks) SYSTEM_FAILURE_HERE("approach queue events not installed");
  QueueEvents().clearTasks(e->section);
}

// ---- Holds ----

bool ApproachHold::PermitGiven() const {
  if (permit == 0) return true;
  const o_base element(permit);
  const int16_t index = element.HARD_POS;
  ModelMemory& memory = ModelMemory::Instance();
  // The permit counts as given only while its live cell holds exactly 1. An index of zero or
  // below, or outside the memory, means not given.
  return index > 0 && memory.Contains(index) && memory.LiveView()[static_cast<size_t>(index)] == 1;
}

void ApproachHold::SetUntil(int32_t time) {
  // A hold's time never goes down: an earlier time keeps the later one.
  if (time > holdUntil) holdUntil = time;
  // The queue is told on each call, also when the hold's time did not change.
  QueueUpdate(section, time);
}

ApproachHold* ApproachHoldLookup(uint32_t section) {
  for (ApproachHold& h : kApproachSlot->holds)
    if (h.section == section) return &h;
  return nullptr;
}

// Creates the hold on first request and looks up its permit element only then. Section 0 never
// gets a hold, so callers must expect null.
ApproachHold* ApproachHoldGet(uint32_t section) {
  if (ApproachHold* h = ApproachHoldLookup(section)) return h;
  if (section == 0) return nullptr;
  return &kApproachSlot->holds.emplace_back(ApproachHold{section, PermitElementOf(section), 0});
}

// Extends a hold to a time counted from now. At second 1000 with 30 seconds the end is 1030; a
// hold already lasting to 1040 stays, and the queue is not told.
void ApproachMaxUpdate(int32_t seconds, uint32_t section) {
  ApproachHold* hold = ApproachHoldGet(section);
  if (hold == nullptr) return;
  const int32_t until = SimSecond() + seconds;
  if (hold->holdUntil >= until) return;
  hold->holdUntil = until;
  QueueUpdate(section, until);
}

int32_t BlockApproachLockTime() {
  ApproachGame& game = *kApproachSlot;
  // Read once per game; a change of the setting during the game is not seen.
  if (game.lockTime == kNotFetched) game.lockTime = GetBlockApproachLockTime();
  return game.lockTime;
}

bool ApproachFreeAt(int32_t time, uint32_t section) {
  const ApproachHold* hold = ApproachHoldLookup(section);
  // The comparison is strict: a hold until 1030 still blocks at 1030 and is free at 1031. A
  // section without a hold is free.
  return hold == nullptr || hold->holdUntil < time;
}

// Only looks up and creates no hold, so a section nobody has held counts as permitted even if it
// has a permit element.
bool ApproachPermitGiven(uint32_t section) {
  const ApproachHold* hold = ApproachHoldLookup(section);
  return hold == nullptr || hold->PermitGiven();
}

// Writes 0 to the cell PermitGiven reads, so the permit must be given anew.
void ApproachPermitReset(uint32_t section) {
  const ApproachHold* hold = ApproachHoldLookup(section);
  if (hold == nullptr || hold->permit == 0) return;
  const o_base element(hold->permit);
  const int16_t index = element.HARD_POS;
  ModelMemory& memory = ModelMemory::Instance();
  if (index > 0 && memory.Contains(index)) memory.LiveView()[static_cast<size_t>(index)] = 0;
}

void SetApproachQueueEvents(ApproachQueueEvents events) { QueueEvents() = std::move(events); }
