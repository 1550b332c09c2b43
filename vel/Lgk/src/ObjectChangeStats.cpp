/*
 * Keeps, for the current game, a record of state changes per object and groups close changes into
 * bursts. Record notes the state before a burst and queues each accepted change; Expire closes
 * bursts from that queue, after which the next change starts a new one.
 */
#include "Lgk/ObjectChangeStats.h"

#include <memory>

#include "qzlib/GameSlots.h"

namespace {

struct ChangeStatsHolder {
  std::unique_ptr<ObjectChangeStats> stats;
};
constinit const GameSlot<ChangeStatsHolder> kChangeStats("object change statistics");

}  // namespace

void ObjectChangeStats::Record(uint32_t index, int32_t oldState, int32_t newState, int32_t second) {
  if (index >= records_.size()) return;
  ObjectChangeRecord& r = records_[index];
  if (r.burstSecond == 0) {
    r.firstOldState = oldState;
    r.firstSecond = second;
  } else if (newState == r.lastNewState && r.burstSecond == second) {
    // The same new state reported twice within one second counts once.
    return;
  }
  r.lastNewState = newState;
  r.lastSecond = second;
  r.burstSecond = second;
  expiry_.emplace_back(second, index);
  ++r.changeCount;
}

void ObjectChangeStats::Expire(int32_t second) {
  // Only the front is tested, which relies on Record being called with seconds that do not go
  // backwards.
  while (!expiry_.empty() && expiry_.front().first + kObjectChangeBurstSeconds <= second) {
    records_[expiry_.front().second].burstSecond = 0;
    expiry_.pop_front();
  }
}

bool ObjectChangeStats::ReturnedToFormerState(uint32_t index) const {
  const ObjectChangeRecord* r = At(index);
  return r && r->firstSecond != 0 && r->firstOldState == r->lastNewState;
}

ObjectChangeStats* ObjectChangeStatsOfGame() {
  ChangeStatsHolder* h = kChangeStats.FindIn(GameSlots::Current());
  return h ? h->stats.get() : nullptr;
}

ObjectChangeStats& CreateObjectChangeStats(size_t count) {
  ChangeStatsHolder& h = *kChangeStats;
  h.stats = std::make_unique<ObjectChangeStats>(count);
  return *h.stats;
}
