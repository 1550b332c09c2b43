#pragma once
// The rolling units nearest ahead of a unit's head and behind its tail. The
// search walks the track sections from the head forwards (or from the tail
// backwards), collects every other unit whose head or tail stands on a
// walked section, places them on one axis and picks the nearest.
//
// The axis: metres along the searching unit's direction of travel from its
// head; the head is at 0, the tail at -LEN_PE.
#include <climits>
#include <cstdint>
#include <vector>

#include "movement/CPe.h"
#include "recstore/schema.h"

#pragma pack(push, 1)
// One unit found on a walked section.
struct FoundUnit {
  uint32_t unit;        // database address of its PE_REC
  int32_t end1, end2;   // coordinates of its two ends
  int32_t orientation;  // 1: its end on the section moves towards the searching unit
  int32_t step;         // number of the section in the walk (0 the head section)
  uint8_t type;         // its TIP_PE
};
#pragma pack(pop)
static_assert(sizeof(FoundUnit) == 21);

// The answer of a search (six 32-bit values).
struct NearestUnit {
  uint32_t unit = 0;          // 0 = none
  int32_t distance = INT_MAX;  // metres; INT_MAX = none
  int32_t orientation = 0;
  int32_t beyondJoint = 0;    // always 0 from these searches
  int32_t step = 0;
  int32_t sixth = 0;          // left as the caller had it
  bool Found() const { return unit != 0 && distance != INT_MAX; }
  void Reset() { unit = 0, distance = INT_MAX, orientation = 0, beyondJoint = 0, step = 0; }
};
static_assert(sizeof(NearestUnit) == 24);

// Adds the units standing on section X (entered from section `from`, whose
// joint with X lies at coordinate c) to the items, except the own unit and
// units already there, and sorts the items by their lower end (equal keys
// keep their order).
void CollectUnitsOnSection(recstore::DbAddr own, int32_t step, recstore::DbAddr from, recstore::DbAddr x, int32_t c,
                           std::vector<FoundUnit>& items);
// The nearest unit at or above coordinate r (distance 0 when one covers r);
// true when one was found at a finite distance.
bool NearestAtOrAbove(const std::vector<FoundUnit>& items, int32_t r, NearestUnit& result);
// The nearest unit at or below coordinate r.
bool NearestAtOrBelow(const std::vector<FoundUnit>& items, int32_t r, NearestUnit& result);

// Both searches over the given numbers of sections; either result may be
// none (nullptr).
void FindNeighbourUnits(const CPe& unit, NearestUnit* ahead, NearestUnit* behind, int sectionsAhead,
                        int sectionsBehind);
// Ahead of the head and behind the tail, at least 3 sections and 400 m.
bool NearestUnitAhead(const CPe& unit, NearestUnit& result);
bool NearestUnitBehind(const CPe& unit, NearestUnit& result);

// The model interface's routine (procedure 6): the numbers of the units
// nearest ahead of and behind unit `number` along the whole track and
// their distances; `found` 0 when there is no such unit.
int32_t rpcgetPeNeighbours(int32_t number, int32_t* aheadNumber, int32_t* aheadDistance, int32_t* behindNumber,
                           int32_t* behindDistance, int32_t* found);
