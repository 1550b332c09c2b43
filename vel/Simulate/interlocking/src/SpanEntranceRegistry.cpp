#include "interlocking/SpanEntranceRegistry.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
// Open messages per key: two windows of one key may exist for a moment (a
// peer's block and the local notice), so the key stays until the last goes.
std::map<std::pair<int32_t, uint32_t>, int> g_open;

}  // namespace

void SpanEntranceRegister(int32_t unitNumber, uint32_t keySection) {
  std::lock_guard<std::mutex> guard(g_lock);
  ++g_open[{unitNumber, keySection}];
}

void SpanEntranceUnregister(int32_t unitNumber, uint32_t keySection) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_open.find({unitNumber, keySection});
  if (it != g_open.end() && --it->second <= 0) g_open.erase(it);
}

bool SpanEntranceRegistered(int32_t unitNumber, uint32_t keySection) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_open.count({unitNumber, keySection}) != 0;
}
