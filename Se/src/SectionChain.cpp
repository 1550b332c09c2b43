#include "Se/SectionChain.h"

#include <algorithm>
#include <set>

#include "Se/Adjacency.h"
#include "Se/o_base.h"

namespace {

bool IsApproach(recstore::DbAddr section) { return section != 0 && o_base(section).IsTrackApproach(); }

// Appends the approach sections from `next` away from `from` to `side`.
void Walk(recstore::DbAddr from, recstore::DbAddr next, std::set<recstore::DbAddr>& taken,
          std::vector<recstore::DbAddr>& side) {
  while (IsApproach(next) && taken.insert(next).second) {
    side.push_back(next);
    const recstore::DbAddr after = AdjacencyNext(from, next);
    from = next;
    next = after;
  }
}

}  // namespace

std::vector<recstore::DbAddr> SectionChain(recstore::DbAddr section) {
  if (!IsApproach(section)) return {};
  const NeighbourPair n = AdjacencyNeighbours(section);
  std::set<recstore::DbAddr> taken{section};
  std::vector<recstore::DbAddr> before, after;
  Walk(section, n.first, taken, before);
  Walk(section, n.second, taken, after);
  std::vector<recstore::DbAddr> chain(before.rbegin(), before.rend());
  chain.push_back(section);
  chain.insert(chain.end(), after.begin(), after.end());
  return chain;
}
