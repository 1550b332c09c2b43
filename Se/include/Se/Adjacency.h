#pragma once
// Track-section adjacency: which track element lies next to which, derived
// from the station pictures (two elements are neighbours when the picture of
// one ends where the other's begins, Se/Painted.h), with the step along the
// track and the layout checks (a section with more than two neighbours, a
// step the layout does not allow). Elements are named by their record-store
// addresses, 0 for none. All on the thread that holds the model lock.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recstore/schema.h"

using recstore::DbAddr;

// The marker address of the run cache (and of AdjacencyDescribe: "<...>").
inline constexpr DbAddr kAdjacencyMarker = 0xFFFFFFFFu;

struct NeighbourPair {
  DbAddr first = 0, second = 0;
  friend bool operator==(const NeighbourPair&, const NeighbourPair&) = default;
};

// While one lives, non-track elements are accepted as sections and as
// neighbours and the run cache is not used (the relaxed walks).
class AdjacencyRelaxedScope {
 public:
  AdjacencyRelaxedScope();
  ~AdjacencyRelaxedScope();
  AdjacencyRelaxedScope(const AdjacencyRelaxedScope&) = delete;
  AdjacencyRelaxedScope& operator=(const AdjacencyRelaxedScope&) = delete;

 private:
  bool was_;
};
bool AdjacencyRelaxed();

// A track element has OBJ_NATURE 1; none counts as one.
bool AdjacencyIsTrack(DbAddr element);
// The master of the section the element shows (itself when it repeats
// nothing).
DbAddr AdjacencyMasterOf(DbAddr element);
// n = 0 the element, 1, 2 ... its repeaters in model-memory order; 0 past
// the last.
DbAddr AdjacencyElementOrRepeater(DbAddr section, int n);

DbAddr AdjacencyNeighbourAtEnd(DbAddr element, int end);
// The elements joined to the two ends of the variant the switch members
// select now (live states), and how many are not none.
struct EndNeighbours {
  DbAddr first = 0, second = 0;
  int count = 0;
};
EndNeighbours AdjacencyEndNeighbours(DbAddr element);

NeighbourPair AdjacencyNeighbours(DbAddr section);
bool AdjacencyIsNeighbour(DbAddr element, DbAddr section);
bool AdjacencyAreMutual(DbAddr a, DbAddr b);

// The neighbour of current that is not from.
DbAddr AdjacencyNext(DbAddr from, DbAddr current);
// As AdjacencyNext; a result that does not list current among its
// neighbours gives none.
DbAddr AdjacencyNextChecked(DbAddr from, DbAddr current);
// Away from from through non-track elements to the first track element.
DbAddr AdjacencyNextTrack(DbAddr from, DbAddr current);
// For a train running through a switch section against its set position.
DbAddr AdjacencyFallbackNext(DbAddr from, DbAddr current);

// The text of a layout complaint: per layer a line "слой k: " with each
// text followed by its element's label in that layer (layer 1 the element,
// layer k its (k - 1)-th repeater).
std::string AdjacencyDescribe(const std::vector<std::pair<std::string, DbAddr>>& pieces);
