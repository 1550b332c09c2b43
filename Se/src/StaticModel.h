#pragma once
// What the movement asks of the loaded polygon many times a second and what
// stays the same while the polygon stays loaded: the pieces' headers of the
// elements' pictures, the repeaters of each element, the neighbour that
// each end of a picture joins, and the descriptions of the element records
// (Se/ObjectDescription.h). Kept in the game's state and worked out again
// when the record store's description of the elements changes
// (recstore::LayoutGeneration: the store opened, closed or emptied, an
// element or picture record written); the repeaters and the signals at the
// joints also when the model memory's links change (ModelMemory::
// LinkVersion). Nothing here depends on the state bytes of the model memory:
// what the switches' positions decide is never kept.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Se/ObjectDescription.h"
#include "Se/Painted.h"
#include "recstore/engine.h"

struct StaticModel {
  uint64_t generation = 0;
  // The pieces' headers of a picture, by the element's address and TWIN.
  std::unordered_map<uint64_t, std::vector<PieceHeader>> headers;
  // The repeaters of each master's state index, in index order; built in
  // one pass over the model memory.
  bool repeatersBuilt = false;
  uint64_t repeatersLinkVersion = 0;  // ModelMemory::LinkVersion when built
  std::unordered_map<uint32_t, std::vector<recstore::DbAddr>> repeaters;
  // AdjacencyNeighbourAtEnd, by the element's address and the end.
  std::unordered_map<uint64_t, recstore::DbAddr> neighbourAtEnd;
  // SignalsAtJoint of sections whose pictures have no switch members, by
  // the section and the neighbour, for each type asked; kept while the
  // model memory's links stay as they were (signalsLinkVersion).
  struct SignalsAnswer {
    int type;
    std::vector<recstore::DbAddr> signals;
  };
  std::unordered_map<uint64_t, std::vector<SignalsAnswer>> signalsAtJoint;
  uint64_t signalsLinkVersion = 0;
  // DescriptionOf, by the address, none-answers too.
  std::unordered_map<recstore::DbAddr, ObjectDescription> descriptions;

  void Clear();
};

// The game in hand's cache, emptied first when the store's description of
// the elements has changed since it was filled.
StaticModel& CurrentStaticModel();

inline uint64_t StaticModelKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
