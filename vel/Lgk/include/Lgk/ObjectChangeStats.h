#pragma once
// The per-object change statistics the logic control reads: one record per
// model-memory index, written by the observers for every change of an
// object they settle. A burst is the run of changes of an object that
// follow each other within 5 game seconds; its first old state tells the
// alarm step whether the object has come back to where it was before.
//
// A game's state (slot "object change statistics"); none unless the
// start-up of the logic control made it, and every caller asks first. All
// on the thread that holds the model.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

struct ObjectChangeRecord {
  int32_t changeCount = 0;
  int32_t firstOldState = 0;  // the state before the burst's first change
  int32_t firstSecond = 0;    // game second of that change
  int32_t lastNewState = 0;
  int32_t lastSecond = 0;
  int32_t burstSecond = 0;  // 0: no burst open
};

class ObjectChangeStats {
 public:
  explicit ObjectChangeStats(size_t count) : records_(count) {}
  // A change of the object at `index` from `oldState` to `newState` at
  // game second `second`. A repeat of the last new state within the same
  // second of an open burst records nothing. An index outside the array
  // records nothing.
  void Record(uint32_t index, int32_t oldState, int32_t newState, int32_t second);
  // Closes the bursts of the changes recorded 5 seconds or more before
  // `second`.
  void Expire(int32_t second);
  const ObjectChangeRecord* At(uint32_t index) const {
    return index < records_.size() ? &records_[index] : nullptr;
  }
  // The object's latest state equals the one it had before its burst's
  // first change (which happened at a non-zero second).
  bool ReturnedToFormerState(uint32_t index) const;
  size_t PendingExpiries() const { return expiry_.size(); }

 private:
  std::vector<ObjectChangeRecord> records_;
  std::deque<std::pair<int32_t, uint32_t>> expiry_;  // (second, index), one per recorded change
};

inline constexpr int32_t kObjectChangeBurstSeconds = 5;

ObjectChangeStats* ObjectChangeStatsOfGame();
// Makes the game's statistics with `count` records (replacing any).
ObjectChangeStats& CreateObjectChangeStats(size_t count);
