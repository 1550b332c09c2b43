// The running-time file as the forecast reads it: the pairs of the chains,
// the interval records by direction and by pair, and its load by the
// settings with the option bit and the boxes of its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "hem_support.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/testing.h"

namespace {

// Both codes run through the pair text, the direction text and the load tests, so a record from
// one section can be looked up against a record from another.
constexpr int32_t kA = 12340, kB = 12350;

// A - B: passenger 2 minutes and 1 of addition one way, 3 the other.
const char kPair[] =
    "~ 12340\r\n"
    "1 1 | 1 1\r\n"
    "2+1 | 3\r\n"
    "5 | 5\r\n"
    "1 1 | 1 1\r\n"
    "~ 12350\r\n"
    "@\r\n";

// Minutes in the text come back as seconds, summed over the parts the request names. Without the
// passenger bit the "5 | 5" line is used: 5 minutes of running plus 1 of acceleration and 1 of
// deceleration give 420. A pair the text does not hold gives -1, so 0 stays free as a real time.
TEST(PvhPairs, ValueLinesGiveEachDirectionItsOwnRunningTimeAndAddition) {
  std::vector<PvhPairRecord> pairs;
  ASSERT_TRUE(PvhReadPairs(kPair, pairs));
  ASSERT_EQ(pairs.size(), 1u);
  struct Case {
    int request;
    int32_t from, to, seconds;
  } cases[] = {
      {kRunTimePassenger | kRunTimeRunning, kA, kB, 120},
      {kRunTimePassenger | kRunTimeAddition, kA, kB, 60},
      {kRunTimePassenger | kRunTimeRunning | kRunTimeAddition, kB, kA, 180},
      {kRunTimeRunning | kRunTimeAcceleration | kRunTimeDeceleration, kA, kB, 420},
      {kRunTimeRunning, kA, 99999, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForecastPvhCheck(pairs, c.request, c.from, c.to), c.seconds) << c.request << " " << c.from;
}

TEST(PvhPairs, ErrorsNameTheirLineAndTextAndASingleClassLineOfNoTimeIsNeverReached) {
  // Starts with two records so that the empty list after the failed read shows the reader clearing
  // it, not merely adding nothing.
  std::vector<PvhPairRecord> pairs(2);
  PvhReadError error;
  EXPECT_FALSE(PvhReadPairs("; norms\n~ 1\n~ 2\n", pairs, &error));
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(error.line, 3);
  EXPECT_EQ(error.text, kTextPvhMissingValues);
  EXPECT_FALSE(PvhReadPairs("~ 0\n", pairs, &error));
  EXPECT_EQ(error.text, kTextPvhStationZero);

  // A passenger line of running time 0 for the held pair: a second record
  // of its own, behind the first, which every look-up finds.
  ASSERT_TRUE(PvhReadPairs(std::string(kPair) + "^ 12340 12350 П 1 0 1\r\n", pairs));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].a, kA);
  EXPECT_EQ(pairs[1].blocks[PvhPairRecord::kPassengerAB][PvhPairRecord::kAcceleration], 60);
  // The appended record holds 0 for this running time; 120 shows that the search stops at the
  // first record of the pair.
  EXPECT_EQ(ForecastPvhCheck(pairs, kRunTimePassenger | kRunTimeRunning, kA, kB), 120);
  // A line longer than the reader's 127 characters goes on as the next
  // line: its tail here is a chain's station line.
  ASSERT_TRUE(PvhReadPairs(std::string(127, ';') + "~ 12340\n1 1|1 1\n2|2\n3|3\n1 1|1 1\n~ 12350\n", pairs));
  // Were the long line taken whole, "~ 12340" would be part of the comment and the chain would
  // have no first station to pair with 12350.
  EXPECT_EQ(pairs.size(), 1u);
}

// Two stations of one group and a third after an "@": the even record
// names the station before (over the groups), the odd one the station
// after within its group.
const char kDirections[] =
    "$ст Березино 12340\r\n"
    "чет 1,2,3,4\r\n"
    "НЕЧЕТ 2, 3, 4, 5\r\n"
    "$ст Озёрная 12350\r\n"
    "Нечет: 3,3,3,3\r\n"
    "чет: 4,4,4,4\r\n"
    "@\r\n"
    "$ст 12360\r\n"
    "чет 5,5,5,5\r\n"
    "нечет 6,6,6,6\r\n";

// Direction 0 is "чет" and 1 is "нечет", in any letter case and with or without a colon. The even
// record comes first for each station even where the text gives the odd line first, as for 12350.
// A neighbour of -1 means none: the "@" cuts 12350 off from 12360 going odd, yet 12360 going even
// still names 12350.
TEST(IntervalNorms, DirectionRecordsAreLinkedToTheirNeighbours) {
  std::vector<IntervalNormRecord> norms;
  ASSERT_TRUE(PvhReadDirectionIntervals(kDirections, norms));
  ASSERT_EQ(norms.size(), 6u);
  struct Expect {
    int32_t station, neighbour;
    int direction;
    int32_t i1, i4;
  } expected[] = {
      {12340, -1, 0, 60, 240},    {12340, 12350, 1, 120, 300}, {12350, 12340, 0, 240, 240},
      {12350, -1, 1, 180, 180},   {12360, 12350, 0, 300, 300}, {12360, -1, 1, 360, 360},
  };
  for (size_t i = 0; i < norms.size(); ++i) {
    SCOPED_TRACE(i);
    const IntervalNormRecord r = norms[i];
    EXPECT_EQ(qz::Value(r.station), expected[i].station);
    EXPECT_EQ(qz::Value(r.neighbour), expected[i].neighbour);
    EXPECT_EQ(qz::Value(r.direction), expected[i].direction);
    EXPECT_EQ(qz::Value(r.I1), expected[i].i1);
    EXPECT_EQ(qz::Value(r.I4), expected[i].i4);
    EXPECT_EQ(qz::Value(r.I5), 0);
  }
}

// Each text fails at its last line, after records or a station were already accepted, and the list
// is prefilled as well: neither survives. A station line without a number, "$ст x", is reported as
// station 0.
TEST(IntervalNorms, ASecondLineOfOneDirectionEmptiesTheList) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t id;
    int line;
  } cases[] = {
      {"a second even line", "$ст 1\nчет 1,1,1,1\nЧет 2,2,2,2\n", kTextPvhSecondEven, 3},
      {"a second odd line", "$ст 1\nнечет 1,1,1,1\nнечет 2,2,2,2\n", kTextPvhSecondOdd, 3},
      {"a station 0", "$ст 1\nчет 1,1,1,1\nнечет 1,1,1,1\n$ст x\n", kTextPvhStationZero, 4},
      {"too few values", "$ст 1\nчет 1,1,1\n", kTextPvhMissingValues, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<IntervalNormRecord> norms(3);
    PvhReadError error;
    EXPECT_FALSE(PvhReadDirectionIntervals(c.text, norms, &error));
    EXPECT_TRUE(norms.empty());
    EXPECT_EQ(error.text, c.id);
    EXPECT_EQ(error.line, c.line);
  }
}

TEST(IntervalNorms, PairLinesFillFourToSevenValuesAndTheirNumber) {
  std::vector<IntervalNormRecord> norms;
  PvhReadPairIntervals(
      "$ 12340\n"
      "12350,1,2,3\n"
      "12351,1,2,3,4 (17)\n"
      "12352,1,2,3,4,5,6,7\n"
      "12353,1,2,3,4,5,6,7,8\n"
      "@\n"
      "12354,1,2,3,4\n",
      norms);
  // Lines with three or eight values still take a place in the list with their values left at 0,
  // so the indexes below follow the order of the lines.
  ASSERT_EQ(norms.size(), 4u) << "a line after the section's end is not the pairs'";
  const IntervalNormRecord three = norms[0], four = norms[1], seven = norms[2], eight = norms[3];
  EXPECT_EQ(three.I1 + three.I2 + three.I3 + three.I4, 0);
  EXPECT_EQ(qz::Value(four.I1), 60);
  EXPECT_EQ(qz::Value(four.I2), 120);
  EXPECT_EQ(qz::Value(four.I4), 240);
  EXPECT_EQ(qz::Value(four.I5), 0);
  EXPECT_EQ(qz::Value(four.number), 17);
  EXPECT_EQ(qz::Value(seven.I5), 300);
  EXPECT_EQ(qz::Value(seven.I7), 420);
  EXPECT_EQ(qz::Value(eight.I1), 0);
  EXPECT_EQ(qz::Value(seven.station), 12340);
  EXPECT_EQ(qz::Value(seven.neighbour), 12352);
}

// Replaces the message box and the further readers of the file with hooks, so a load runs without
// waiting for an answer and the text it passes on can be compared.
class ForecastInputsLoad : public HemGameTest {
 protected:
  // The box log and the reader text outlive a single test, so both are cleared here; otherwise the
  // box counts would depend on the order of the tests.
  void SetUp() override {
    HemGameTest::SetUp();
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    SetForecastFileReaders([](THemGlobal&, std::string_view text) { readerText() = std::string(text); });
    readerText().clear();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SetForecastFileReaders(nullptr);
    HemGameTest::TearDown();
  }
  // A static function, because the reader hook is a lambda without captures and can reach the text
  // only this way.
  static std::string& readerText() {
    static std::string text;
    return text;
  }
};

TEST_F(ForecastInputsLoad, TheFileGivesPairsAndIntervalsAndALookupPrefersTheDirectionRecord) {
  // The pair section gives 12340 to 12350 nine minutes, against two in the odd direction record,
  // so the look-up below shows which one won: 120, not 540.
  const std::string text = std::string(kPair) + kDirections + "@\n$ 12340\n12350,9,9,9,9\n12341,1,1,1,1\n@\n";
  const std::string path = folder_.Write("pvh.txt", text);
  UseSettings("[вводные]\r\nфайл_ПВХ=" + path + "\r\n");
  THemGlobal& g = HEM_global();
  g.options |= 0x1000u;
  EXPECT_EQ(LoadForecastInputs(g), 1);
  EXPECT_NE(g.options & 0x1000u, 0u) << "the bit comes back with pairs";
  EXPECT_TRUE(ForecastPairKnown(kB, kA));
  // A second station of 0 asks whether the station occurs in any pair. 12341 stands only in the
  // interval section, so it is not known.
  EXPECT_TRUE(ForecastPairKnown(kB, 0));
  EXPECT_FALSE(ForecastPairKnown(12341, 0));
  EXPECT_EQ(ForecastPvhCheck(kRunTimePassenger | kRunTimeRunning, kB, kA), 180);
  // The odd record of 12340 names 12350, as the pair record does: the
  // direction record comes first.
  EXPECT_EQ(qz::Value(IntervalNormLookup(kA, kB).I1), 120);
  // No direction record names 12341, so the pair record's 1 minute answers; with neither kind of
  // record the values are 0.
  EXPECT_EQ(qz::Value(IntervalNormLookup(kA, 12341).I1), 60);
  EXPECT_EQ(qz::Value(IntervalNormLookup(kA, 77).I1), 0);
  EXPECT_EQ(readerText(), text) << "the closures' and dwell norms' readers get the file";
  // The name moved under [Файлы].
  char moved[260] = "";
  ProfileReadString("Файлы", "файл_ПВХ", "", moved, sizeof moved);
  EXPECT_EQ(std::string(moved), path);
  EXPECT_FALSE(ProfileHasValue("вводные", "файл_ПВХ"));
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(ForecastInputsLoad, AnErrorShowsItsBoxAndLeavesTheBitOffAndABigFileIsRefused) {
  THemGlobal& g = HEM_global();
  const std::string path = folder_.Write("pvh.txt", "~ 1\n~ 2\n");
  UseSettings("[Файлы]\r\nфайл_ПВХ=" + path + "\r\n");
  g.options |= 0x1000u;
  // Two blank records serve as a marker: they must still be there after a load that stops at the
  // pairs.
  g.intervalNorms.resize(2);
  EXPECT_EQ(LoadForecastInputs(g), 0);
  EXPECT_EQ(g.options & 0x1000u, 0u);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_NE(wl::testing::BoxLog()[0].text.find('2'), std::string::npos) << wl::testing::BoxLog()[0].text;
  EXPECT_EQ(g.intervalNorms.size(), 2u) << "without pairs the intervals are not read";

  // An interval error empties that list alone.
  folder_.Write("pvh.txt", std::string(kPair) + "$ст 1\nчет 1,1,1,1\nчет 1,1,1,1\n");
  // The pairs alone decide the result: it is 1 despite the interval error, and although the option
  // bit is still off from the failed load.
  EXPECT_EQ(LoadForecastInputs(g), 1);
  EXPECT_TRUE(g.intervalNorms.empty());
  // The log is not cleared between the loads, so this is one box from each.
  EXPECT_EQ(wl::testing::BoxLog().size(), 2u);

  // 17 MB of semicolons is all comment, so no line in it can be an error. Since a file without
  // pairs might also give 0, the unchanged marker and the error text are what show the refusal by
  // size.
  folder_.Write("pvh.txt", std::string(17 << 20, ';'));
  readerText() = "untouched";
  EXPECT_EQ(LoadForecastInputs(g), 0);
  EXPECT_EQ(readerText(), "untouched");
  EXPECT_NE(SeriousErr().find("не прочитан"), std::string::npos);
}

}  // namespace
