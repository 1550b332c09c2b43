/*
 * Checks the order and the contents of the two simulation queues through their public calls. The
 * movement tests schedule events with SmenaMS, then remove, shift, pop or restore them and read
 * the result from Events(). A long random test applies the same changes to the queue and to a
 * simple reference list and compares both byte for byte. The timed command tests sort through Sort
 * or HasDue before popping, because PopFront does not sort. Both queues are reached through
 * Instance() and share the SimSecond() clock, so the tests clear the queue and set the clock
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/Packed.h"

namespace {

class MovementQueueTest : public ::testing::Test {
 protected:
  // Events left by an earlier test would change the counts, and a clock left ahead would alter the
  // seconds, since SmenaMS raises an event's second to the current one.
  void SetUp() override {
    q.Clear();
    SimSecond() = 0;
  }
  MovementEventQueue& q = MovementEventQueue::Instance();
};

// Within second 50 an exact of -1 sorts before 50.5, so type 9 comes last although its number is
// below 20. The three events of type 20 stay in the order 7, 8, 6, which shows that the unit is
// not a sort key.
TEST_F(MovementQueueTest, OrderBySecondThenExactThenTypeWithEqualsInInsertionOrder) {
  q.SmenaMS(7, 20, 50, 1, -1, -1.0);
  q.SmenaMS(5, 9, 50, -1, -1, 50.5);
  q.SmenaMS(5, 3, 50, -1, -1, -1.0);
  q.SmenaMS(8, 20, 50, 2, -1, -1.0);  // equal to the first in all keys
  q.SmenaMS(6, 20, 50, 3, -1, -1.0);
  q.SmenaMS(5, 1, 49, -1, -1, -1.0);
  const auto& e = q.Events();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].second, 49);
  EXPECT_EQ(e[1].type, 3);
  EXPECT_EQ(e[2].unit, 7);
  EXPECT_EQ(e[3].unit, 8);
  EXPECT_EQ(e[4].unit, 6);
  EXPECT_EQ(e[5].type, 9);
}

TEST_F(MovementQueueTest, SingleTypesReplaceMultiTypesAccumulate) {
  q.SmenaMS(1, 6, 10, 1, -1, -1.0);
  q.SmenaMS(1, 6, 12, 2, -1, -1.0);
  q.SmenaMS(1, 20, 10, 1, -1, -1.0);
  q.SmenaMS(1, 20, 10, 2, -1, -1.0);
  // The second type 6 event takes the place of the first, so the one left carries value1 2; type
  // 20 keeps both.
  int sixes = 0, twenties = 0;
  for (const auto& e : q.Events()) {
    if (e.type == 6) {
      ++sixes;
      EXPECT_EQ(e.value1, 2);
    }
    if (e.type == 20) ++twenties;
  }
  EXPECT_EQ(sixes, 1);
  EXPECT_EQ(twenties, 2);
  q.SmenaMS(1, 6, 0, -1, -1, -1.0);  // second 0 only removes
  for (const auto& e : q.Events()) EXPECT_NE(e.type, 6);
}

// Codes 27 and 30 name groups instead of single types. For these events 27 removes the types from
// 23 up, and 30 removes everything but 29. The final size is one more than the kept list because
// of unit 4's event.
TEST_F(MovementQueueTest, GroupRemoval) {
  struct Case {
    int32_t group;
    std::vector<int32_t> kept;
  } cases[] = {{27, {1, 6, 22}}, {30, {29}}};
  for (const Case& c : cases) {
    q.Clear();
    for (int32_t t : {1, 6, 22, 23, 24, 25, 26, 28, 29}) q.SmenaMS(3, t, 100, -1, -1, -1.0);
    q.SmenaMS(4, 23, 100, -1, -1, -1.0);  // another unit's event stays
    q.RemoveUnitEventsOfType(3, c.group);
    std::vector<int32_t> kept;
    for (const auto& e : q.Events())
      if (e.unit == 3) kept.push_back(e.type);
    EXPECT_EQ(kept, c.kept) << c.group;
    EXPECT_EQ(q.Events().size(), c.kept.size() + 1);
  }
}

TEST_F(MovementQueueTest, ShiftMovesSpeedGroupOnly) {
  q.SmenaMS(2, 6, 100, -1, -1, -1.0);
  q.SmenaMS(2, 9, 100, -1, -1, -1.0);
  q.SmenaMS(2, 20, 101, -1, -1, -1.0);
  // Type 6 has no exact moment, so the shift starts from its second: 100 + 2.5 gives exact 102.5
  // and second 102. That moves it behind type 20 at 101, while type 9 lies outside the group and
  // stays.
  q.ShiftMovementEvents(2, 30, 2.5);
  const auto& e = q.Events();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].type, 9);
  EXPECT_EQ(e[0].second, 100);
  EXPECT_EQ(e[1].type, 20);
  EXPECT_EQ(e[2].type, 6);
  EXPECT_EQ(e[2].second, 102);
  EXPECT_DOUBLE_EQ(e[2].exact, 102.5);
}

TEST_F(MovementQueueTest, PopTakesOverdueHeadAndMovesSimSecondBack) {
  SimSecond() = 90;
  q.SmenaMS(1, 5, 95, -1, -1, -1.0);
  q.SmenaMS(1, 7, 101, -1, -1, -1.0);
  MovementEvent e{};
  // The limit is 100, yet the clock takes the popped event's own second, 95. The event at 101 lies
  // beyond the limit, so the next pop fails.
  ASSERT_TRUE(q.PopDueMovementEvent(100, e));
  EXPECT_EQ(e.second, 95);
  EXPECT_EQ(SimSecond(), 95);
  EXPECT_FALSE(q.PopDueMovementEvent(100, e));
}

TEST_F(MovementQueueTest, EventBeforeCurrentSecondIsTakenNow) {
  SimSecond() = 200;
  // The exact moment 150.5 must go together with the old second; kept, it would contradict the new
  // second 200.
  q.SmenaMS(1, 5, 150, -1, -1, 150.5);
  ASSERT_EQ(q.Events().size(), 1u);
  EXPECT_EQ(q.Events()[0].second, 200);
  EXPECT_LE(q.Events()[0].exact, 0);
}

TEST_F(MovementQueueTest, WaitingUnitWithinSpeedHorizon) {
  SimSecond() = 1000;
  q.SmenaMS(9, 24, 1000, 11, 12, -1.0, 35);
  q.SmenaMS(8, 26, 1040, 11, 12, -1.0, 35);
  // Code 31 finds the type 24 event and code 32 the type 26 one. The latter lies 40 seconds ahead:
  // a last argument of 0 does not reach it, 1 does. A differing third value, 36 against 35, or the
  // code 6 finds nobody.
  EXPECT_EQ(q.FindWaitingUnit(31, 11, 12, 35, 0), 9);
  EXPECT_EQ(q.FindWaitingUnit(32, 11, 12, 35, 0), 0);
  EXPECT_EQ(q.FindWaitingUnit(32, 11, 12, 35, 1), 8);
  EXPECT_EQ(q.FindWaitingUnit(24, 11, 12, 36, 1), 0);
  EXPECT_EQ(q.FindWaitingUnit(6, 11, 12, 35, 1), 0);
  q.SmenaMS(9, 8, 1001, -1, -1, -1.0);
  EXPECT_TRUE(q.IsCloseStopPending(9));
  EXPECT_FALSE(q.IsCloseStopPending(8));
}

TEST_F(MovementQueueTest, SavedBlockRoundTripsAndDamageIsRefused) {
  q.SmenaMS(1, 6, 10, 1, 2, 10.25, 3);
  q.SmenaMS(2, 20, 11, -1, -1, -1.0);
  const std::string block = q.SaveBlock();
  // A 4-byte head, then 32 bytes for each of the two events.
  ASSERT_EQ(block.size(), 4u + 64u);
  const auto before = q.Events();
  q.Clear();
  std::string error;
  ASSERT_TRUE(q.RestoreBlock(block, error)) << error;
  EXPECT_EQ(q.SaveBlock(), block);
  ASSERT_EQ(q.Events().size(), before.size());

  std::string badType = block;
  // Offset 4 in an event is its type, and 27 is a group code that no stored event may carry.
  // Further down, offset 8 of the second event is its unit, set to 0.
  badType[4 + 4] = 27;
  std::string badSize = block.substr(0, block.size() - 1);
  std::string badUnit = block;
  for (int i = 0; i < 4; ++i) badUnit[4 + 32 + 8 + i] = 0;
  // The last case is shorter than the 4-byte head. Its length is given explicitly because the text
  // contains a zero byte.
  for (const std::string& bad : {badType, badSize, badUnit, std::string("\x01\x00", 2)}) {
    error.clear();
    EXPECT_FALSE(q.RestoreBlock(bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(q.SaveBlock(), block);  // the queue is kept
  }
}

// The queue as a plain list walked whole for each change and sorted again
// after each shift: the order every change must leave, which the queue's
// unit index and its merging shift must keep.
class PlainQueue {
 public:
  std::vector<MovementEvent> events;
  static bool Single(int32_t type) { return type != 20 && type != 24 && type != 26; }
  static bool Multi(int32_t type) { return !Single(type); }
  void Remove(int32_t unit, int32_t type) {
    for (auto it = events.begin(); it != events.end();) {
      if (it->unit != unit) {
        ++it;
      } else if (it->type == type) {
        it = events.erase(it);
        // Add keeps at most one event of such a type per unit, so the search can stop at the first
        // hit.
        if (!Multi(type)) return;
      } else if ((type == 27 && it->type >= 23) || (type == 30 && it->type != 29)) {
        it = events.erase(it);
      } else {
        ++it;
      }
    }
  }
  void Add(const MovementEvent& e) {
    // The removal comes before the test for second 0, so that scheduling at 0 still deletes the
    // old event.
    if (Single(e.type)) Remove(e.unit, e.type);
    if (e.second == 0) return;
    // upper_bound places the new event behind its equals, which keeps insertion order.
    events.insert(std::upper_bound(events.begin(), events.end(), e, Less), e);
  }
  void Shift(int32_t unit, int32_t type, double delay) {
    // Without this return a zero delay would still turn an exact of -1 into the event's second and
    // so change its bytes and place.
    if (delay == 0.0) return;
    const auto speed = [](int32_t t) { return t == 5 || t == 6 || t == 7 || t == 8 || t == 12 || t == 18; };
    for (MovementEvent& e : events) {
      if (e.unit != unit || (e.type != type && !(type == 30 && speed(e.type)))) continue;
      if (e.exact <= 0) e.exact = e.second;
      e.exact += delay;
      // The cast drops the fraction, so 102.5 falls in second 102.
      e.second = static_cast<int32_t>(e.exact);
    }
    std::stable_sort(events.begin(), events.end(), Less);
  }
  static bool Less(const MovementEvent& a, const MovementEvent& b) { return CompareMovementEvents(a, b) < 0; }
};

// Long random series of schedules, removals, shifts and pops over a few
// units with many equal places (whole seconds, exact moments on the second
// and beside it): after each change the queue holds the same events in the
// same order as the plain list, and answers the close-stop question alike;
// a saved block taken back in the middle keeps it so.
TEST_F(MovementQueueTest, ChangesKeepTheOrderOfAPlainSortedList) {
  const int32_t types[] = {1, 5, 6, 8, 9, 12, 18, 20, 23, 24, 25, 26, 29};
  const double moments[] = {-1.0, 0.0, 0.25, 0.5};
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    q.Clear();
    SimSecond() = 100;
    PlainQueue plain;
    std::mt19937 random(seed);
    auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    for (int step = 0; step < 3000; ++step) {
      const int32_t unit = 1 + static_cast<int32_t>(pick(6));
      const size_t roll = pick(100);
      std::string what;
      if (roll < 55) {
        const int32_t type = types[pick(std::size(types))];
        // Never before the current second: SmenaMS would raise an earlier one, which the plain
        // list does not imitate.
        const int32_t second = SimSecond() + static_cast<int32_t>(pick(6));
        const double m = moments[pick(std::size(moments))];
        // Three forms: -1 for no exact moment, the second itself, or a quarter or half second past
        // it.
        const double exact = m < 0 ? -1.0 : m == 0 ? second : second + m;
        const int32_t value = static_cast<int32_t>(pick(1000));
        q.SmenaMS(unit, type, second, value, -1, exact);
        plain.Add(MovementEvent{second, type, unit, value, -1, -1, exact});
        what = "schedule";
      } else if (roll < 70) {
        const int32_t type = pick(3) == 0 ? 30 : pick(2) == 0 ? 27 : types[pick(std::size(types))];
        q.RemoveUnitEventsOfType(unit, type);
        plain.Remove(unit, type);
        what = "remove";
      } else if (roll < 85) {
        const int32_t type = pick(2) == 0 ? 30 : types[pick(std::size(types))];
        // Gives delays from -0.5 to 3.5, among them exactly 0 (0.25 * 2 - 0.5), so shifts
        // backwards and shifts without effect occur too.
        const double delay = (pick(2) == 0 ? 0.25 : 1.0) * static_cast<double>(pick(5)) - 0.5;
        q.ShiftMovementEvents(unit, type, delay);
        plain.Shift(unit, type, delay);
        what = "shift";
      } else if (roll < 98) {
        MovementEvent popped{};
        const int32_t limit = SimSecond() + static_cast<int32_t>(pick(3));
        // The plain list decides beforehand whether a pop must succeed, and its head is the event
        // expected.
        const bool due = !plain.events.empty() && plain.events.front().second <= limit;
        ASSERT_EQ(q.PopDueMovementEvent(limit, popped), due) << seed << " " << step;
        if (due) {
          EXPECT_EQ(std::memcmp(&popped, &plain.events.front(), sizeof popped), 0) << seed << " " << step;
          plain.events.erase(plain.events.begin());
        }
        what = "pop";
      } else {
        std::string error;
        ASSERT_TRUE(q.RestoreBlock(q.SaveBlock(), error)) << error;
        what = "restore";
      }
      ASSERT_EQ(q.Events().size(), plain.events.size()) << seed << " " << step << " " << what;
      // An empty queue's data may be null, which memcmp must not get.
      if (!plain.events.empty()) {
        ASSERT_EQ(std::memcmp(q.Events().data(), plain.events.data(), plain.events.size() * sizeof(MovementEvent)), 0)
            << seed << " " << step << " " << what;
      }
      const bool closeStop = std::any_of(plain.events.begin(), plain.events.end(),
                                         [unit](const MovementEvent& e) { return e.unit == unit && e.type == 8; });
      ASSERT_EQ(q.IsCloseStopPending(unit), closeStop) << seed << " " << step;
    }
  }
}

// The due seconds cycle through 500, 501 and 502, so the objects must come out as 1000, 1003 and
// so on up to 1099, then 1001, 1004 and onwards. A hundred entries are used because an unstable
// sort may happen to keep a short list in order.
TEST(TimedCommandQueueTest, EqualDueSecondsKeepInsertionOrderInLongQueues) {
  TimedCommandQueue& q = TimedCommandQueue::Instance();
  q.Clear();
  SimSecond() = 500;
  std::vector<int32_t> got;
  for (int i = 0; i < 100; ++i) q.AddAfter(i % 3, TimedCommandKind::RouteCancelTrain, 1000 + i, 0);
  q.Sort();
  while (q.Size() > 0) {
    const TimedCommand c = q.PopFront();
    got.push_back(c.object);
  }
  ASSERT_EQ(got.size(), 100u);
  size_t k = 0;
  for (int due = 0; due < 3; ++due)
    for (int i = due; i < 100; i += 3) EXPECT_EQ(got[k++], 1000 + i);
}

TEST(TimedCommandQueueTest, RetypeRemoveAndKinds) {
  TimedCommandQueue& q = TimedCommandQueue::Instance();
  q.Clear();
  SimSecond() = 10;
  using K = TimedCommandKind;
  q.AddAfter(3, K::ThrowMinusByButton, 77, 0);
  q.AddAfter(1, K::RouteCancelTrain, 77, 5);
  q.AddAfter(2, K::ThrowPlusByButton, 78, 0);
  q.RetypeObjectCommands(77);
  // Nothing has sorted the queue yet, so the kinds appear as added, although the second is due at
  // 11 and the first at 13. The route cancel is no throw by button and keeps its kind.
  EXPECT_EQ(q.KindsOfObject(77), (std::vector<K>{K::ThrowMinusByRoute, K::RouteCancelTrain}));
  EXPECT_FALSE(q.HasDue(10));
  EXPECT_TRUE(q.HasDue(11));
  EXPECT_TRUE(q.Remove(K::ThrowPlusByButton, 78));
  EXPECT_FALSE(q.Remove(K::ThrowPlusByButton, 78));
  q.AddForPlace(K::LayoutOccupied, TimedCommandPlace{4, 5, 10, 60});
  // This call also sorts the new command, due at 10, ahead of the one due at 11; without it
  // PopFront would return the wrong one.
  EXPECT_TRUE(q.HasDue(10));
  const TimedCommand c = q.PopFront();
  EXPECT_EQ(qz::Value(c.kind), K::LayoutOccupied);
  EXPECT_EQ(c.object, 5);
  EXPECT_EQ(qz::Value(c.place.toPercent), 60);
  q.Clear();
}

}  // namespace
