// The rolling units on a track section and the model interface's routine
// that answers them (rpccheckPeArray).
#include "movement/UnitsOnSection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "qzlib/error.h"

using recstore::DbAddr;

namespace {

// Walks along the track stop after this many sections: the adjacency of a
// damaged composition may close a ring.
constexpr int kRunLimit = 4096;

uint8_t LiveState(DbAddr object) {
  const o_base element(object);
  return element.Address() != 0 ? IndexStatePair(element).second : 0;
}

// The simulation modes are local simulation, a pupil's workstation and the
// server: each holds the model's own unit records (a pupil's come from its
// server). Only against field equipment do the records follow indications
// that may have jumped, as the observers also take it.
bool SimulationMode() { return ExchangeMode() != Exchange::Field; }

// The track section an object stands for: a switch its section, a track
// itself; 0 for anything else.
DbAddr TrackSectionOf(DbAddr object) {
  if (object == 0) return 0;
  obj_rec r;
  if (!ReadObjectRecord(object, r)) return 0;
  if (r.OBJ_NATURE == 4) {
    const DbAddr section = SectionMaster(object);
    return section != 0 && ReadObjectRecord(section, r) && r.OBJ_NATURE == 1 ? section : 0;
  }
  return r.OBJ_NATURE == 1 ? object : 0;
}

DbAddr FirstUnitEndOn(DbAddr section) {
  const std::vector<DbAddr> units = UnitsOnSection(section, 1);
  return units.empty() ? 0 : units.front();
}

// One side's walk of FindUnitAlongTrackedRun: from the neighbour outwards
// while the section holds no unit end and counts as occupied. The unit
// reached and the section before it; no unit when the walk ends on a free
// section or at the end of the track.
struct SideEnd {
  DbAddr unit = 0, before = 0;
};

SideEnd WalkOccupied(DbAddr section, DbAddr neighbour, bool tracked) {
  DbAddr previous = section, current = neighbour;
  for (int steps = 0; current != 0 && steps < kRunLimit; ++steps) {
    const DbAddr unit = FirstUnitEndOn(current);
    if (unit != 0) return {unit, previous};
    const bool occupied = tracked ? (SpyTrackingState(current) == 5 || SpyTrackingState(current) == 2)
                                  : LiveState(current) == 1;
    if (!occupied) return {};
    const DbAddr next = AdjacencyNext(previous, current);
    previous = current;
    current = next;
  }
  return {};
}

}  // namespace

int CollectUnitEnds(DbAddr section, UnitAddressSet& units) {
  if (section == 0) return 0;
  int added = 0;
  for (DbAddr unit : UnitsOnSection(section, SIZE_MAX))
    if (units.insert(unit).second) ++added;
  return added;
}

int CollectUnitsOnObject(DbAddr object, UnitAddressSet& units) {
  const DbAddr section = TrackSectionOf(object);
  if (section == 0) return 0;
  int count = CollectUnitEnds(section, units);
  const DbAddr along = ExchangeMode() == Exchange::Field || SpyOccupancyTableExists() ? FindUnitAlongTrackedRun(section)
                                                                                   : FindUnitOnOccupiedRun(section);
  if (along != 0 && units.insert(along).second) ++count;
  return count;
}

DbAddr FindUnitOnOccupiedRun(DbAddr section) {
  if (section == 0 || SpyOccupancyTableExists() || !SimulationMode()) return 0;
  const NeighbourPair around = AdjacencyNeighbours(section);
  UnitAddressSet sides[2];
  const DbAddr starts[2] = {around.first, around.second};
  for (int side = 0; side < 2; ++side) {
    DbAddr previous = section, current = starts[side];
    for (int steps = 0; current != 0 && steps < kRunLimit; ++steps) {
      const int added = CollectUnitEnds(current, sides[side]);
      if (added > 1 || LiveState(current) != 1) break;
      const DbAddr next = AdjacencyNext(previous, current);
      previous = current;
      current = next;
    }
  }
  if (!sides[0].empty() && !sides[1].empty()) {
    for (DbAddr unit : sides[0])
      if (sides[1].count(unit) != 0) return unit;
    return 0;
  }
  if ((starts[0] == 0) != (starts[1] == 0)) {
    for (DbAddr unit : sides[starts[0] != 0 ? 0 : 1]) {
      recstore::PeRec r{};
      if (ReadUnitRecord(unit, r) && r.H_PE == 0) return unit;
    }
  }
  return 0;
}

DbAddr FindUnitAlongTrackedRun(DbAddr section, DbAddr* unit, DbAddr* before) {
  if (section == 0) return 0;
  const bool tracked = SpyOccupancyTableExists();
  if (!tracked && !SimulationMode()) return 0;
  const NeighbourPair around = AdjacencyNeighbours(section);
  DbAddr first = 0;
  int side = 0;
  for (DbAddr neighbour : {around.first, around.second}) {
    const SideEnd end = WalkOccupied(section, neighbour, tracked);
    if (end.unit == 0) return 0;
    if (unit != nullptr) {
      *unit = ValidateFoundUnit(end.unit);
      if (before != nullptr) *before = end.before;
      return *unit;
    }
    if (side++ == 0) {
      first = end.unit;
    } else {
      return end.unit == first ? ValidateFoundUnit(first) : 0;
    }
  }
  return 0;
}

DbAddr FindUnitOnSection(DbAddr section, DbAddr, DbAddr* unit, DbAddr* before) {
  if (ExchangeMode() == Exchange::Field && !SpyOccupancyTableExists()) return 0;
  if (unit != nullptr && before == nullptr) SystemFailureAt("Поиск ПЕ на участке без участка для ответа", "vel/Check_PE", 245);
  const DbAddr track = TrackSectionOf(section);
  if (track == 0) return 0;
  const DbAddr end = FirstUnitEndOn(track);
  if (end != 0) {
    if (unit != nullptr) *unit = 0;
    if (before != nullptr) *before = 0;
    return ValidateFoundUnit(end);
  }
  return FindUnitAlongTrackedRun(track, unit, before);
}

DbAddr ValidateFoundUnit(DbAddr unit) {
  if (unit == 0 || SimulationMode()) return unit;
  recstore::PeRec r{};
  if (!ReadUnitRecord(unit, r)) return 0;
  // Under field indications a unit found along the run must lie with both
  // ends on sections whose neighbours are the sections its record names.
  if (r.G_PE != 0 && r.H_PE != 0 && AdjacencyIsNeighbour(r.SG_PE, r.G_PE) && AdjacencyIsNeighbour(r.SH_PE, r.H_PE))
    return unit;
  if (r.G_PE == 0 || r.H_PE == 0) LogError("ПЕ без головы или хвоста на участке. %s:%d", "vel/Check_PE", 36);
  SpyPropagateOccupancy(unit, UINT32_MAX);
  SpyRequestPostponedDeletion(unit);
  return 0;
}

// ---- The model interface's routine and its callers ----

int32_t rpccheckPeArray(int32_t object, int32_t n, int32_t* units) {
  if (n <= 0 || units == nullptr) return 0;
  std::fill(units, units + n, 0);
  if (object == 0) return 0;
  UnitAddressSet found;
  CollectUnitsOnObject(static_cast<DbAddr>(object), found);
  int32_t count = static_cast<int32_t>(found.size());
  if (count > n) {
    LogError("Зарезервированный объём(%dшт) под массив поездов - меньше, чем найдено(%dшт) поездов на участке.\t%s:%d",
             static_cast<int>(n), static_cast<int>(count), "vel/Check_PE", 300);
    count = n;
  }
  std::copy_n(found.begin(), count, units);
  return count;
}

int32_t UnitsOnObject(DbAddr object, int32_t n, int32_t* units) {
  if (object == 0 || n <= 0) return 0;
  return model::rpccheckPeArray(static_cast<int32_t>(object), n, units);
}

DbAddr FirstUnitOnObject(DbAddr object) {
  int32_t unit = 0;
  return UnitsOnObject(object, 1, &unit) > 0 ? static_cast<DbAddr>(unit) : 0;
}

DbAddr PreferredUnitOnObject(DbAddr object, DbAddr defaultUnit) {
  int32_t found[30] = {};
  const int32_t count = UnitsOnObject(object, 30, found);
  if (count <= 0) return defaultUnit;
  std::vector<DbAddr> candidates(found, found + count);
  if (defaultUnit != 0) candidates.push_back(defaultUnit);
  DbAddr train = 0, traction = 0, shunting = 0;
  int32_t trainNumber = INT32_MAX;
  for (DbAddr candidate : candidates) {
    recstore::PeRec r{};
    if (!ReadUnitRecord(candidate, r)) continue;
    const int kind = static_cast<unsigned char>(r.TIP_PE);
    const int32_t number = r.NOMER_PE & ~kPeNumberMarker;
    if (IsTrainKind(kind)) {
      if (train == 0 || number <= trainNumber) {
        train = candidate;
        trainNumber = number;
      }
    } else if (IsShuntingKind(kind)) {
      if (traction == 0 && ((r.FEATURES & kPeHasLocomotive) != 0 || kind == 9)) traction = candidate;
      if (shunting == 0) shunting = candidate;
    }
  }
  if (train != 0) return train;
  if (traction != 0) return traction;
  return shunting != 0 ? shunting : defaultUnit;
}
