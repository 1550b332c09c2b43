// Joining with the mouse: the route rows between two points, the
// locomotive thread of two threads' events at one station, and the entry
// with its question, its order of the threads and the cut of one thread.
#include <gtest/gtest.h>

#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemJoinByMouse.h"
#include "HemWindow/HemThreadDialogs.h"
#include "hem_support.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Checks mouse joins on a route of three stations, A to B to C, with moments counted from H9.
// Threads are built from At events, which stand at a station, and Run events, which cover a span
// between two. The join functions are then called directly with two mouse points, each naming a
// thread and an event index in it. Answer must be set before a join that may ask, since its hook
// both replies to the question and counts it.
constexpr int32_t A = 12340, B = 12350, C = 12360;
constexpr time_t H9 = 9 * 3600;

class HemJoinByMouseTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
  void TearDown() override {
    // The hook captures the fixture, so it must not outlast the test.
    wl::testing::SetModalHook(nullptr);
    SetExchangeMode(mode_);
  }
  uint16_t Add(std::vector<HemEvent> events, int32_t number = 0) {
    const int32_t i = HEM_global().vReal.Append(Thread(events.data(), int32_t(events.size()), number));
    // A negative index from Append becomes ThId 0; otherwise the id is read from the thread in the
    // graph.
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  static HemEvent At(uint32_t cat, time_t t, int32_t esr) {
    HemEvent e = Event(cat, t, esr, 1);
    e.Waynum = 1;
    return e;
  }
  static HemEvent Run(time_t t, int32_t from, int32_t to) {
    HemEvent e = Event(ha_MOVE, t, from, to);
    e.Waynum = 500;
    return e;
  }
  // The join's question answered (yes or no); the questions counted.
  void Answer(bool yes) {
    wl::testing::SetModalHook([this, yes](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      ++questions_;
      EXPECT_NE(dynamic_cast<TEditQuestionDialog*>(&w), nullptr) << "the graph's question dialog";
      EXPECT_TRUE(wl::testing::Click(w, yes ? wl::IDOK : wl::IDCANCEL));
    });
  }
  int questions_ = 0;
  // Taken when the fixture is constructed, so TearDown can put the mode back even if a test stops
  // while it is changed.
  Exchange mode_ = ExchangeMode();
};

TEST_F(HemJoinByMouseTest, TheRouteRowsRunFromTheFirstPointAndNeverRepeatACode) {
  THemGlobal& g = HEM_global();
  // Each row gives its top, its height and one or two codes, and the rows touch: 10 + 20 = 30 is
  // where B starts. From y 5 to 65 the rows yield A, A B, B, B C, C, which shrinks to A, B, C.
  g.stationRows = {{0, 10, A, 0}, {10, 20, A, B}, {30, 10, B, 0}, {40, 20, B, C}, {60, 10, C, 0}};
  struct Case {
    int32_t y1, y2;
    std::vector<int32_t> codes;
  } cases[] = {
      {5, 65, {A, B, C}},
      {65, 5, {C, B, A}},
      {15, 35, {A, B}},  // a span row adds both its codes
      {35, 50, {B, C}},
  };
  for (const Case& c : cases) {
    const HemMousePoint p1{1, 0, 0, c.y1}, p2{2, 0, 0, c.y2};
    EXPECT_EQ(HemRouteRows(g, p1, p2), c.codes) << c.y1 << " " << c.y2;
  }
}

TEST_F(HemJoinByMouseTest, ALocomotiveThreadTakesBothThreadsEventsAtTheirCommonStation) {
  THemGlobal& g = HEM_global();
  const uint16_t a = Add({At(ha_STOP, H9, B), At(ha_START, H9 + 300, B), Run(H9 + 400, B, C)});
  // Event 0 of this thread is a span, and so is event 2 of the one above; a join naming either is
  // refused, whatever the other point is.
  const uint16_t b = Add({Run(H9 + 100, A, B), At(ha_STOP, H9 + 500, B), At(ha_START, H9 + 900, B)});
  EXPECT_FALSE(HemLocomotiveJoin(g, a, 0, b, 0, H9 + 1000)) << "a span event";
  EXPECT_FALSE(HemLocomotiveJoin(g, a, 2, b, 1, H9 + 1000)) << "a span event";
  const uint16_t c = Add({At(ha_STOP, H9 + 500, C), At(ha_START, H9 + 600, C)});
  EXPECT_FALSE(HemLocomotiveJoin(g, a, 0, c, 0, H9 + 1000)) << "two stations";
  // Counted after all three refusals and the extra thread, so the difference of one belongs to the
  // successful join alone.
  const int32_t before = g.vReal.Count();
  ASSERT_TRUE(HemLocomotiveJoin(g, a, 0, b, 1, H9 + 1000));
  ASSERT_EQ(g.vReal.Count(), before + 1);
  const HemThread* loco = g.vReal.At(g.vReal.Count() - 1);
  EXPECT_TRUE(loco->flags_data & TF_LOKOMOTIVE);
  std::vector<time_t> moments;
  for (int32_t i = 0; i < loco->fact; ++i) {
    // The span events of both threads must stay out: the new thread stands at B throughout, from
    // H9 to H9 + 500, without the start at H9 + 900.
    EXPECT_EQ(loco->ArrayBody[i].ESR, B);
    moments.push_back(loco->ArrayBody[i].Moment);
  }
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments.front(), H9) << "A's events from its point on";
  EXPECT_EQ(moments.back(), H9 + 500) << "B's events up to its point";
}

// Two points on one thread: question 3, then the cut; the thread that ends
// earlier is always the first point's.
TEST_F(HemJoinByMouseTest, TwoPointsOnOneThreadAskAndCutIt) {
  THemGlobal& g = HEM_global();
  const std::vector<HemEvent> run = {At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                                     Run(H9 + 900, B, C), At(ha_STOP, H9 + 1200, C)};
  const uint16_t id = Add(run);
  // Both points name the same thread and lie on its two span events, 1 and 3, with the stop at B
  // between them.
  HemMousePoint p1{id, 1, 10, 10}, p2{id, 3, 50, 50};
  Answer(false);
  HemJoinByMouse(g, p1, p2, {}, H9 + 1300);
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(g.vReal.Count(), 1) << "no: nothing changes";

  // On a simulating workstation nothing follows the yes.
  SetExchangeMode(Exchange::Local);
  Answer(true);
  HemJoinByMouse(g, p1, p2, {}, H9 + 1300);
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(g.vReal.Count(), 1);
  SetExchangeMode(mode_);

  // The yes of the last Answer is still in force; with the exchange mode restored, the same call
  // now makes the cut.
  HemJoinByMouse(g, p1, p2, {}, H9 + 1300);
  EXPECT_EQ(questions_, 3);
  EXPECT_EQ(g.vReal.Count(), 2) << "cut in two";

  // Points on two threads, the first one ending later: exchanged at once
  // (the no changes nothing else).
  g.vReal.Clear(true);
  // This thread ends at H9 + 2300 and the next at H9 + 300, so the points given as late, early
  // must come back as early, late.
  const uint16_t late = Add({At(ha_FORMED, H9 + 2000, A), Run(H9 + 2300, A, B)});
  const uint16_t early = Add({At(ha_FORMED, H9, B), Run(H9 + 300, B, C)});
  HemMousePoint q1{late, 1, 10, 10}, q2{early, 0, 50, 50};
  Answer(false);
  HemJoinByMouse(g, q1, q2, {}, H9 + 3000);
  // The points are changed in place: thread and event index swap together, while x and y keep
  // their values.
  EXPECT_EQ(qz::Value(q1.ThId), early);
  EXPECT_EQ(qz::Value(q1.index), 0);
  EXPECT_EQ(qz::Value(q2.ThId), late);
  EXPECT_EQ(qz::Value(q1.x), 10) << "the coordinates stay";
}

TEST_F(HemJoinByMouseTest, ASelectedThreadIsCutWithoutAQuestion) {
  THemGlobal& g = HEM_global();
  const uint16_t id = Add({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                           Run(H9 + 900, B, C), At(ha_STOP, H9 + 1200, C)});
  g.selectedThread1 = id;
  // The hook would answer no, so a cut that happens anyway proves that nothing was asked.
  Answer(false);
  HemMousePoint p1{id, 1, 10, 10}, p2{id, 3, 50, 50};
  HemJoinByMouse(g, p1, p2, {}, H9 + 1300);
  EXPECT_EQ(questions_, 0);
  EXPECT_EQ(g.vReal.Count(), 2);
  // The selection lives in the global graph and would otherwise carry over to later tests.
  g.selectedThread1 = 0;
}

}  // namespace
