// The running-time norms of the neighbouring stations and the graph's
// measures of its runs against them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "hem_support.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kA = 12340, kB = 12350, kC = 12360;
constexpr time_t kT = 1725256800;

// A - B: freight 1 min to accelerate, 9 to run, 2 to brake; passenger 1, 7
// (+1), 1. B - C: both 5 minutes.
const char kChain[] =
    "; running times\r\n"
    "~ 12340 Березино\r\n"
    " 1 1 | 2 1\r\n"
    " 7+1 | 8\r\n"
    " 9 | 10+2\r\n"
    " 2 1 | 3 2\r\n"
    "~ 12350 Озёрная\r\n"
    "0 0 | 0 0\r\n"
    "5 | 5\r\n"
    "5 | 5\r\n"
    "0 0 | 0 0\r\n"
    "~ 12360\r\n"
    "@\r\n";

TEST(HemRunTimesParse, ChainsGivePairsInBothDirections) {
  std::vector<PvhPairRecord> pairs;
  ASSERT_TRUE(PvhReadPairs(kChain, pairs));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].a, kA);
  EXPECT_EQ(pairs[0].b, kB);
  EXPECT_EQ(pairs[1].a, kB);
  EXPECT_EQ(pairs[1].b, kC);
  struct Case {
    int request;
    int32_t from, to, seconds;
  } cases[] = {
      {kRunTimeRunning, kA, kB, 540},                                              // freight A to B
      {kRunTimeRunning | kRunTimeAddition, kB, kA, 720},                           // freight B to A: 10 + 2
      {kRunTimePassenger | kRunTimeRunning | kRunTimeAddition, kA, kB, 480},       // 7 + 1
      {kRunTimePassenger | kRunTimeRunning, kB, kA, 480},                          // 8, no addition
      {kRunTimeRunning | kRunTimeAcceleration | kRunTimeDeceleration, kA, kB, 720},  // 1 + 9 + 2
      {kRunTimeRunning | kRunTimeAcceleration | kRunTimeDeceleration, kB, kA, 900},  // 3 + 10 + 2
      {kRunTimePassenger | kRunTimeAcceleration | kRunTimeDeceleration, kB, kA, 180},  // 2 + 1
      {kRunTimeRunning, kC, kB, 300},
      {kRunTimeRunning, kA, kC, -1},  // not neighbours
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForecastPvhCheck(pairs, c.request, c.from, c.to), c.seconds) << c.request << " " << c.from << "-" << c.to;
}

// Lines outside the chains set one class of a pair, in the line's
// direction; a running time of 0 adds a pair that the look-ups never reach.
TEST(HemRunTimesParse, SingleClassLinesSetOneClassOfAPair) {
  std::vector<PvhPairRecord> pairs;
  ASSERT_TRUE(PvhReadPairs(std::string(kChain) +
                                   "^ 12350 12340 Г 1 20 1\r\n"   // B to A of the pair A - B
                                   "^\t12340,12350 П 1 0 1\r\n"  // running time 0
                                   "^ 1 2 Э 1 2+1 3\r\n"          // a pair of its own
                                   "^ 3 4 Г 1 2 1 3\r\n"          // four values
                                   "^ 5 6 X 1 2 3\r\n^ 5 6 ГГ 1 2 3\r\n^ 5 Г 1 2\r\n^ 0 6 Г 1 2 3\r\n",
                               pairs));
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(ForecastPvhCheck(pairs, kRunTimeRunning | kRunTimeAcceleration, kB, kA), 1260);
  EXPECT_EQ(ForecastPvhCheck(pairs, kRunTimeRunning, kA, kB), 540) << "the other direction stays";
  EXPECT_EQ(ForecastPvhCheck(pairs, kRunTimePassenger | kRunTimeRunning, kA, kB), 420);
  EXPECT_EQ(pairs[2].a, kA);
  EXPECT_EQ(pairs[2].blocks[PvhPairRecord::kPassengerAB][PvhPairRecord::kDeceleration], 60);
  EXPECT_EQ(pairs[3].blocks[PvhPairRecord::kExpressAB][PvhPairRecord::kRunning], 120);
  EXPECT_EQ(pairs[3].blocks[PvhPairRecord::kExpressAB][PvhPairRecord::kAddition], 60);
  EXPECT_EQ(ForecastPvhCheck(pairs, kRunTimeRunning | kRunTimeAddition | kRunTimeDeceleration, 3, 4), 360);
}

TEST(HemRunTimesParse, FormatErrorsEmptyTheListAndTheOpenEndOfAChainIsDropped) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    size_t pairs;
    int line;
  } cases[] = {
      {"four lines after the last station are dropped", "~ 1\n1 1|1 1\n2|2\n3|3\n4 4|4 4\n~ 2\n1 1|1 1\n2|2\n3|3\n4 4|4 4\n",
       true, 1, 0},
      {"an @ right after a station ends the chain", "~ 1\n1 1|1 1\n2|2\n3|3\n4 4|4 4\n~ 2\n@\n~ 5\n", true, 1, 0},
      {"a station right after a station", "~ 1\n~ 2\n", false, 0, 2},
      {"a station among the value lines", "~ 1\n1 1|1 1\n2|2\n~ 2\n", false, 0, 4},
      {"a station code 0", "~ 1\n1 1|1 1\n2|2\n3|3\n4 4|4 4\n~ x\n", false, 0, 6},
      {"a first line without a bar", "~ 1\n1 1 1 1\n", false, 0, 2},
      {"a fourth line with nothing after its bar", "~ 1\n1 1|1 1\n2|2\n3|3\n4 4|\n~ 2\n", false, 0, 5},
      {"lines outside a chain and long lines", "; x\n" + std::string(400, '7') + "\n^ 1 2\n", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PvhPairRecord> pairs(3);
    PvhReadError error;
    EXPECT_EQ(PvhReadPairs(c.text, pairs, &error), c.ok);
    EXPECT_EQ(pairs.size(), c.pairs);
    EXPECT_EQ(error.line, c.line);
  }
}

class HemRunNormsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    ASSERT_TRUE(PvhReadPairs(kChain, HEM_global().runTimes));
  }
  // A unit's train over `events` in vReal; its index.
  int32_t Add(int32_t number, std::vector<HemEvent> events, int32_t pe = 5) {
    HemThread shell;
    shell.PeDBA = pe;
    shell.ident.numberTrain = number;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(shell, false);
    v.LoadEvents(i, std::span<const HemEvent>(events), int32_t(events.size()));
    return i;
  }
  static HemEvent At(uint32_t cat, time_t minutes, int32_t esr) { return Event(cat, kT + minutes * 60, esr); }
  static HemEvent OnSpan(time_t minutes, int32_t esr, int32_t other) {
    HemEvent e = Event(ha_MOVE, kT + minutes * 60, esr, other);
    e.Waynum = 1000;
    return e;
  }
  std::vector<int> Deviations(int32_t i) {
    std::vector<int> out;
    for (const HemEvent& e : HEM_global().vReal.Events(i)) out.push_back(e.Deviation);
    return out;
  }
};

TEST_F(HemRunNormsTest, DeviationsAreWholeMinutesAgainstTheNormOfTheTrainsClass) {
  struct Case {
    const char* what;
    int32_t number;
    std::vector<HemEvent> events;
    std::vector<int> deviations;
  } cases[] = {
      // Freight: start at A, 1 + 9 + 2 to stop at B; 14 minutes taken.
      {"a freight run from a start to a stop", 2001,
       {At(ha_START, 0, kA), OnSpan(5, kA, kB), At(ha_STOP, 14, kB), At(ha_START, 20, kB)}, {0, 0, 2, 0}},
      // Passenger: 7 minutes to pass B, then 5 to C (arrived in 4).
      {"a passenger train passing", 50,
       {At(ha_THROUGH, 0, kA), At(ha_THROUGH, 7, kB), At(ha_THROUGH, 11, kC)}, {0, 0, -1}},
      {"no norm between the stations", 2001, {At(ha_THROUGH, 0, kA), At(ha_THROUGH, 30, kC)}, {0, 0}},
      // Still on the span to B after 15 minutes: 5 beyond the 1 + 9 to B's
      // end (no braking: it does not stop there yet).
      {"a train still running", 2001, {At(ha_START, 0, kA), OnSpan(15, kA, kB)}, {0, 5}},
      {"a train on the span within its norm", 2001, {At(ha_START, 0, kA), OnSpan(8, kA, kB)}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t i = Add(c.number, c.events);
    HemComputeDeviations(*HEM_global().vReal.At(i), HEM_global());
    EXPECT_EQ(Deviations(i), c.deviations);
  }
}

TEST_F(HemRunNormsTest, ARunExceedsItsNormOnlyBeyondTheThresholdAndFiveMinutes) {
  // Freight B to C: 5 minutes; the threshold 160 % is 8 minutes.
  struct Case {
    const char* what;
    int32_t number;
    time_t minutes;
    bool exceeded;
  } cases[] = {
      {"8 minutes", 2001, 8, true},
      {"7 minutes", 2001, 7, false},
      {"no number", 0, 30, false},
      {"a suburban train", 6001, 30, false},
      {"a passenger train", 50, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t i = Add(c.number, {At(ha_THROUGH, 0, kB), At(ha_THROUGH, c.minutes, kC)});
    EXPECT_EQ(HemRunNormExceeded(*HEM_global().vReal.At(i), HEM_global()), c.exceeded);
  }
  // Whatever the norm, a run under five minutes is kept: a norm of 0 between
  // B and C with its threshold 100 %.
  HEM_global().runNormThreshold = 100;
  HEM_global().runTimes[1].blocks[PvhPairRecord::kFreightAB][PvhPairRecord::kRunning] = 0;
  const int32_t quick = Add(2001, {At(ha_THROUGH, 0, kB), At(ha_THROUGH, 4, kC)});
  EXPECT_FALSE(HemRunNormExceeded(*HEM_global().vReal.At(quick), HEM_global()));
  const int32_t slow = Add(2001, {At(ha_THROUGH, 0, kB), At(ha_THROUGH, 5, kC)});
  EXPECT_TRUE(HemRunNormExceeded(*HEM_global().vReal.At(slow), HEM_global()));
  // The same station twice is no run, and is logged.
  EXPECT_EQ(ForecastPvhCheck(HEM_global().runTimes, kRunTimeRunning, kB, kB), -1);
  EXPECT_NE(SeriousErr().find("ПВХ #12350-#12350 ?"), std::string::npos);
}

TEST_F(HemRunNormsTest, TheFileNamedInTheSettingsIsReadAndAThresholdBelow100Is160) {
  // The format error's box is answered.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  const std::string path = folder_.Write("vv.pvx", kChain);
  UseSettings("[Файлы]\r\nфайл_ПВХ=" + path + "\r\n[настройка]\r\nПорогНевыдержкиПВХ=90\r\n");
  EXPECT_EQ(LoadForecastInputs(HEM_global()), 2);
  EXPECT_EQ(HemRunNormThreshold(), 160);
  folder_.Write("vv.pvx", "~ 1\n~ 2\n");
  EXPECT_EQ(LoadForecastInputs(HEM_global()), 0);
  EXPECT_NE(SeriousErr().find("vv.pvx\", строка 2"), std::string::npos) << SeriousErr();
  UseSettings("[настройка]\r\nПорогНевыдержкиПВХ=200\r\n");
  EXPECT_EQ(LoadForecastInputs(HEM_global()), 0);
  EXPECT_EQ(HemRunNormThreshold(), 200);
  wl::testing::SetMessageBoxHook(nullptr);
}

// The intake measures each new run: one that exceeded its norm gets room
// for three more events.
TEST_F(HemRunNormsTest, TheIntakeGivesARunThatExceededItsNormThreeMoreSlots) {
  const auto report = [](uint32_t action, time_t minutes, int32_t esr) {
    HemReport r;
    r.action = action;
    r.unit = 77;
    r.object = 1;
    r.moment = kT + minutes * 60;
    r.unitType = 0;
    r.ident.numberTrain = 2001;
    r.placed = true;
    r.place = {esr, 1, 2};
    return HemTakeReport(HEM_global(), r, kT);
  };
  int32_t reserve[2] = {};
  for (const bool late : {false, true}) {
    HEM_global().vReal.Clear(true);
    report(ha_THROUGH, 0, kB);
    report(ha_THROUGH, late ? 9 : 6, kC);
    ASSERT_EQ(HEM_global().vReal.Count(), 1);
    reserve[late] = HEM_global().vReal.At(0)->reserv;
  }
  EXPECT_EQ(reserve[1] - reserve[0], 3);
}

}  // namespace
