#include "SpySection.h"

#include <vector>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"

namespace spy {

using recstore::DbAddr;

int32_t Now() { return GameClock::Instance().Now(); }

uint8_t TypeOf(DbAddr object) { return static_cast<uint8_t>(o_base(object).OBJTYPE); }

bool Approach(DbAddr object) { return object != 0 && TypeOf(object) == 1; }

bool Locomotive(int kind) { return kind == 1 || kind == 7 || kind == 9; }

int32_t IndexOf(DbAddr object) {
  const o_base e(object);
  return e.Address() == 0 ? 0 : static_cast<int16_t>(e.HARD_POS);
}

uint8_t StateOf(DbAddr object) {
  const int32_t index = IndexOf(object);
  if (index <= 0 || static_cast<uint32_t>(index) >= ModelMemory::Instance().Count()) return 0;
  return ModelMemory::Instance().StateOf(static_cast<uint32_t>(index));
}

SpyObjectStatus* StatusOf(DbAddr object) {
  const int32_t index = IndexOf(object);
  return index > 0 ? SpyStatusAt(static_cast<uint32_t>(index)) : nullptr;
}

int32_t Status(DbAddr object) {
  const SpyObjectStatus* s = StatusOf(object);
  return s != nullptr ? s->status : kSpyOk;
}

void SetStatus(DbAddr object, int32_t status) {
  if (SpyObjectStatus* s = StatusOf(object)) {
    s->status = status;
    s->since = Now();
  }
}

int32_t StatusAge(DbAddr object) {
  const SpyObjectStatus* s = StatusOf(object);
  return s == nullptr ? 0 : Now() - s->since;
}

namespace {

// Walks along the track stop after this many sections: the adjacency of a
// damaged composition may close a ring.
constexpr int kRunLimit = 4096;

DbAddr FirstUnitEndOn(DbAddr section) {
  const std::vector<DbAddr> units = UnitsOnSection(section, 1);
  return units.empty() ? 0 : units.front();
}

// From the section outwards through the neighbour, over sections that hold
// no unit end and are tracked as occupied (ZN or LS): the unit whose end
// the walk reaches, 0 when it ends on another section first.
DbAddr UnitReachedThrough(DbAddr section, DbAddr neighbour) {
  DbAddr previous = section, current = neighbour;
  for (int steps = 0; current != 0 && steps < kRunLimit; ++steps) {
    if (const DbAddr unit = FirstUnitEndOn(current); unit != 0) return unit;
    const int32_t s = Status(current);
    if (s != kSpyZn && s != kSpyLs) return 0;
    const DbAddr next = AdjacencyNext(previous, current);
    previous = current;
    current = next;
  }
  return 0;
}

DbAddr UnitFoundOn(DbAddr section) {
  if (const DbAddr end = FirstUnitEndOn(section); end != 0) return end;
  // A section inside a unit's body: the unit that both walks reach.
  const NeighbourPair around = AdjacencyNeighbours(section);
  if (around.first == 0 || around.second == 0) return 0;
  const DbAddr one = UnitReachedThrough(section, around.first);
  return one != 0 && UnitReachedThrough(section, around.second) == one ? one : 0;
}

// The section ahead of an end is one of that end's neighbours; nothing
// ahead (a unit at a track's end) is no contradiction.
bool FacesNeighbour(DbAddr end, DbAddr ahead) { return ahead == 0 || AdjacencyIsNeighbour(ahead, end); }

}  // namespace

DbAddr UnitOn(DbAddr section) {
  if (section == 0) return 0;
  const DbAddr unit = UnitFoundOn(section);
  if (unit == 0 || SimulationOwnsUnits()) return unit;
  // Against the field the records follow the indications, which may have
  // jumped: a unit whose ends no longer face their neighbours has lost its
  // place. Its numbers leave the boards and its deletion is requested.
  SpyUnitRecord u;
  if (!ReadUnit(unit, u)) return 0;
  const recstore::PeRec& r = u.Image();
  if (r.G_PE != 0 && r.H_PE != 0 && FacesNeighbour(r.G_PE, r.SG_PE) && FacesNeighbour(r.H_PE, r.SH_PE))
    return unit;
  LogError("Отслеживание: ПЕ %X не на своих участках (голова %X, след.голова %X, хвост %X, след.хвост %X)", unit,
           static_cast<uint32_t>(r.G_PE), static_cast<uint32_t>(r.SG_PE), static_cast<uint32_t>(r.H_PE),
           static_cast<uint32_t>(r.SH_PE));
  SpyPropagateOccupancy(unit, r, -1, 0);
  SpyRequestPostponedDeletion(unit);
  return 0;
}

DbAddr UnitOnUnchecked(DbAddr section) { return section == 0 ? 0 : UnitFoundOn(section); }

bool Dropped(SpyUnitRecord& u) {
  if (SpyFalseFreeAge(u.Image()) >= 0) return false;
  if (SpyForgetUnit(u.Address(), 0) == 0) SpyPropagateOccupancy(u.Address(), u.Image(), -1, 0);
  return true;
}

bool ReadUnit(DbAddr address, SpyUnitRecord& u) {
  if (u.Read(address)) return true;
  LogError("Отслеживание: ПЕ %X не прочитана", address);
  return false;
}

bool SimulationOwnsUnits() { return ExchangeMode() != Exchange::Field; }

}  // namespace spy
