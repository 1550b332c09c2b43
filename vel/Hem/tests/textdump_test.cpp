// The graph's text printouts.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemTextDump.h"
#include "hem_support.h"
#include "qzlib/Packed.h"
#include "wl/lang.h"

namespace {

constexpr time_t kDay = 20 * 86400;  // midnight of a game day

// Expected texts are made from the same language resources as the printout, so a reworded resource
// doesn't break the test.
std::string Format(uint32_t id, int32_t value) {
  char s[200];
  std::snprintf(s, sizeof s, ResourceText(id).narrow, value);
  return s;
}
std::string Text12167() {
  char s[40];
  // The heading is filled to seven characters and followed by a space, to stand over the totals
  // column.
  std::snprintf(s, sizeof s, "%-7s ", ResourceText(12167).narrow);
  return s;
}
// A timetable cell: filled to 12 characters.
std::string Cell(std::string s) {
  // A longer text would be cut here as well, so expected times must fit in 12 bytes.
  s.resize(12, ' ');
  return s;
}

class HemTextDumpTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    // The resource texts must be loaded before Format or a printout asks for them.
    LoadLanguage(25);
    // The identity function keeps the codes as written in the list, and 0 means that the list
    // parsed.
    ASSERT_EQ(HemParseStationList("12340-12350", [](int32_t n) { return n; }, HEM_global().stationRows), 0);
  }
  void Add(uint16_t id, int32_t pe, int32_t number, const std::vector<HemEvent>& events) {
    HemThread t;
    t.ThId = id;
    t.PeDBA = pe;
    t.ident.numberTrain = number;
    Vect_thread& v = HEM_global().vReal;
    const int32_t index = v.AddRaw(t, true);
    // A failed assertion leaves only this helper, not the test that called it, so a test can go on
    // with fewer threads than it added.
    ASSERT_GE(index, 0);
    ASSERT_TRUE(v.LoadEvents(index, events, static_cast<int32_t>(events.size())));
  }
  static HemEvent At(uint32_t cat, time_t clock, int32_t station) {
    // The clock is given in seconds after midnight of the game day, which keeps the hours in the
    // tests readable.
    HemEvent e = Event(cat, kDay + clock, station, 1);
    e.Waynum = 1;
    return e;
  }
  // The printout's lines after its three heading lines.
  std::vector<std::string> Lines(const std::string& file) const {
    // Only lines ended by a newline are counted, so an unfinished tail is dropped. A file of three
    // lines or fewer gives an empty list, which keeps the begin + 3 below inside the vector.
    std::vector<std::string> out;
    const std::string text = folder_.Read(file);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out.size() > 3 ? std::vector<std::string>(out.begin() + 3, out.end()) : std::vector<std::string>{};
  }
  std::string Dir() const { return folder_.path().string(); }
};

TEST_F(HemTextDumpTest, EachSwitchWritesAFileOfItsOwnUnderTheFirstFreeNumber) {
  EXPECT_EQ(HemTextDump(HEM_global(), "regular", Dir()), 0) << "no switch";
  UseSettings("[отладка]\r\nВыводГид2Текст=да\r\nВыводГид2Норм=да\r\nПечататьТаблицуСтатистики=да\r\n");
  EXPECT_EQ(HemTextDump(HEM_global(), "regular", Dir()), 0) << "an empty graph prints nothing";
  Add(1, 5, 2, {At(ha_STOP, 3600, 12340)});
  // Number 1 is taken by a file that must survive, so the two printouts go to numbers 2 and 3.
  folder_.Write("hem_txt_regular_1.dbg", "old");
  EXPECT_EQ(HemTextDump(HEM_global(), "regular", Dir()), 2) << "the statistics go only with the shut-down";
  EXPECT_EQ(folder_.Read("hem_txt_regular_1.dbg"), "old");
  EXPECT_TRUE(folder_.Exists("hem_txt_regular_2.dbg"));
  EXPECT_TRUE(folder_.Exists("hem_txt_regular_3.dbg"));
  EXPECT_FALSE(folder_.Exists("hem_txt_regular_4.dbg"));
  const std::string text = folder_.Read("hem_txt_regular_2.dbg");
  EXPECT_NE(text.find("\n\n5.2 build 1214\n"), std::string::npos) << text;
  // The name Shutdown brings the statistics in as well, so all three switches count. The return
  // value is the number of files written.
  EXPECT_EQ(HemTextDump(HEM_global(), "Shutdown", Dir()), 3);
}

TEST_F(HemTextDumpTest, TimetableCells) {
  UseSettings("[отладка]\r\nВыводГид2Норм=да\r\n");
  const time_t h10 = 10 * 3600;
  // Times are rounded to the minute: 10:05:31 is printed as 10:06. A stop alone leaves the dash
  // open after its time, and a start alone puts the dash before it.
  Add(1, 5, 2, {At(ha_THROUGH, h10 + 5 * 60 + 31, 12340), At(ha_STOP, h10 + 20 * 60, 12350)});
  Add(2, 6, 1001, {At(ha_STOP, h10 + 5 * 60, 12340), At(ha_START, h10 + 10 * 60, 12340)});
  // Train number 2 is used a second time, so this thread gets a row of its own marked with two
  // asterisks. It comes straight after the first one, ahead of 1001, which was added earlier.
  Add(3, 7, 2, {At(ha_START, h10 + 10 * 60, 12350)});
  Add(4, HemPseudoPe(false, 1, 2, 3), 7, {At(ha_STOP, h10, 12340)});  // no train: no row
  ASSERT_EQ(HemTextDump(HEM_global(), "t", Dir()), 1);
  EXPECT_EQ(Lines("hem_txt_t_1.dbg"), (std::vector<std::string>{
                                          "<   2>    12340#" + Cell("10:06") + " 12350#" + Cell("10:20-"),
                                          "<   2>**  12340#" + Cell("") + " 12350#" + Cell("-10:10"),
                                          "<1001>    12340#" + Cell("10:05-10:10") + " 12350#" + Cell(""),
                                      }));
}

TEST_F(HemTextDumpTest, ListingTakesUnitsFirstByTheirFirstMoment) {
  UseSettings("[отладка]\r\nВыводГид2Текст=да\r\n");
  // The threads are added out of order on purpose. By first moment 2001 comes before 2002, and the
  // pseudo unit goes last even though its moment, 100, is the earliest.
  Add(1, 5, 2002, {At(ha_STOP, 7200, 12340)});
  Add(2, HemPseudoPe(false, 1, 2, 3), 0, {At(ha_STOP, 100, 12340)});
  Add(3, 6, 2001, {At(ha_STOP, 3600, 12340)});
  Add(4, 7, 2003, {});
  ASSERT_EQ(HemTextDump(HEM_global(), "l", Dir()), 1);
  const std::string text = folder_.Read("hem_txt_l_1.dbg");
  // The order is read from where each thread's heading begins in the text, so the assertion on
  // station comes first: npos would pass the comparisons below as the largest offset.
  const size_t none = text.find(Format(12157, 2003)), first = text.find(Format(12157, 2001)),
               second = text.find(Format(12157, 2002)), station = text.find(Format(12165, HemPseudoPe(false, 1, 2, 3)));
  ASSERT_NE(station, std::string::npos) << text;
  EXPECT_LT(none, first) << "a thread without events has key 1";
  EXPECT_LT(first, second);
  EXPECT_LT(second, station) << "threads without a unit come last";
  EXPECT_NE(text.find("  0.      ha_STOP 12340 "), std::string::npos) << text;
}

TEST_F(HemTextDumpTest, StatisticsCountBeginningsAndEndsPerHour) {
  UseSettings("[отладка]\r\nПечататьТаблицуСтатистики=да\r\n");
  // Begins at 12340 in hour 10 and ends there in hour 12; another begins on
  // the span in hour 11.
  Add(1, 5, 2, {At(ha_FORMED, 10 * 3600 + 60, 12340), At(ha_DISFORM, 12 * 3600 + 60, 12340)});
  // A run has two stations and counts on the span's row, not on that of either station.
  HemEvent run = Event(ha_MOVE, kDay + 11 * 3600, 12340, 12350);
  Add(2, 6, 4, {run});
  ASSERT_EQ(HemTextDump(HEM_global(), "Shutdown", Dir()), 1);
  const std::vector<std::string> lines = Lines("hem_txt_Shutdown_1.dbg");
  ASSERT_GE(lines.size(), 4u);
  // The separator is a single byte, so a filled cell is as wide as a blank one.
  const std::string dot = "\xB7";
  EXPECT_EQ(lines[0], std::string(21, ' ') + "10      11      12      13" + Text12167());
  // The first 21 characters hold the row's name and are skipped. A cell gives beginnings, the dot,
  // then ends: 1 and 0 in hour 10, 0 and 1 in hour 12, and 1 and 1 in the total.
  EXPECT_EQ(lines[1].substr(21), ":  1" + dot + "0  :       :  0" + dot + "1  |  1" + dot + "1   ");
  EXPECT_EQ(lines[2].substr(21), ":       :  1" + dot + "0  :       |  1" + dot + "0   ");
  // Nothing begins or ends in the row after the span, so its cells and its total are blank rather
  // than zero.
  EXPECT_EQ(lines[3].substr(21), ":       :       :       |        ");
}

TEST(HemMatchEventsTest, EachEventOfTheSecondThreadMatchesOnce) {
  HemEvent a[3], b[3];
  auto station = [](HemEvent& e, uint32_t cat, time_t moment, int32_t park, int32_t way) {
    e.Cat = cat;
    e.Moment = moment;
    e.ESR = 12340;
    e.Park = park;
    e.Waynum = way;
  };
  station(a[0], ha_STOP, 100, 1, 2);
  station(a[1], ha_STOP, 100, 1, 2);  // the same again: b's one copy is taken
  station(a[2], ha_START, 200, 0, 0);  // no way: the train numbers must agree
  station(b[0], ha_STOP, 100, 1, 2);
  station(b[1], ha_STOP, 130, 1, 2);  // 30 s off is the same event, not the same moment
  station(b[2], ha_START, 200, 0, 0);
  HemThread ta, tb;
  // All three events are facts, and the threads share a unit but not a train number, which is what
  // keeps the third pair apart at first.
  ta.Init(3, 0, a);
  tb.Init(3, 0, b);
  ta.PeDBA = tb.PeDBA = 5;
  ta.ident.numberTrain = 2;
  tb.ident.numberTrain = 4;
  std::vector<int32_t> out;
  EXPECT_TRUE(HemMatchEvents(ta, tb, out, true));
  EXPECT_EQ(out, (std::vector<int32_t>{0}));
  // The match leaves its mark in the top bit of the second thread's event, so the call changes its
  // input.
  EXPECT_NE(static_cast<uint32_t>(b[0].Ops) & 0x80000000u, 0u);
  EXPECT_FALSE(HemMatchEvents(ta, tb, out, true)) << "a matched event is not matched again";
  tb.ident.numberTrain = 2;
  // With the last argument false the marked event is taken again. The numbers now agree, so the
  // start without a way matches too, and 0 and 2 are added after the 0 already in the list: the
  // call never clears it.
  EXPECT_TRUE(HemMatchEvents(ta, tb, out, false));
  EXPECT_EQ(out, (std::vector<int32_t>{0, 0, 2}));
}

}  // namespace

namespace {

// The timed save prints in the current folder, once an hour in the hours
// that are multiples of the setting.
class HemRegularDump : public HemTextDumpTest {
 protected:
  void SetUp() override {
    HemTextDumpTest::SetUp();
    // The current folder belongs to the whole process, so it is remembered here and put back in
    // TearDown; otherwise later tests would run in this one's folder.
    was_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
  }
  void TearDown() override { std::filesystem::current_path(was_); }
  std::filesystem::path was_;
};

TEST_F(HemRegularDump, OnceAnHourInTheHoursThatAreMultiples) {
  UseSettings("[отладка]\r\nВыводГид2Текст=да\r\nВыводГид2Текст_Каждый_Час_Кратный=2\r\nСохранениеГИД=нет\r\n");
  Add(1, 5, 2, {At(ha_STOP, 3600, 12340)});
  THemGlobal& g = HEM_global();
  struct Step {
    time_t clock;
    int files;  // printouts so far
  } steps[] = {{9 * 3600, 0}, {10 * 3600, 1}, {10 * 3600 + 600, 1}, {11 * 3600, 1}, {12 * 3600 + 1200, 2}};
  for (const Step& s : steps) {
    g.RegularTextDump(kDay + s.clock);
    int files = 0;
    while (folder_.Exists("hem_txt_regular_" + std::to_string(files + 1) + ".dbg")) ++files;
    // The numbers are tried from 1 up to the first gap, which gives the right count because
    // printouts take the first free number.
    EXPECT_EQ(files, s.files) << s.clock / 3600;
  }
}

}  // namespace
