#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemPeriodic.h"
#include "hem_support.h"
#include "qzlib/trace.h"

namespace {

// Which rows ran in each call, by index.
std::vector<int>* g_runs = nullptr;
template <int N>
void Note() {
  g_runs->push_back(N);
}

constexpr int32_t kHour = 10 * 3600;  // 10:00:00 of the first game day

class PeriodicScheduler : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    g_runs = &runs_;
  }
  void TearDown() override { g_runs = nullptr; }
  // Rows ran in the call at `now`.
  std::vector<int> Call(HemPeriodicScheduler& s, int32_t now, bool graphOn = true) {
    runs_.clear();
    s.Run(now, graphOn);
    return runs_;
  }
  std::vector<int> runs_;
};

TEST_F(PeriodicScheduler, RowsAreAlignedToTheHourWhateverTheStart) {
  HemPeriodicScheduler s({{600, 55, true, &Note<0>, "PFunc_ArchiveHours"}});
  const int32_t start = kHour + 17 * 60 + 40;  // hh:17:40
  EXPECT_EQ(Call(s, start), std::vector<int>{0});
  std::vector<int32_t> ranAt;
  for (int32_t t = start + 1; t <= kHour + 40 * 60; ++t)
    if (!Call(s, t).empty()) ranAt.push_back(t - kHour);
  EXPECT_EQ(ranAt, (std::vector<int32_t>{20 * 60 + 55, 30 * 60 + 55}));
}

// A runner runs each due row's routine in its place: it sees the row and
// its index, and a row the graph's absence skips reaches it not at all.
std::vector<std::string>* g_ran = nullptr;
void NameAndRun(const HemPeriodicRow& row, int32_t index) {
  g_ran->push_back(std::string(row.name) + ":" + std::to_string(index));
  row.routine();
}

TEST_F(PeriodicScheduler, ARunnerRunsEachDueRowWithItsPlace) {
  HemPeriodicScheduler s({{1, 0, false, &Note<0>, "first"}, {1, 0, true, &Note<1>, "graph"}});
  std::vector<std::string> ran;
  g_ran = &ran;
  s.SetRunner(&NameAndRun);
  EXPECT_EQ(Call(s, kHour, false), std::vector<int>{0});
  EXPECT_EQ(ran, std::vector<std::string>{"first:0"});
  EXPECT_EQ(Call(s, kHour + 1, true), (std::vector<int>{0, 1}));
  EXPECT_EQ(ran, (std::vector<std::string>{"first:0", "first:0", "graph:1"}));
  g_ran = nullptr;
}

TEST_F(PeriodicScheduler, AJumpOfTheClockRunsNoRowMoreThanOnce) {
  HemPeriodicScheduler s({{3600, 100, false, &Note<0>, "hourly"}, {1, 1, false, &Note<1>, "every second"}});
  EXPECT_EQ(Call(s, kHour), (std::vector<int>{0, 1}));  // the hourly one is due again in 100 s
  EXPECT_EQ(s.Rows()[0].countdown, 100);
  // Two hours later it is still due in 100 s; the 1-second row runs once.
  EXPECT_EQ(Call(s, kHour + 7200), std::vector<int>{1});
  EXPECT_EQ(s.Rows()[0].countdown, 100);
  for (int32_t t = kHour + 7201; t < kHour + 7300; ++t) EXPECT_EQ(Call(s, t), std::vector<int>{1}) << t;
  EXPECT_EQ(Call(s, kHour + 7300), (std::vector<int>{0, 1}));
}

TEST_F(PeriodicScheduler, SettingTheClockBackOnlyLengthensTheCountdowns) {
  HemPeriodicScheduler s({{60, 30, false, &Note<0>, "minute"}});
  Call(s, kHour + 10);  // due at :30 of each minute
  EXPECT_TRUE(Call(s, kHour + 5).empty());
  EXPECT_EQ(s.Rows()[0].countdown, 25);
  for (int32_t t = kHour + 6; t < kHour + 30; ++t) EXPECT_TRUE(Call(s, t).empty()) << t;
  EXPECT_EQ(Call(s, kHour + 30), std::vector<int>{0});
}

TEST_F(PeriodicScheduler, RowsThatNeedTheGraphAreSkippedButKeepTheirRhythm) {
  HemPeriodicScheduler s({{10, 1, true, &Note<0>, "graph"}, {0, 0, false, &Note<1>, "every call"}});
  EXPECT_EQ(Call(s, kHour + 1, false), std::vector<int>{1});
  EXPECT_EQ(Call(s, kHour + 1, false), std::vector<int>{1});  // same second: period 0 runs again
  for (int32_t t = kHour + 2; t <= kHour + 10; ++t) EXPECT_EQ(Call(s, t, true), std::vector<int>{1}) << t;
  EXPECT_EQ(Call(s, kHour + 11, true), (std::vector<int>{0, 1}));
}

uint32_t g_tick = 0;
uint32_t FakeTicks() { return g_tick; }
void Slow() { g_tick += 1500; }

TEST_F(PeriodicScheduler, ALongCallIsTracedWithItsNameAndNotStopped) {
  g_tick = 0;
  HemPeriodicScheduler s({{1, 1, false, &Slow, "PFunc_Slow"}}, &FakeTicks);
  s.SetDurationCheck(true);
  s.Run(kHour, true);
  s.Run(kHour + 1, true);
  EXPECT_EQ(g_tick, 3000u);  // ran both times
  EXPECT_EQ(s.Threshold(), 1500);
  // The program's trace names the task and how long it took.
  FlushTraces();
  const std::string trace = folder_.Read("system.dbg");
  EXPECT_NE(trace.find("HEM_global::PeriodicWork - 1500 ms for call PFunc_Slow"), std::string::npos) << trace;
}

TEST_F(PeriodicScheduler, TheAutoSaveIntervalIsDecidedOnceWithoutEndingTheRun) {
  struct Case {
    int32_t value;
    bool unattended;
    bool answer;
    int32_t minutes;
    int asked;
  };
  const Case cases[] = {
      {5, false, false, 5, 0},  {10, false, false, 10, 0}, {1, false, false, 1, 0},
      {7, false, true, 7, 1},   {7, false, false, 5, 1},   {7, true, true, 5, 0},
      {0, false, true, 5, 0},   {-3, false, true, 5, 0},   {11, false, false, 5, 1},
  };
  for (const Case& c : cases) {
    int asked = 0;
    const int32_t minutes = HemAutoSaveMinutes(c.value, c.unattended, [&](int32_t) {
      ++asked;
      return c.answer;
    });
    EXPECT_EQ(minutes, c.minutes) << c.value;
    EXPECT_EQ(asked, c.asked) << c.value;
  }
  EXPECT_NE(SeriousErr().find("АвтосохранениеГИД = 0"), std::string::npos);
}

}  // namespace
