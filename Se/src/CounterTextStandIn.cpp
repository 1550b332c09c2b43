// Stand-in until the board-text table is built: the counts are kept here by
// the counter's record address, so counters count, but they are not yet
// carried to the clients or kept in a saved game.
#include <map>

#include "CounterText.h"

namespace {
std::map<recstore::DbAddr, int32_t>& Counts() {
  static std::map<recstore::DbAddr, int32_t> counts;
  return counts;
}
}  // namespace

bool CounterTextFind(const o_base& counter, int32_t& number) {
  const auto it = Counts().find(counter.Find());
  if (it == Counts().end()) return false;
  number = it->second;
  return true;
}

bool CounterTextStore(const o_base& counter, int32_t number) {
  const recstore::DbAddr key = counter.Address();
  if (number == 0) return Counts().erase(key) != 0;  // an empty entry is never kept
  auto [it, added] = Counts().emplace(key, number);
  if (added) return true;
  if (it->second == number) return false;
  it->second = number;
  return true;
}
