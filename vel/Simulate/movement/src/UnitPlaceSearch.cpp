/*
 * Finds the units whose head or tail section is a given object and measures how far that end's
 * joint distance lies from a given position. UnitsOnKey collects the candidates from the store,
 * Distance measures one of them, and Nearest and Within choose by limit. Distance answers
 * kNoDistance for a unit that does not fit the search.
 */
#include "movement/UnitPlaceSearch.h"

#include <algorithm>

#include "UnitStore.h"
#include "movement/CPe.h"
#include "recstore/engine.h"

using recstore::DbAddr;

bool UnitMotionFilter(DbAddr unit, int mode) {
  if (unit == 0) return false;
  // Mode 1 keeps moving units and mode 2 standing ones; another mode accepts any nonzero address
  // without reading its record.
  if (mode != 1 && mode != 2) return true;
  const CPe pe(unit);
  if (!pe.Bound()) return false;
  return (mode == 1) == PeIsMoving(pe);
}

std::vector<DbAddr> UnitPlaceSearch::UnitsOnKey() const {
  std::vector<DbAddr> out;
  if (object == 0 || (key != recstore::G_PE && key != recstore::H_PE) || !recstore::IsOpen()) return out;
  StoreTolerance hold;
  // The addresses first: reading a unit moves the store's current record
  // away from the key walk.
  for (int s = recstore::FindKey(key, static_cast<int32_t>(object)); s == recstore::kOk; s = recstore::NextEqualKey(key)) {
    DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    out.push_back(at);
  }
  return out;
}

int32_t UnitPlaceSearch::Distance(DbAddr unit) const {
  if (key != recstore::G_PE && key != recstore::H_PE) return kNoDistance;
  const CPe pe(unit);
  if (!pe.Bound()) return kNoDistance;
  const bool head = key == recstore::G_PE;
  if ((head ? pe.SG_PE : pe.SH_PE) != neighbour) return kNoDistance;
  int32_t joint = 0;
  if (PeIsHeld(pe)) joint = head ? pe.DISTANCEG_TO_JOINT : pe.DISTANCEH_TO_JOINT;
  else joint = head ? pe.HeadJointDistance() : pe.TailJointDistance();
  // The difference is taken in 64 bits so that it cannot overflow, then capped: position 100 and
  // joint 130 give 30.
  const int64_t d = int64_t{position} - joint;
  return static_cast<int32_t>(std::min<int64_t>(d < 0 ? -d : d, kNoDistance));
}

UnitPlaceSearch::Found UnitPlaceSearch::Nearest(int32_t limit, int mode) const {
  Found best;
  int32_t bound = limit;
  for (const DbAddr at : UnitsOnKey()) {
    if (!UnitMotionFilter(at, mode)) continue;
    const int32_t d = Distance(at);
    // The limit itself is accepted, and of two units equally near the later one in the key walk
    // wins.
    if (d == kNoDistance || d > bound) continue;
    best = {at, d};
    bound = d;
  }
  return best;
}

std::vector<DbAddr> UnitPlaceSearch::Within(int32_t limit) const {
  std::vector<DbAddr> out;
  for (const DbAddr at : UnitsOnKey())
    if (Distance(at) < limit) out.push_back(at);
  return out;
}
