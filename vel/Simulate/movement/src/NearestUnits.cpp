// The search for the units nearest ahead of a unit and behind it along the
// track.
#include "movement/NearestUnits.h"

#include <algorithm>
#include <cstdlib>

#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/SectionWalk.h"
#include "UnitStore.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// The units whose head (key G_PE) or tail (key H_PE) stands on the section,
// in key order. The addresses are gathered first: reading a record moves
// the store's current record away from the key walk.
std::vector<DbAddr> UnitsKeyedOn(int key, DbAddr section) {
  std::vector<DbAddr> out;
  // Zero means no section; used as a key it would match units whose head or tail stands on no
  // section at all.
  if (section == 0 || !recstore::IsOpen()) return out;
  StoreTolerance hold;
  for (int s = recstore::FindKey(key, static_cast<int32_t>(section)); s == recstore::kOk; s = recstore::NextEqualKey(key)) {
    DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    out.push_back(at);
  }
  return out;
}

bool Listed(const std::vector<FoundUnit>& items, DbAddr unit) {
  return std::any_of(items.begin(), items.end(), [unit](const FoundUnit& f) { return f.unit == unit; });
}

// Nearness is judged from coordinate 0, the searching unit's head, and not from the bound the
// caller searches with; a tie goes to end1.
int32_t NearerEnd(const FoundUnit& f) { return std::abs(f.end1) <= std::abs(f.end2) ? f.end1 : f.end2; }

void Take(NearestUnit& result, const FoundUnit& f, int32_t distance) {
  result.unit = f.unit;
  result.distance = distance;
  result.orientation = f.orientation;
  result.beyondJoint = 0;
  result.step = f.step;
}

bool ReadSection(DbAddr section) {
  obj_rec r;
  return ReadObjectRecord(section, r);
}

}  // namespace

// Puts the units found on section x onto one axis and adds them to items. Coordinate 0 is the
// searching unit's head, and values grow in its direction of travel. The caller passes in c the
// coordinate of the joint between from and x, which is the lower end of x in walks both ahead and
// behind.
void CollectUnitsOnSection(DbAddr own, int32_t step, DbAddr from, DbAddr x, int32_t c, std::vector<FoundUnit>& items) {
  const int32_t lengthX = SectionLength(x);
  for (int key : {recstore::G_PE, recstore::H_PE}) {
    const bool byHead = key == recstore::G_PE;
    for (DbAddr at : UnitsKeyedOn(key, x)) {
      // A unit with head and tail on the walked sections turns up under both keys; the first
      // sighting fixes both of its ends, so the second is dropped.
      if (at == own || Listed(items, at)) continue;
      const CPe other(at);
      if (!other.Bound()) continue;
      const int32_t f = byHead ? other.HeadJointDistance() : other.TailJointDistance();
      const int32_t length = other.LEN_PE;
      const DbAddr ahead = byHead ? other.SG_PE : other.SH_PE;
      const DbAddr behind = byHead ? other.PG_PE : other.PH_PE;
      FoundUnit item{at, 0, 0, 0, step, static_cast<uint8_t>(other.TIP_PE)};
      if (ahead == from) {
        // Its end runs towards the joint we came over.
        item.end1 = c + f;
        // The other end is worked out from the unit's length and may lie outside x. With c 100, f
        // 40 and length 300, a unit found by its head has it at 140 and its tail at 440; found by
        // its tail, the tail is at 140 and the head at -160.
        item.end2 = byHead ? c + f + length : c + f - length;
        item.orientation = 1;
      } else if (behind == 0 || behind == from) {
        // This unit faces away from the joint at c, so f counts back from the far end of x: with x
        // 500 long, c 100 and f 200 its end is at 400.
        const int32_t g = lengthX + c - f;
        item.end1 = g;
        item.end2 = byHead ? g - length : g + length;
        item.orientation = 0;
      } else {
        // Neither neighbour is the section the walk came from, so the unit has no place on this
        // axis. It is not listed, and the other key or a later section may still add it.
        continue;
      }
      items.push_back(item);
    }
  }
  // The whole list is sorted again by lower end, because both nearest searches stop at the first
  // unit that fails their bound.
  std::stable_sort(items.begin(), items.end(), [](const FoundUnit& a, const FoundUnit& b) {
    return std::min(qz::Value(a.end1), qz::Value(a.end2)) < std::min(qz::Value(b.end1), qz::Value(b.end2));
  });
}

bool NearestAtOrAbove(const std::vector<FoundUnit>& items, int32_t r, NearestUnit& result) {
  result.Reset();
  for (size_t i = items.size(); i-- > 0;) {
    const FoundUnit& f = items[i];
    // The scan runs from the highest unit down and each one wholly at or above r replaces the
    // last, so the lowest of them remains. A unit lying across r wins with distance 0.
    if (f.end1 < r || f.end2 < r) {
      if (std::min(qz::Value(f.end1), qz::Value(f.end2)) <= r && r <= std::max(qz::Value(f.end1), qz::Value(f.end2)))
        Take(result, f, 0);
      break;
    }
    Take(result, f, NearerEnd(f) - r);
  }
  return result.Found();
}

bool NearestAtOrBelow(const std::vector<FoundUnit>& items, int32_t r, NearestUnit& result) {
  result.Reset();
  for (const FoundUnit& f : items) {
    if (f.end1 > r || f.end2 > r) {
      if (std::min(qz::Value(f.end1), qz::Value(f.end2)) <= r && r <= std::max(qz::Value(f.end1), qz::Value(f.end2)))
        Take(result, f, 0);
      break;
    }
    // For r at or below zero the end nearer 0 is also the one nearer r: with r -300, ends -500 and
    // -420 give 120.
    Take(result, f, std::abs(NearerEnd(f) - r));
  }
  return result.Found();
}

namespace {

// The walk backwards from the tail: `count` sections at least, and while
// `minimum` metres behind the tail are not covered (0: no minimum).
void CollectBehind(const CPe& unit, int count, int32_t minimum, std::vector<FoundUnit>& items) {
  const int32_t tail = unit.TailJointDistance();
  // The rear joint of the tail section, seen from the head: a tail 120 short of its front joint,
  // length 300 and a section of 500 give -680.
  int32_t e = tail - unit.LEN_PE - SectionLength(unit.H_PE);
  int32_t covered = SectionLength(unit.H_PE) - tail;
  DbAddr x = unit.H_PE, from = unit.PH_PE;
  SectionWalkGuard guard("Поиск единиц позади");
  for (int j = 0;; ++j) {
    if (minimum > 0 ? (j >= count && covered >= minimum) : j >= count) break;
    if (!guard.Enter(from, x)) break;
    CollectUnitsOnSection(unit.address, j + 1, from, x, e, items);
    // Tested after the section is searched, so the last section before the end of the track still
    // counts.
    if (from == 0 || !AdjacencyIsNeighbour(from, x)) break;
    const DbAddr beyond = AdjacencyNext(x, from);
    x = from;
    from = beyond;
    covered += SectionLength(x);
    e -= SectionLength(x);
  }
}

}  // namespace

void FindNeighbourUnits(const CPe& unit, NearestUnit* ahead, NearestUnit* behind, int sectionsAhead,
                        int sectionsBehind) {
  if (ahead != nullptr) ahead->Reset();
  if (behind != nullptr) behind->Reset();
  std::vector<FoundUnit> items;
  if (ahead != nullptr && unit.G_PE != 0) {
    // The rear joint of the head's section: 500 long with the head 200 short of its front joint
    // gives -300, and adding 500 later gives that front joint, 200.
    int32_t a = unit.HeadJointDistance() - SectionLength(unit.G_PE);
    if (unit.PG_PE != 0) CollectUnitsOnSection(unit.address, 0, unit.PG_PE, unit.G_PE, a, items);
    DbAddr cur = unit.G_PE, next = unit.SG_PE;
    SectionWalkGuard guard("Поиск единиц впереди");
    for (int i = 1; i <= sectionsAhead && next != 0 && cur != 0 && AdjacencyIsNeighbour(next, cur) && guard.Enter(cur, next);
         ++i) {
      a += SectionLength(cur);
      CollectUnitsOnSection(unit.address, i, cur, next, a, items);
      const DbAddr after = AdjacencyNext(cur, next);
      if (after == 0) break;
      cur = next;
      next = after;
    }
  }
  if (behind != nullptr && unit.H_PE != 0) {
    // A tail section that cannot be read ends the search with nothing
    // chosen on either side.
    if (!ReadSection(unit.H_PE)) return;
    // Both directions share one list, so a unit already met ahead is not placed a second time
    // behind.
    CollectBehind(unit, sectionsBehind, 0, items);
    // The tail lies at minus the unit's length, so the distance behind is measured from there.
    NearestAtOrBelow(items, -unit.LEN_PE, *behind);
  }
  if (ahead != nullptr) NearestAtOrAbove(items, 0, *ahead);
}

bool NearestUnitAhead(const CPe& unit, NearestUnit& result) {
  result.Reset();
  if (unit.G_PE == 0) return false;
  std::vector<FoundUnit> items;
  int32_t coordinate = unit.HeadJointDistance() - SectionLength(unit.G_PE);
  CollectUnitsOnSection(unit.address, 0, unit.PG_PE, unit.G_PE, coordinate, items);
  if (NearestAtOrAbove(items, 0, result)) return true;
  // Going back from the next section through the head's own must lead to the section recorded
  // behind it; otherwise the walk ahead does not start.
  if (unit.SG_PE == 0 || AdjacencyNext(unit.SG_PE, unit.G_PE) != unit.PG_PE) return false;
  int32_t d = unit.HeadJointDistance();
  DbAddr cur = unit.G_PE, next = unit.SG_PE;
  SectionWalkGuard guard("Поиск единицы впереди");
  // At least three sections are searched, and more until d reaches 400 metres: from d 50 with
  // sections of 100 it is 350 after three, so a fourth is taken.
  for (int j = 0; (j < 3 || d < 400) && next != 0 && cur != 0 && guard.Enter(cur, next);) {
    coordinate += SectionLength(cur);
    if (!AdjacencyIsNeighbour(next, cur)) break;
    ++j;
    CollectUnitsOnSection(unit.address, j, cur, next, coordinate, items);
    const DbAddr after = AdjacencyNext(cur, next);
    if (after == 0) break;
    cur = next;
    next = after;
    d += SectionLength(cur);
  }
  return NearestAtOrAbove(items, 0, result);
}

bool NearestUnitBehind(const CPe& unit, NearestUnit& result) {
  result.Reset();
  if (unit.H_PE == 0 || !ReadSection(unit.H_PE)) return false;
  std::vector<FoundUnit> items;
  CollectBehind(unit, 3, 400, items);
  return NearestAtOrBelow(items, 0, result);
}

// ---- The model interface's routine ----

// The units nearest ahead of and behind unit `number` along the whole
// track (a walk ends only where the track does): their numbers (0 none)
// and distances in metres (INT_MAX none); `found` 1 when the unit is
// there. Always answers 1.
int32_t rpcgetPeNeighbours(int32_t number, int32_t* aheadNumber, int32_t* aheadDistance, int32_t* behindNumber,
                           int32_t* behindDistance, int32_t* found) {
  constexpr int kWholeTrack = 65536;
  *found = 0;
  CPe unit;
  // On this return only found has been written; the other four outputs keep what the caller had in
  // them.
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 1;
  NearestUnit ahead, behind;
  FindNeighbourUnits(unit, &ahead, &behind, kWholeTrack, kWholeTrack);
  auto write = [](const NearestUnit& n, int32_t* plain, int32_t* distance) {
    const CPe other(n.unit);
    *plain = n.unit != 0 && other.Bound() ? other.PlainNumber() : 0;
    *distance = n.distance;
  };
  write(ahead, aheadNumber, aheadDistance);
  write(behind, behindNumber, behindDistance);
  *found = 1;
  return 1;
}
