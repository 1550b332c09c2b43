// The approach zones: which sections and signals of an approach to watch,
// and the approach bells and stop notices they give.
//
// Only an approach element at the border of its approach (a neighbour that
// is no approach element) gets zones: a boundary zone under itself that
// watches for a train stopping in front of the station's signal, and an
// inner zone under its approach neighbour that rings when that neighbour
// changes while the section beyond it (or the border element) is occupied,
// that is when a train moves along the approach towards the station. A
// one-section approach between two stations gets one two-sided zone. The
// haul's block direction decides which station a zone announces to.
#include "interlocking/Approach.h"

#include <vector>

#include "Net/ClientMessages.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/BellOutputs.h"
#include "interlocking/SpanEntranceRegistry.h"
#include "interlocking/Blocks.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "RouteStore.h"
#include "qzlib/GameSlots.h"
#include "qzlib/ModelSettings.h"

namespace {

// What this file keeps of the game in hand.
struct ApproachGame {
  bool buildPending = true;
};
constinit const GameSlot<ApproachGame> kApproachGameSlot("approach zones build");
ApproachGame& Game() { return *kApproachGameSlot; }

// A pupil's workstation of a networked game leaves the zones to the server.
bool ZonesOff() { return IsSimulatorMode() && ExchangeMode() == Exchange::Pupil; }

uint8_t LiveState(uint32_t element) { return element == 0 ? 0 : routestore::StateAt(o_base(element).HARD_POS); }

bool IsApproach(uint32_t element) { return element != 0 && o_base(element).IsTrackApproach(); }

int32_t StationCodeOf(uint32_t element) { return element == 0 ? 0 : o_base(element).StationCode(); }

// The element the zone is kept under: the master of its state index.
uint32_t MasterOf(uint32_t element) {
  const uint32_t master = o_base(element).Find();
  return master != 0 ? master : element;
}

ApproachZoneSide Watching(uint32_t element, uint32_t flags) {
  ApproachZoneSide side;
  side.element = element;
  side.occupancyCode = element != 0 && AdjacencyIsTrack(element) ? 1 : 0;
  side.flags = flags;
  return side;
}

void WatchSignal(ApproachZoneSide& side, uint32_t section, uint32_t towards) {
  side.signal = SignalAtJoint(section, towards, 7);
  if (side.signal != 0) side.openCode = o_sema(o_base(side.signal)).OpenStateCode(true);
}

// The haul's block cell through its first section that belongs to a route.
int32_t BlockCellOf(uint32_t element) {
  const HaulChain chain = HaulChainOfSection(element);
  const uint32_t routed = chain.FirstMemberOf(recstore::OBJ_OR_SET);
  return routed == 0 ? -1 : BlockSetOfEndObject(routed);
}

int32_t OtherEnd(int32_t first, int32_t second, int32_t near) { return first == near ? second : first; }

ApproachZone BoundaryZone(uint32_t e, uint32_t flags) {
  ApproachZone zone;
  const NeighbourPair n = AdjacencyNeighbours(e);
  const uint32_t a = n.first, b = n.second;
  if (e == 0 || (a == 0 && b == 0)) return zone;
  int32_t endA = 0, endB = 0;
  SpanStationsOfObject(e, endA, endB);
  zone.farStation = endA;
  zone.nearStation = endB;
  if (IsApproach(a) || IsApproach(b)) {
    // `station` is the side of the station, `haul` the approach's.
    auto fromStation = [&](uint32_t station, uint32_t haul) {
      zone.first = Watching(haul, flags);
      if (flags & kZoneStopCheck) WatchSignal(zone.first, e, station);
      if (AdjacencyIsNeighbour(e, station)) zone.second = Watching(station, 0);
      zone.nearStation = StationCodeOf(station);
      zone.farStation = OtherEnd(endA, endB, zone.nearStation);
    };
    if (a != 0 && !IsApproach(a)) fromStation(a, b);
    else if (b != 0 && !IsApproach(b)) fromStation(b, a);
  } else {
    zone.farStation = StationCodeOf(a);
    zone.nearStation = StationCodeOf(b);
    zone.first = Watching(a, kZoneRings | kZoneStopCheck);
    WatchSignal(zone.first, e, b);
    zone.second = Watching(b, kZoneRings | kZoneStopCheck);
    WatchSignal(zone.second, e, a);
    zone.twoSided = 1;
  }
  zone.blockCell = BlockCellOf(e);
  return zone;
}

// The zone of the approach element `inner` next to the border element `e`.
ApproachZone InnerZone(uint32_t inner, uint32_t e, uint32_t beyond) {
  ApproachZone zone;
  zone.first = Watching(beyond, kZoneRings);
  zone.second = Watching(e, kZoneRings);
  const NeighbourPair n = AdjacencyNeighbours(e);
  uint32_t station = 0;
  for (const uint32_t x : {n.first, n.second})
    if (station == 0 && x != 0 && !IsApproach(x)) station = x;
  zone.nearStation = station != 0 ? StationCodeOf(station) : ApproachOfObjectName(o_base(e).OBJNAME);
  int32_t endA = 0, endB = 0;
  SpanStationsOfObject(inner, endA, endB);
  zone.farStation = OtherEnd(endA, endB, zone.nearStation);
  zone.blockCell = BlockCellOf(e);
  return zone;
}

// A side's own test, with `other` the opposite side and `near` the station
// it announces to.
bool SideActive(const ApproachZoneSide& side, const ApproachZoneSide& other, int32_t near, int32_t blockCell) {
  bool active = false;
  if (side.element != 0 || side.signal != 0)
    active = (side.flags & kZoneRings) != 0 && StateMatches(side.element, side.occupancyCode);
  else
    active = other.element == 0 || LiveState(other.element) == 0;
  const int32_t towards = BlockStationB(blockCell);
  return active && (towards == 0 || towards == near);
}

// The side watches `behind` and checks for stops.
bool StopsAt(const ApproachZoneSide& side, uint32_t behind) {
  return (side.flags & kZoneStopCheck) != 0 && side.element == behind;
}

bool ReadUnit(uint32_t unit, recstore::PeRec& into) { return recstore::IsOpen() && routestore::Read(unit, into); }

}  // namespace

bool StateMatches(uint32_t element, int32_t code) {
  if (element == 0) return true;
  const uint8_t state = LiveState(element);
  return (state & code) != 0 || state == code;
}

bool ApproachZone::IsActive() const {
  if (SideActive(first, second, nearStation, blockCell)) return true;
  return twoSided && SideActive(second, first, farStation, blockCell);
}

namespace {
// The game in hand's approach registry.
constinit const GameSlot<ApproachRegistry> kApproachRegistrySlot("approach registry");
}  // namespace

ApproachRegistry& ApproachRegistry::Instance() { return *kApproachRegistrySlot; }

void ApproachRegistry::Reset() {
  zones_.clear();
  pending_ = 1;
  Game().buildPending = true;
}

void ApproachRegistry::BuildZones() {
  if (!Game().buildPending) return;
  Game().buildPending = false;
  if (ZonesOff() || !recstore::IsOpen()) return;
  std::vector<uint32_t> approaches;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr at = 0;
    recstore::ObjRec image{};
    if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(image) != recstore::kOk) continue;
    if (image.OBJTYPE == 1 && image.OBJ_NATURE == 1) approaches.push_back(at);
  }
  for (const uint32_t e : approaches) Instance().AddApproachElement(e);
}

void ApproachRegistry::AddApproachElement(uint32_t e) {
  if (ZonesOff() || e == 0) return;
  const NeighbourPair n = AdjacencyNeighbours(e);
  const uint32_t a = n.first, b = n.second;
  if (a == 0 && b == 0) return;
  if ((a == 0 || IsApproach(a)) && (b == 0 || IsApproach(b))) return;
  Insert(MasterOf(e), StationCodeOf(e), BoundaryZone(e, kZoneStopCheck));
  const uint32_t inner = IsApproach(a) ? a : IsApproach(b) ? b : 0;
  if (inner == 0) return;
  const uint32_t beyond = AdjacencyIsNeighbour(e, inner) ? AdjacencyNext(e, inner) : 0;
  Insert(inner, StationCodeOf(inner), InnerZone(inner, e, beyond));
}

void ApproachRegistry::Insert(uint32_t element, int32_t stationCode, const ApproachZone& zone) {
  auto [it, added] = zones_.try_emplace(element, stationCode, zone);
  if (added) return;
  ApproachZone& kept = it->second.second;
  kept.twoSided = 1;
  if (kept.first.element == zone.first.element) kept.first.flags |= zone.first.flags;
  else if (zone.first.element == kept.second.element) kept.second.flags |= zone.first.flags;
}

void ApproachRegistry::CheckAtLoad() {
  if (ZonesOff() || pending_ == 0) return;
  for (const auto& [element, entry] : zones_) {
    const ApproachZone& zone = entry.second;
    const bool rings = (zone.first.flags & kZoneRings) || (zone.twoSided && (zone.second.flags & kZoneRings));
    if (rings && (LiveState(element) & 1)) Notify(BlockStationB(zone.blockCell));
  }
  pending_ = 0;
}

void ApproachRegistry::OnSectionChanged(uint32_t section) {
  if (ZonesOff() || section == 0) return;
  auto it = zones_.find(MasterOf(section));
  if (it == zones_.end() || !it->second.second.IsActive()) return;
  Notify(BlockStationB(it->second.second.blockCell));
}

void ApproachRegistry::Notify(int32_t station) {
  if (ZonesOff()) return;
  const BellRecord record{station, pending_, kBellApproach};
  const Exchange mode = ExchangeMode();
  if (IsSimulatorMode() && mode != Exchange::Pupil && mode != Exchange::Server) {
    COccupayBellList::Instance().Receive(record);
    return;
  }
  // The server takes the message itself when no pupil of the station got it.
  if (!SendToClientsWithRights(&record, sizeof record, 'g', station, 6) && !StationNumbersOfCode(station).empty())
    COccupayBellList::Instance().Receive(record);
}

void ApproachRegistry::OnTrainStopped(uint32_t unit) {
  if (ZonesOff() || pending_ != 0) return;
  recstore::PeRec record{};
  if (!ReadUnit(unit, record)) return;
  auto it = zones_.find(MasterOf(record.G_PE));
  if (it == zones_.end()) return;
  const ApproachZone& zone = it->second.second;
  const uint32_t behind = record.PG_PE;
  if (!StopsAt(zone.first, behind) && !StopsAt(zone.second, behind)) return;
  // The side's signal, open or not: the notice itself shows nothing before
  // an open one (an open signal taken for none would name the station).
  const ApproachZoneSide& side = StopsAt(zone.first, behind) ? zone.first : zone.second;
  StopAtSignalNotice(unit, side.signal);
}

void ApproachRegistry::StopAtSignalNotice(uint32_t unit, uint32_t signal) {
  if (!CurrentModelSettings().EntrySignalStopNotice()) return;
  recstore::PeRec record{};
  if (!ReadUnit(unit, record) || zones_.find(MasterOf(record.G_PE)) == zones_.end()) return;
  // The message of the unit shown already (its key is the unit's head
  // section) is not shown again.
  if (SpanEntranceRegistered(record.NOMER_PE & kSpanEntranceNumberMask, record.G_PE)) return;
  // Where the model runs: the notice is shown here or sent to the station's
  // workstations (the notice decides which).
  if (ExchangeMode() != Exchange::Pupil) TheBellOutputs().ShowStopNotice(unit, signal);
}
