/*
 * Checks how the train category file is read, searched, rewritten and used for accounting, and how
 * a thread's identification draws on it. The tests write a small text file through the fixture,
 * load it into tables for names, display, indicators and forecast, and examine the rows. The
 * readers of the last three sections take the names table as input, so names come first. The final
 * two tests load the same sample into the global game state, where threads get their priority,
 * accounting mark and sums from it. Message boxes go to a log, which lets the tests count them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/TrainCategories.h"
#include "hem_support.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

// The test framework builds this fixture anew for each test, so file_ starts fresh, while the box
// log and the hook outlive a test and have to be reset here.
class TrainCategories : public HemGameTest {
 protected:
  void SetUp() override {
    // The boxes of the category file are answered here, but the toolkit
    // starts for them: without a display it runs offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HemGameTest::SetUp();
    // The tests compare exact box counts, so boxes logged by an earlier test must not be left in
    // the log.
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  // A hook left in place would go on answering boxes for tests of other fixtures in the same
  // program.
  void TearDown() override { wl::testing::SetMessageBoxHook(nullptr); }

  std::string File(const std::string& body, const std::string& version = "4.000") {
    return folder_.Write("categories.txt", "(*Информация\r\nВерсия=" + version + "\r\n*)\r\n" + body);
  }
  TrainCategoryFile file_;
};

// The braces nest 1..99 and 100..199 under 1..998, so 200..998 stays with the parent itself.
// Numbers 999, 1000 and those above 3999 fall in no display row. The tests below depend on these
// gaps and on the row counts, so a new row here changes what they expect.
const char* const kSample =
    "(*Имена\r\n   1, 998,\"Пассажирские\"\r\n1001,3999,\"Грузовые\"\r\n*)\r\n"
    "(*Отображение\r\n"
    "   1, 998,0x000000FF,0x00000000,  2,1111000011110000\r\n"
    "{\r\n"
    "\t   1,  99,0x0000FF00,0x00000000,  3,1000000000000000\r\n"
    "\t 100, 199,0x00FF0000,0x00000000,  1,1111111111111111\r\n"
    "}\r\n"
    "1001,3999,0x00808080,0x00000000,  1,1111111111111111\r\n"
    "*)\r\n"
    "(*Показатели\r\n// counted rows\r\n   1, 998,1,\"Пасс\"\r\n1001,3999,0,\"Груз\"\r\n*)\r\n"
    "(*Прогноз\r\n   1, 998,0x0010,0x000000FF,  2,0000000000000001\r\n*)\r\n";

TEST_F(TrainCategories, TheFourSectionsAreReadWithTheirNestingAndNames) {
  const std::string path = File(kSample);
  TrainCategoryTables t;
  ASSERT_TRUE(file_.ReadAll(path, t));
  ASSERT_EQ(t.names.rows.size(), 2u);
  EXPECT_EQ(t.names.rows[0].name, "Пассажирские");
  ASSERT_EQ(t.display.rows.size(), 4u);
  // A key packs the range as low * 65536 + high, so 1..998 gives 65536 + 998 = 66534. Two rows may
  // share a low end, as 1..998 and 1..99 do, and still have different keys.
  const int32_t parent = t.display.Find((1u << 16) | 998);
  ASSERT_GE(parent, 0);
  EXPECT_TRUE(t.display.rows[size_t(parent)].flags & kCategoryHasSubs);
  // The display section carries no names; this one comes from the names row with the same range.
  EXPECT_EQ(t.display.rows[size_t(parent)].name, "Пассажирские");
  EXPECT_EQ(t.display.rows[size_t(parent)].colour1, 0xFFu);
  // The leftmost character is bit 0: 1111000011110000 sets bits 0-3 and 8-11, which is 0x0F0F, and
  // the 16 bits are repeated in the upper half. The forecast pattern below has just its last
  // character set, bit 15, hence 0x8000 twice.
  EXPECT_EQ(t.display.rows[size_t(parent)].pattern, 0x0F0F0F0Fu);
  const int32_t sub = t.display.Find((1u << 16) | 99);
  ASSERT_GE(sub, 0);
  EXPECT_EQ(t.display.rows[size_t(sub)].parentKey, (1u << 16) | 998);
  EXPECT_EQ(t.display.rows[size_t(sub)].width, 3);
  // The third column is the counted mark: 1 for 1..998 and 0 for 1001..3999. The comment line
  // inside the section yields no row.
  EXPECT_EQ(t.indicators.CountedRows(), 1);
  EXPECT_EQ(t.indicators.rows[0].shortName, "Пасс");
  ASSERT_EQ(t.forecast.rows.size(), 1u);
  EXPECT_EQ(t.forecast.rows[0].value, 0x10);
  EXPECT_EQ(t.forecast.rows[0].pattern, 0x80008000u);  // lowest bit first
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(TrainCategories, TheLookUpByNumberTakesTheInnermostSubCategory) {
  TrainCategoryTables t;
  ASSERT_TRUE(file_.ReadAll(File(kSample), t));
  struct Case {
    int32_t number;
    int low, high;  // -1: none
  };
  // 50 lies in both 1..99 and 1..998 and must give the narrower row, while 500 is in no
  // sub-category and falls back to the parent. 1001 and 3999 show that both ends of a range belong
  // to it.
  const Case cases[] = {{50, 1, 99}, {150, 100, 199}, {500, 1, 998}, {1001, 1001, 3999},
                        {3999, 1001, 3999}, {999, -1, -1}, {5000, -1, -1}};
  for (const Case& c : cases) {
    const int32_t i = t.display.FindByNumber(c.number);
    if (c.low < 0) {
      EXPECT_EQ(i, -1) << c.number;
      continue;
    }
    ASSERT_GE(i, 0) << c.number;
    EXPECT_EQ(t.display.rows[size_t(i)].low, c.low) << c.number;
    EXPECT_EQ(t.display.rows[size_t(i)].high, c.high) << c.number;
  }
}

// CheckVersion still reports the version it found when it refuses the file. The four readers
// refuse too and leave their tables empty, yet the five calls on one reader raise a single box
// between them.
TEST_F(TrainCategories, AnOldVersionIsRefusedByEveryReaderWithOneBox) {
  const std::string path = File(kSample, "3.5");
  TrainCategoryTables t;
  double version = 0;
  EXPECT_FALSE(file_.CheckVersion(path, version));
  EXPECT_DOUBLE_EQ(version, 3.5);
  EXPECT_FALSE(file_.ReadNames(path, t.names));
  EXPECT_FALSE(file_.ReadDisplay(path, t.names, t.display));
  EXPECT_FALSE(file_.ReadIndicators(path, t.names, t.indicators));
  EXPECT_FALSE(file_.ReadForecast(path, t.names, t.forecast));
  EXPECT_TRUE(t.names.Empty() && t.display.Empty() && t.indicators.Empty() && t.forecast.Empty());
  EXPECT_EQ(wl::testing::BoxLog().size(), 1u);
  // A file that cannot be opened answers false without a box.
  TrainCategoryFile other;
  EXPECT_FALSE(other.ReadNames((folder_ / "missing.txt").string(), t.names));
  EXPECT_EQ(wl::testing::BoxLog().size(), 1u);
}

TEST_F(TrainCategories, ABadRowStopsTheSectionAndKeepsTheRowsBefore) {
  const std::string path = File("(*Имена\r\n   1, 998,\"Пассажирские\"\r\n1001,3999\r\n2000,2999,\"x\"\r\n*)\r\n");
  TrainCategoryTable names;
  // A malformed row is not a failure of the read: the result is true and the box is the sign of
  // trouble. The well-formed row 2000..2999 after it is not taken either.
  EXPECT_TRUE(file_.ReadNames(path, names));
  ASSERT_EQ(names.rows.size(), 1u);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_NE(wl::testing::BoxLog()[0].text.find(" 6"), std::string::npos) << wl::testing::BoxLog()[0].text;
}

TEST_F(TrainCategories, WritingASectionReplacesItAndReadsBackTheSame) {
  const std::string path = File(kSample);
  TrainCategoryTables t;
  ASSERT_TRUE(file_.ReadAll(path, t));
  ASSERT_TRUE(file_.WriteNames(path, t.names));
  // The second write of the same section shows that it is replaced and not appended; the count of
  // headings below must stay 1.
  ASSERT_TRUE(file_.WriteNames(path, t.names));
  ASSERT_TRUE(file_.WriteDisplay(path, t.display));
  ASSERT_TRUE(file_.WriteIndicators(path, t.indicators));
  ASSERT_TRUE(file_.WriteForecast(path, t.forecast));
  ASSERT_TRUE(file_.WriteInfo(path));
  const std::string text = folder_.Read("categories.txt");
  size_t count = 0;
  for (size_t at = text.find("(*Имена"); at != std::string::npos; at = text.find("(*Имена", at + 1)) ++count;
  EXPECT_EQ(count, 1u);
  // Searching backwards from position 0 tests whether the text starts with this block. The version
  // is now padded to six characters, unlike the 4.000 the fixture wrote.
  EXPECT_EQ(text.rfind("(*Информация\r\nВерсия= 4.000\r\n*)\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n   1, 998,\"Пассажирские\"\r\n1001,3999,\"Грузовые\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("{\r\n\t   1,  99,0x0000FF00,0x00000000,  3,1000000000000000\r\n"), std::string::npos);

  TrainCategoryTables again;
  TrainCategoryFile reader;
  ASSERT_TRUE(reader.ReadAll(path, again));
  // Key covers both ends of the range, and parentKey and flags cover the nesting, so a lost brace
  // would show up here as well as a changed value.
  auto same = [](const TrainCategoryTable& a, const TrainCategoryTable& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
      const TrainCategoryRow &x = a.rows[i], &y = b.rows[i];
      if (x.Key() != y.Key() || x.parentKey != y.parentKey || x.flags != y.flags || x.name != y.name ||
          x.colour1 != y.colour1 || x.pattern != y.pattern || x.width != y.width || x.value != y.value ||
          x.shortName != y.shortName)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(same(t.names, again.names));
  EXPECT_TRUE(same(t.display, again.display));
  EXPECT_TRUE(same(t.indicators, again.indicators));
  EXPECT_TRUE(same(t.forecast, again.forecast));
  // An empty table writes nothing: the section stays.
  EXPECT_FALSE(file_.WriteNames(path, TrainCategoryTable{}));
  EXPECT_EQ(folder_.Read("categories.txt"), text);
}

TEST_F(TrainCategories, AccountingTotalsGoUpThroughTheParents) {
  TrainCategoryTables t;
  ASSERT_TRUE(file_.ReadAll(File(kSample), t));
  // The drawing rows have the nesting; their accounting works the same way.
  TrainCategoryTable& d = t.display;
  // Train 50 belongs to 1..99, and the same amounts are added to its parent 1..998. The parent's
  // sectional speed divides by both times, 10000 * 3.6 / (60 + 540) = 60, and its running speed by
  // 540 alone, about 66.7.
  ASSERT_TRUE(d.Add(50, 60, 540, 10000));
  // References to the live rows, so the checks after Move and Reset see the new values. They hold
  // as long as no row is added or removed in between.
  const TrainCategoryRow& sub = d.rows[size_t(d.Find((1u << 16) | 99))];
  const TrainCategoryRow& parent = d.rows[size_t(d.Find((1u << 16) | 998))];
  EXPECT_EQ(sub.L, 10000);
  EXPECT_EQ(parent.Tm, 540);
  EXPECT_DOUBLE_EQ(parent.sectionalSpeed, 60.0);
  EXPECT_DOUBLE_EQ(parent.runningSpeed, 10000 * 3.6 / 540);
  EXPECT_FALSE(d.Add(999, 1, 1, 1));
  EXPECT_FALSE(d.Move(50, 60, 1, 1, 1));  // one category
  // 50 and 150 are in different sub-categories of one parent: 1..99 drops to 0, while 1..998 loses
  // and regains 10000 and ends unchanged.
  ASSERT_TRUE(d.Move(50, 150, 60, 540, 10000));
  EXPECT_EQ(sub.L, 0);
  EXPECT_EQ(parent.L, 10000);
  d.Reset();
  EXPECT_EQ(parent.L, 0);
  // With the sums back at zero the ratio must be plain 0, not the result of a division by zero.
  EXPECT_DOUBLE_EQ(parent.ratio, 0.0);
}

// A thread's identification takes its category from the graph's tables:
// the forecast row's priority, the counted kind, the accounting mark and
// sums that follow the number.
TEST_F(TrainCategories, ANewIdentificationBringsTheCategoryOfItsNumber) {
  THemGlobal& g = HEM_global();
  ASSERT_TRUE(file_.ReadAll(File(kSample), g.categories));
  g.AddAccountingCategory((1001u << 16) | 3999);
  struct Case {
    int32_t number;
    int32_t pe;
    int16_t priority;  // 0x10 from the passenger forecast row; -1: no row, kept
    uint8_t counted;
    bool accountMark;
  } cases[] = {
      {50, 1234, 0x10, 0, false},        // a passenger train of a unit
      {6500, 1234, -1, 0, false},        // no forecast row; counted as passenger
      {2001, 1234, -1, 1, true},         // freight: an accounting category
      {50, 0x7D010101, 0x10, 1, false},  // not bound to a unit: number 0's row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    HemThread t;
    // Starting values that no row supplies: with a forecast row they become 0x10 and 0, without
    // one they stay -1 and 7.
    t.forecast.priority = -1;
    t.forecast.priorityAdjust = 7;
    HemTrainIdent ident;
    ident.numberTrain = c.number;
    EXPECT_TRUE(HemSetIdentification(t, ident, c.pe, g));
    EXPECT_EQ(t.PeDBA, c.pe);
    EXPECT_EQ(t.ident.numberTrain, c.number);
    EXPECT_EQ(qz::Value(t.forecast.priority), c.priority);
    EXPECT_EQ(qz::Value(t.forecast.priorityAdjust), c.priority < 0 ? 7 : 0);
    EXPECT_EQ(t.forecast.countedKind, c.counted);
    EXPECT_EQ((t.flags_data & TF_NEED_ACCMARK) != 0, c.accountMark);
    EXPECT_EQ(t.flags_data & TF_INDEX_CHANGED, 0u) << "a first number is no change";
  }
  // A renumbered train: its sums move to the new category, the mark goes,
  // the change is noted; the same data again change nothing.
  HemThread t;
  HemTrainIdent freight;
  freight.numberTrain = 2001;
  HemSetIdentification(t, freight, 1234, g);
  t.sum_T_stop = 60, t.sum_T_move = 540, t.sum_L = 10000;
  // The thread's sums were set by hand, so the table gets the same amounts; the renumbering then
  // has 10000 to take from 1001..3999 and give to 1..998.
  g.categories.indicators.Add(2001, 60, 540, 10000);
  HemTrainIdent passenger = freight;
  passenger.numberTrain = 50;
  EXPECT_TRUE(HemSetIdentification(t, passenger, 1234, g));
  TrainCategoryTable& i = g.categories.indicators;
  EXPECT_EQ(i.rows[size_t(i.FindByNumber(2001))].L, 0);
  EXPECT_EQ(i.rows[size_t(i.FindByNumber(50))].L, 10000);
  EXPECT_EQ(t.flags_data & TF_NEED_ACCMARK, 0u);
  EXPECT_NE(t.flags_data & TF_INDEX_CHANGED, 0u);
  // Cleared so that the change bit seen below can come only from the calls that follow.
  t.flags_data = 0;
  EXPECT_FALSE(HemSetIdentification(t, passenger, 1234, g));
  EXPECT_EQ(t.flags_data & TF_INDEX_CHANGED, 0u);
  std::strcpy(passenger.index, "1234 567 8901");
  // The result is false although the index changed, so a caller interested in the index has to
  // look at the flag and not at the result.
  EXPECT_FALSE(HemSetIdentification(t, passenger, 1234, g));
  EXPECT_NE(t.flags_data & TF_INDEX_CHANGED, 0u) << "the same number with another index";
}

// A unit's thread of an accounting category asks for its accounting mark
// whenever it is refreshed, unless it is marked out of accounting; the
// refresh of the accounting takes the request from every unit's thread
// that is not accountable and recomputes the sums.
TEST_F(TrainCategories, AThreadOfAnAccountingCategoryAsksForItsAccountingMark) {
  THemGlobal& g = HEM_global();
  ASSERT_TRUE(file_.ReadAll(File(kSample), g.categories));
  g.AddAccountingCategory((1001u << 16) | 3999);
  struct Case {
    const char* what;
    int32_t number;
    uint32_t flags;
    int32_t pe;
    bool asks;   // after a refresh
    bool keeps;  // a request after the accounting's refresh
  } cases[] = {
      {"freight", 2001, 0, 1234, true, true},
      {"freight marked out", 2001, TF_NOTACCOUNT, 1234, false, false},
      {"passenger", 50, 0, 1234, false, false},
      {"passenger marked for accounting", 50, TF_ACCOUNT, 1234, true, true},
      {"a station way's thread", 2001, 0, 0x7D010101, false, true},
  };
  for (const Case& c : cases) {
    HemThread t;
    t.PeDBA = c.pe;
    t.ident.numberTrain = c.number;
    t.flags_data = c.flags;
    // The flags stored here lack the request bit, so a request found afterwards was raised by
    // adding the thread. The loops below pair thread i with case i, so the order of adding
    // matters.
    ASSERT_GE(g.vReal.AddRaw(t, false), 0);
  }
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ((g.vReal.At(i)->flags_data & TF_NEED_ACCMARK) != 0, cases[i].asks);
    // The request is forced on for every thread, so what remains after the refresh shows whom it
    // was taken from. Clearing TF_CALCED likewise makes its return proof of a recalculation.
    g.vReal.At(i)->flags_data |= TF_NEED_ACCMARK;
    g.vReal.At(i)->flags_data &= ~uint32_t(TF_CALCED);
  }
  g.RefreshAccounting(1725256800);
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ((g.vReal.At(i)->flags_data & TF_NEED_ACCMARK) != 0, cases[i].keeps);
    EXPECT_NE(g.vReal.At(i)->flags_data & TF_CALCED, 0u) << "the sums are recomputed";
  }
}

}  // namespace
