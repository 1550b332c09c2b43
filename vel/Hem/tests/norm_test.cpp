// The normative graph: the train-line file and the block files read into
// vNorm, the calendars of the running days, the roll into the current days
// and the checks of what was read.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "qzlib/Packed.h"
#include "Hem/HemNorm.h"
#include "Hem/HemReport.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/parse_error.h"
#include "wl/testing.h"

namespace {

// 02.09.2024 00:00 and 08:00 of game time.
constexpr time_t kDay0 = 1725235200;
constexpr time_t kMorning = kDay0 + 8 * 3600;
// Seconds from midnight. kDay0 is a multiple of 86400, so adding H to it gives a clock time of the
// game day.
constexpr time_t H(int h, int m) { return h * 3600 + m * 60; }
// The message boxes keep their texts in UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Base for the tests of the normative graph. It fixes the game clock at 08:00, since the times
// read from the files are placed on the game day, and puts its own station lookup and message box
// hook in place for the length of a test.
class NormTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    GameClock::Instance().Set(kMorning, 0);
    // Saved before the change, so that TearDown can put back the services that other tests expect.
    was_ = HemServices();
    HemIntakeServices s = was_;
    // A recognisable rule for the lookup: station number 12 becomes code 40012, which shows in the
    // results that the lookup was used.
    s.stationCode = [](int32_t number) { return 40000 + number; };
    SetHemIntakeServices(s);
    // Answers each box at once, so that a load that reports errors does not wait for a user.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    // The log outlives a single test; without clearing it, the checks on the number of boxes would
    // count older ones.
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SetHemIntakeServices(was_);
  }
  // Settings naming the normative file and, when given, the calendar file.
  void Settings(const std::string& norm, const std::string& calendar = "", const std::string& more = "") {
    std::string text = "[Файлы]\r\nНормГрафик=" + norm + "\r\n";
    if (!calendar.empty()) text += "РасписаниеНормГрафик=" + calendar + "\r\n";
    UseSettings(text + more);
  }
  // Loads a train-line file of these lines.
  void LoadLines(const std::string& lines) {
    // The file is written first and its path goes into the settings, because LoadNormativeGraph
    // finds the file through them.
    Settings(folder_.Write("lines/norm.txt", lines));
    HEM_global().LoadNormativeGraph();
  }
  static std::vector<HemEvent> Events(int32_t index) {
    const std::span<HemEvent> ev = HEM_global().vNorm.Events(index);
    // A copy, so that the events of several threads can be kept and compared without holding on to
    // the storage of vNorm.
    return {ev.begin(), ev.end()};
  }
  // Threads are looked up by train number so that the tests need not rely on their order in vNorm.
  // The first match wins, and -1 means that there is none.
  static int32_t IndexOfTrain(int32_t number) {
    Vect_thread& v = HEM_global().vNorm;
    for (int32_t i = 0; i < v.Count(); ++i)
      if (v.At(i)->ident.numberTrain == number) return i;
    return -1;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  HemIntakeServices was_;
};

struct Expected {
  uint32_t cat;
  time_t at;
  int32_t esr, park, way;
};

void ExpectEvents(const std::vector<HemEvent>& got, const std::vector<Expected>& want) {
  // A failed ASSERT leaves just this helper, which is enough to keep the loop below from reading
  // past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Cat, want[i].cat);
    EXPECT_EQ(got[i].Moment, want[i].at);
    EXPECT_EQ(got[i].ESR, want[i].esr);
    EXPECT_EQ(got[i].Park, want[i].park);
    EXPECT_EQ(got[i].Waynum, want[i].way);
  }
}

// The form of the time decides the events: "10:00-10:05" gives a stop and a start, a single
// "10:40" a pass, and "-11:00" a start alone. "{2/3}" means park 2, track 3. Without braces the
// park is 1, and the track is 2 for trains 1234 and 12 but 1 for train 1235.
TEST_F(NormTest, TrainLinesGiveTheirStopsStartsAndPassesOnTheGameDay) {
  LoadLines(
      "// the normative graph\r\n"
      "  <1234> 10100#10:00-10:05 10200{2/3}#10:40 10300#-11:00\r\n"
      "<1235> 10100#10:00 10:05 10200{4}#10.40\r\n"
      "not a train line\r\n"
      "<12> 12#9:00:30-9:01 30010#9:30\r\n");
  THemGlobal& g = HEM_global();
  // The line without a train header adds no thread and, as the empty box log at the end shows, is
  // not an error.
  ASSERT_EQ(g.vNorm.Count(), 3);
  const int32_t a = IndexOfTrain(1234), b = IndexOfTrain(1235), c = IndexOfTrain(12);
  ExpectEvents(Events(a), {{ha_STOP, kDay0 + H(10, 0), 10100, 1, 2},
                           {ha_START, kDay0 + H(10, 5), 10100, 1, 2},
                           {ha_THROUGH, kDay0 + H(10, 40), 10200, 2, 3},
                           {ha_START, kDay0 + H(11, 0), 10300, 1, 2}});
  // The departure in a token of its own; a track alone is in park 1.
  ExpectEvents(Events(b), {{ha_STOP, kDay0 + H(10, 0), 10100, 1, 1},
                           {ha_START, kDay0 + H(10, 5), 10100, 1, 1},
                           {ha_THROUGH, kDay0 + H(10, 40), 10200, 1, 4}});
  // A station value below 255 is a station number, a larger one a code.
  ExpectEvents(Events(c), {{ha_STOP, kDay0 + H(9, 0) + 30, 40012, 1, 2},
                           {ha_START, kDay0 + H(9, 1), 40012, 1, 2},
                           {ha_THROUGH, kDay0 + H(9, 30), 30010, 1, 2}});
  const HemThread* t = g.vNorm.At(a);
  EXPECT_TRUE(t->flags_data & TF_NORM);
  EXPECT_EQ(qz::Value(t->forecast.v196), 1);
  EXPECT_EQ(t->PeDBA, 0);
  // None of the events counts as executed: the thread is a plan.
  EXPECT_EQ(t->fact, 0);
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(NormTest, ATrainThroughMidnightRunsOnIntoTheNextDay) {
  LoadLines("<1236> 10100#23:50 10200#00:20\r\n");
  const std::vector<HemEvent> ev = Events(0);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].ESR, 10100);
  EXPECT_EQ(ev[0].Moment % 86400, H(23, 50));
  // Without the step into the next day the difference would be 1200 - 85800 = -84600 seconds
  // instead of 1800. The day itself is left open; the test fixes just the time of day and the
  // distance.
  EXPECT_EQ(ev[1].Moment - ev[0].Moment, 30 * 60);
}

TEST_F(NormTest, ItemErrorsAreLoggedCountedAndShownOnce) {
  THemGlobal& g = HEM_global();
  // Station 10500 has park 1 with tracks 1 and 2, so "{3/1}" fails on the park and "{1/7}" on the
  // track.
  g.trackRows = {{10500, 1, 1}, {10500, 1, 2}};
  LoadLines(
      "<77> 0#10:00 10500{3/1}#10:10 10500{1/7}#10:20 10600#25:00 10700#10:30-10:61 10800(1)#11:00 10900#11:10\r\n");
  const std::string err = SeriousErr();
  EXPECT_NE(err.find("Нормативная нить НПЕ=77.  неверный код станции \"0#10:00\""), std::string::npos) << err;
  EXPECT_NE(err.find("Нормативная нить НПЕ=77. Станция 10500. Неверно указан парк \"10500{3/1}#10:10\""),
            std::string::npos);
  EXPECT_NE(err.find("Нормативная нить НПЕ=77. Станция 10500. Неверно указан путь \"10500{1/7}#10:20\""),
            std::string::npos);
  EXPECT_NE(err.find("Станция 10600. неверные часы"), std::string::npos);
  EXPECT_NE(err.find("Станция 10700. неверные минуты"), std::string::npos);
  EXPECT_NE(err.find("Станция 10800. Неверное описание проследования станции \"10800(1)#11:00\""),
            std::string::npos);
  // The arrival before a bad departure stays; the good item after the bad
  // ones is read.
  ExpectEvents(Events(0), {{ha_STOP, kDay0 + H(10, 30), 10700, 1, 1}, {ha_THROUGH, kDay0 + H(11, 10), 10900, 1, 1}});
  // One box for the whole file. The six errors are the zero station code, the park, the track,
  // hour 25, minute 61 and the round brackets.
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  const wl::testing::BoxRecord& box = wl::testing::BoxLog()[0];
  EXPECT_EQ(box.caption, Utf8(u8"Разбор файла нормативного графика"));
  EXPECT_EQ(box.text, Utf8(u8"Число ошибок = 6. \r\n См.файл \"serious.err\""));
}

TEST_F(NormTest, ABadTrainHeaderEndsTheLoadingKeepingTheThreadsBefore) {
  // A number with a letter in it, a zero number and a header without its closing bracket.
  for (const char* header : {"<12x>", "<0>", "<15"}) {
    SCOPED_TRACE(header);
    Settings(folder_.Write("lines/norm.txt", std::string("<3> 10100#10:00\r\n") + header +
                                                 " 10100#11:00\r\n<5> 10100#12:00\r\n"));
    EXPECT_THROW(HEM_global().LoadNormativeGraph(), ParseError);
    // The count is 1 on each round of the loop, so a load also drops what the round before left.
    // Train 5, after the bad header, is not reached.
    ASSERT_EQ(HEM_global().vNorm.Count(), 1);
    EXPECT_EQ(HEM_global().vNorm.At(0)->ident.numberTrain, 3);
  }
}

TEST_F(NormTest, ASplitTrainIsReportedOnceWithItsThreadCount) {
  LoadLines("<123> 10100#10:00\r\n<123> 10200#11:00\r\n<1123> 10100#10:00\r\n<1123> 10200#11:00\r\n");
  // The parts of a split train are not merged; the split is reported and the four threads stay.
  EXPECT_EQ(HEM_global().vNorm.Count(), 4);
  const std::string err = SeriousErr();
  EXPECT_EQ(Count(err, "Нормативка на поезд НПЕ=123 разорвана на 2 нити."), 1) << err;
  // Only the numbered trains must have one thread.
  EXPECT_EQ(Count(err, "НПЕ=1123"), 0);
}

TEST_F(NormTest, TheEndLineAndAMissingFileEndTheReading) {
  LoadLines("<3> 10100#10:00\r\nКОНЕЦ НОРМАТИВНОГО ГРАФИКА\r\n<5> 10100#12:00\r\n");
  EXPECT_EQ(HEM_global().vNorm.Count(), 1);
  Settings((folder_.path() / "nowhere/norm.txt").string());
  HEM_global().LoadNormativeGraph();
  // The thread of the first load is gone as well: a missing file leaves an empty graph, not the
  // previous one.
  EXPECT_EQ(HEM_global().vNorm.Count(), 0);
}

TEST_F(NormTest, BlockFilesAreReadInPlaceOfTheTrainLineFile) {
  THemGlobal& g = HEM_global();
  HemStationRow row;
  row.FirstESR = 10200;
  // The choice of blocks hangs on this row. Block 5 and block 7 name station 10200 and are read;
  // block 6 names no station from the rows, and its train 9 is missing from the result.
  g.stationRows = {row};
  // Train 99 must not appear: once a block file lies beside this file, the train lines are left
  // unread.
  folder_.Write("blocks/norm.txt", "<99> 10100#10:00\r\n");
  folder_.Write("blocks/norm_01.01",
                "first a line outside any block\r\n"
                "@5 10100,10200 10300 0 10400\r\n"
                "#7 1/2 1000 1005 1100 1100 8928 1200\r\n"
                "; a comment inside the block\r\n"
                "#8 0930 8928 8928 0945\r\n"
                "#0 1000 1000\r\n"
                "@6 20100 20200\r\n"
                "#9 1000 1000 1010 1010\r\n"
                "@0 10100 10200\r\n"
                "#10 1000 1000\r\n" +
                    std::string(10300, 'x') +
                    "\r\n"
                    "@7 10200 10100\r\n"
                    "#11 1000 1010");
  Settings((folder_.path() / "blocks/norm.txt").string());
  g.LoadNormativeGraph();
  // Trains 7, 8 and 11. The train numbered 0 and the block numbered 0 give no thread.
  ASSERT_EQ(g.vNorm.Count(), 3);
  // The times are read in pairs, one pair for each station of the block header. 1000 1005 gives a
  // stop and a start, the equal pair 1100 1100 a pass, and 8928 1200 a start alone. The "1/2"
  // before the times sets park and track for the first station; the others get 0 and 0.
  ExpectEvents(Events(IndexOfTrain(7)), {{ha_STOP, kDay0 + H(10, 0), 10100, 1, 2},
                                         {ha_START, kDay0 + H(10, 5), 10100, 1, 2},
                                         {ha_THROUGH, kDay0 + H(11, 0), 10200, 0, 0},
                                         {ha_START, kDay0 + H(12, 0), 10300, 0, 0}});
  // The same pairs the other way round: 0930 8928 gives just a stop, and 8928 0945 just a start.
  ExpectEvents(Events(IndexOfTrain(8)), {{ha_STOP, kDay0 + H(9, 30), 10100, 0, 0},
                                         {ha_START, kDay0 + H(9, 45), 10200, 0, 0}});
  // The block file that ends inside its last block gives its last train.
  ExpectEvents(Events(IndexOfTrain(11)),
               {{ha_STOP, kDay0 + H(10, 0), 10200, 0, 0}, {ha_START, kDay0 + H(10, 10), 10200, 0, 0}});
  EXPECT_NE(SeriousErr().find("в строке 11"), std::string::npos) << SeriousErr();
  // The first block file is what the settings name now.
  char now[1024] = {};
  // The load has changed the settings themselves, so a later load starts from the block file.
  ProfileReadString("Файлы", "НормГрафик", "", now, sizeof now);
  EXPECT_NE(std::string(now).find("norm_01.01"), std::string::npos) << now;
}

TEST_F(NormTest, CalendarMonthsKeepOnlyTheDaysTheMonthHas) {
  // Days are counted from 0 at 1 January: 28 February is 31 + 27 = 58. In 2023 the 29th and 30th
  // fall away; in 2024 the 29th stays as 59.
  EXPECT_EQ(HemCalendarMonthDays(2023, 2, "28,29,30"), std::vector<int>{58});
  EXPECT_EQ(HemCalendarMonthDays(2024, 2, "28,29,30"), (std::vector<int>{58, 59}));
  // 244 days lie before 1 September in a leap year. Blanks, semicolons and commas all separate
  // days, and 31 and 0 are dropped because September has no such days.
  EXPECT_EQ(HemCalendarMonthDays(2024, 9, "1 2;30 31 0"), (std::vector<int>{244, 245, 273}));
  EXPECT_TRUE(HemCalendarMonthDays(2024, 13, "1").empty());
}

TEST_F(NormTest, CalendarsDecideWhichDaysAThreadIsForecast) {
  const std::string plan = folder_.Write("Plan.rsp",
                                         "[поезд_2]\r\nмесяц_09=1,2,3,4,5\r\n"
                                         "[поезд_4]\r\nмесяц_10=2\r\n"
                                         "[ПОЕЗД_6]\r\nмесяц_10=2\r\n");
  Settings(folder_.Write("norm.txt", "<2> 10100#10:00\r\n<4> 10100#11:00\r\n<6> 10100#12:00\r\n<2002> 10100#12:00\r\n"),
           plan);
  THemGlobal& g = HEM_global();
  g.LoadNormativeGraph();
  ASSERT_EQ(g.vNorm.Count(), 4);
  // The game day is 2 September. It is in the list of train 2, while train 4 has a calendar that
  // names just a day in October, so train 4 is not forecast.
  EXPECT_TRUE(g.vNorm.At(IndexOfTrain(2))->flags_data & TF_PREDICT);
  EXPECT_FALSE(g.vNorm.At(IndexOfTrain(4))->flags_data & TF_PREDICT);
  // The section names are compared exactly: train 6 has no calendar.
  EXPECT_TRUE(g.vNorm.At(IndexOfTrain(6))->flags_data & TF_PREDICT);
  EXPECT_TRUE(HemNormHasCalendar(2));
  EXPECT_TRUE(HemNormHasCalendar(4));
  EXPECT_FALSE(HemNormHasCalendar(6));
  EXPECT_FALSE(HemNormHasCalendar(8));  // never looked up
  const std::string err = SeriousErr();
  EXPECT_NE(err.find("нет календаря для нормативного графика поезда №6"), std::string::npos) << err;
  // Train 2002 has no section either, but its absence is not reported.
  EXPECT_EQ(err.find("поезда №2002"), std::string::npos);
  // Applying the calendars again gives the same answer and does not switch train 4 on.
  EXPECT_TRUE(g.ReapplyNormCalendars());
  EXPECT_FALSE(g.vNorm.At(IndexOfTrain(4))->flags_data & TF_PREDICT);
}

TEST_F(NormTest, WithoutACalendarFileEveryDayRunsReportedOnce) {
  Settings(folder_.Write("norm.txt", "<2> 10100#10:00\r\n<4> 10100#11:00\r\n"),
           (folder_.path() / "missing.rsp").string());
  THemGlobal& g = HEM_global();
  g.LoadNormativeGraph();
  // A missing calendar file must not stop the forecast, so both trains count as running on this
  // day.
  for (int32_t i = 0; i < g.vNorm.Count(); ++i) EXPECT_TRUE(g.vNorm.At(i)->flags_data & TF_PREDICT);
  // One message for the file, although two trains asked for a calendar.
  EXPECT_EQ(Count(SeriousErr(), "Не найден файл календаря для нормативного графика"), 1);
  EXPECT_FALSE(g.ReapplyNormCalendars());
}

TEST_F(NormTest, DayCopiesFollowOneDayApartAndAreNotMadeTwice) {
  LoadLines("<2> 10100#10:00-10:05 10200#10:40\r\n");
  THemGlobal& g = HEM_global();
  ASSERT_EQ(g.vNorm.Count(), 1);
  // Each roll adds at most the next day's copy, up to three days ahead.
  g.normLookAhead = 3 * 86400;
  // More rounds than there are copies to make, so the count of three below also shows that the
  // surplus rolls add nothing.
  for (int round = 0; round < 4; ++round) g.RefreshNormWindow(kDay0, kDay0 + 86399);
  ASSERT_EQ(g.vNorm.Count(), 3);
  for (int32_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    const HemThread* copy = g.vNorm.At(i);
    EXPECT_TRUE(copy->flags_data & TF_FREEZED);
    EXPECT_TRUE(copy->flags_data & TF_NORM);
    // A copy is a thread in its own right and must not share the id of the day before, or a lookup
    // by id could find the wrong day.
    EXPECT_NE(copy->ThId, g.vNorm.At(i - 1)->ThId);
    EXPECT_EQ(Events(i)[0].Moment - Events(i - 1)[0].Moment, 86400);
    EXPECT_EQ(Events(i).size(), 3u);
  }
  // A copy that went astray is put back one day after the one before it.
  for (HemEvent& e : g.vNorm.Events(2)) e.Moment += 3600;
  g.RefreshNormWindow(kDay0, kDay0 + 86399);
  EXPECT_EQ(g.vNorm.Count(), 3);
  EXPECT_EQ(Events(2)[0].Moment - Events(1)[0].Moment, 86400);
}

TEST_F(NormTest, MissingRunningTimesBetweenNormativeStationsAreReported) {
  LoadLines("<2> 10100#10:00 10200#10:40 10300#11:00 10400#11:30\r\n<4> 30010#10:00 30000#10:30\r\n");
  THemGlobal& g = HEM_global();
  // The pairs with 10900 serve to make 10300, 30010 and 30000 known to the table. That leaves
  // 10200 to 10300 as a pair of known stations without a time, the one that must be reported.
  PvhPairRecord p;
  p.a = 10100, p.b = 10200;
  g.runTimes.push_back(p);
  p.a = 10300, p.b = 10900;
  g.runTimes.push_back(p);
  p.a = 30010, p.b = 10900;
  g.runTimes.push_back(p);
  p.a = 30000, p.b = 10900;
  g.runTimes.push_back(p);
  EXPECT_TRUE(g.CheckNormative(2));
  const std::string err = SeriousErr();
  EXPECT_NE(err.find("Нормативная нить НПЕ=2. ПВХ между станциями ЕСР=10200 ЕСР=10300 отсутствует."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("ЕСР=10100 ЕСР=10200"), std::string::npos);  // the pair has its time
  EXPECT_EQ(err.find("ЕСР=10400"), std::string::npos);            // not in the table
  EXPECT_EQ(err.find("ЕСР=30010"), std::string::npos);            // the exempt pair
}

TEST_F(NormTest, TheNormativeTimeOfAnOperationIsTheClosestByTimeOfDay) {
  LoadLines("<2> 10100#10:00-10:05 10200#10:40\r\n<4> 10100#23:55\r\n");
  // The operation character picks the kind of event: '"' an arrival, '#' a departure, '$' a pass.
  // The time asked for need not match; 09:58 finds the arrival at 10:00.
  EXPECT_EQ(HemNormTimeAt(2, 10100, '"', kDay0 + H(9, 58)), kDay0 + H(10, 0));
  EXPECT_EQ(HemNormTimeAt(2, 10100, '#', kDay0 + H(10, 9)), kDay0 + H(10, 5));
  EXPECT_EQ(HemNormTimeAt(2, 10200, '$', kDay0 + H(10, 41)), kDay0 + H(10, 40));
  EXPECT_EQ(HemNormTimeAt(2, 10200, '"', kDay0 + H(10, 41)), -1);  // a pass is no arrival
  // No thread of train 9 exists, and the answer is the same -1 as for a missing operation.
  EXPECT_EQ(HemNormTimeAt(9, 10100, '"', kDay0), -1);
  // Round midnight: 00:05 is ten minutes after 23:55.
  EXPECT_EQ(HemNormDeviation(4, 10100, '$', kDay0 + 86400 + H(0, 5)), 10);
  // The deviation is in minutes, actual less normative, so 10:02 against 10:05 is -3, early.
  EXPECT_EQ(HemNormDeviation(2, 10100, '#', kDay0 + H(10, 2)), -3);
  // Train 2 has no event at 10300. The answer is then 1441, one more than the 1440 minutes of a
  // day, so it cannot be mistaken for a real deviation.
  EXPECT_EQ(HemNormDeviation(2, 10300, '#', kDay0 + H(10, 2)), 1441);
}

TEST_F(NormTest, ReadTextLineCutsAtLineEndsAndGoesOnAfterThem) {
  const std::string path = folder_.Write("lines.txt", std::string("ab\r\n\r\ncd\nefghijklm"));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Room for seven characters and the terminator, so the nine characters "efghijklm" come in two
  // parts and nothing is lost.
  char buffer[8];
  std::vector<std::string> lines;
  while (ReadTextLine(fd, buffer, sizeof buffer) > 0) lines.emplace_back(buffer);
  ::close(fd);
  // The empty line gives no entry; if it were returned as length 0, the loop above would take it
  // for the end of the file and stop after "ab".
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "efghijk", "lm"}));
}

}  // namespace
