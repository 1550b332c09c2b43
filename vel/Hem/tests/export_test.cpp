// The messages to the dispatch centre: the texts of station events, index
// changes and speed warnings, the files that carry them (their names
// cycling through one byte, a file not yet taken never overwritten), and the
// export bits that a written message clears and an unwritten one keeps.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemExport.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

// Three stations in travel order. The settings in SetUp give the pair A-B the value "11111,старый"
// and the pair B-C the value 22222, so the pair codes expected in the messages follow from which
// of these stations an event stands at.
constexpr int32_t A = 12340, B = 12350, C = 12360;
// 2026-03-05 10:20 UTC.
constexpr time_t kT = 1772706000;

// Gives each test an exchange folder of its own inside the temporary one, so a file found there
// was written by that test.
class ExportTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    exchange_ = folder_.path() / "tcc";
    fs::create_directories(exchange_);
    // The folder's path ends in a backslash here, while Files() looks in the folder itself.
    // Отделение 3 and Участок 45 come back inside each message's number as 3 * 100 + 45 * 10 =
    // 750.
    UseSettings("[пути]\r\nПередачаГИД_ЕЦДУ=" + exchange_.string() + "\\\r\n[ГИД]\r\nОтделение=3\r\nУчасток=45\r\n"
                "[ИВЦ]\r\n12340-12350=11111,старый\r\n12350-12360=22222\r\n");
    HEM_global().options &= ~uint32_t(kHemExportOff);
    HemExportInit();
  }
  // The 2 and the Waynum 3 appear in the messages as "2/3".
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr, int32_t ops = 0) {
    HemEvent e = Event(cat, moment, esr, 2);
    e.Waynum = 3;
    e.Ops = ops;
    return e;
  }
  // For a run the fourth argument of Event is the station it leads to, not the 2 that At() passes.
  static HemEvent Run(time_t moment, int32_t from, int32_t to) {
    HemEvent e = Event(ha_MOVE, moment, from, to);
    e.Waynum = 500;
    return e;
  }
  // Train 1234 from A through B to C, its station events marked `ops`.
  static HemThread* Train(int32_t ops, const char* index = "2345-067-8901") {
    // Tests address these events by position: 0 is the departure at 10:20, 2 the pass at 10:30, 4
    // the arrival at 10:40. The runs at 1 and 3 carry no `ops`.
    std::vector<HemEvent> ev = {At(ha_START, kT, A, ops), Run(kT + 60, A, B), At(ha_THROUGH, kT + 600, B, ops),
                                Run(kT + 660, B, C), At(ha_STOP, kT + 1200, C, ops)};
    HemThread t = Thread(ev.data(), int32_t(ev.size()), 1234);
    t.PeDBA = 5;
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    Vect_thread& v = HEM_global().vReal;
    // The pointer leads into vReal, so what a test changes through it is changed in the graph's
    // own thread.
    return v.At(v.Append(t));
  }
  // Sorted because a directory is listed in no particular order. The order is that of text, so
  // "10.TCC" would come before "2.TCC".
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(exchange_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string& name) const { return testsupport::ReadFile(exchange_ / name); }
  fs::path exchange_;
};

TEST_F(ExportTest, AStationEventsMessageNamesTheTrainThePairsAndTheTime) {
  HemThread* t = Train(0);
  // The thread's id leads the number: id 1 would give 10000 + 300 + 450 = 10750.
  const int32_t number = t->ThId * 10000 + 3 * 100 + 45 * 10;
  struct Case {
    const char* what;
    int32_t index;
    bool change;
    std::string text;
  } const cases[] = {
      {"a pass joins both pairs, each cut at its comma", 2, false,
       "(:2042 12350 1234 2345 067 8901 4 11111+22222 2/3 05 03 10 30 " + std::to_string(number) + " :)"},
      {"a changed departure is operation 103; no pair before A", 0, true,
       "(:2042 12340 1234 2345 067 8901 103 11111 2/3 05 03 10 20 " + std::to_string(number) + " :)"},
      {"an arrival names the pair it came over", 4, false,
       "(:2042 12360 1234 2345 067 8901 1 22222 2/3 05 03 10 40 " + std::to_string(number) + " :)"},
      {"a run event has no message", 1, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HemExportEventText(*t, c.index, c.change), qz::Value(c.text)) << c.what;
  // With only the first part of the index present, the other two are filled with zeros to their
  // widths of three and four digits.
  std::snprintf(t->ident.index, sizeof t->ident.index, "%s", "77");
  EXPECT_NE(HemExportEventText(*t, 0, false).find(" 77 000 0000 "), std::string::npos) << "missing parts";
}

TEST_F(ExportTest, ThePassWritesEachPendingMessageOnceAndClearsItsBit) {
  HemThread* t = Train(0x40 | 0x08);
  // 0x80 marks a changed event and 0x40 a new one, so the pass is written as operation 104 instead
  // of 4. 0x08 has no part in the export and must survive it.
  t->ArrayBody[2].Ops = 0x80 | 0x08;
  t->flags_data |= TF_INDEX_CHANGED;
  HemExportThread(*t, nullptr);
  ASSERT_EQ(Files(), (std::vector<std::string>{"0.TCC", "1.TCC", "2.TCC", "3.TCC"}));
  // The index change goes out before the station events, as operation 200 with zeros for station,
  // pair, way and time. Only the beginning is compared, as the number after it depends on the
  // thread's id.
  EXPECT_EQ(Read("0.TCC").rfind("(:2042 00000 1234 2345 067 8901 200 00000 0/0 00 00 00 00 ", 0), 0u) << Read("0.TCC");
  EXPECT_NE(Read("2.TCC").find(" 104 "), std::string::npos) << "the changed pass";
  EXPECT_EQ(t->flags_data & TF_INDEX_CHANGED, 0u);
  for (int k : {0, 2, 4}) EXPECT_EQ(t->ArrayBody[k].Ops, 0x08) << "only the export bits go, event " << k;
  HemExportThread(*t, nullptr);
  EXPECT_EQ(Files().size(), 4u) << "nothing is reported twice";
}

TEST_F(ExportTest, NothingIsWrittenForTrainsWithoutNumberOrIndexOrWithTheExportOff) {
  struct Case {
    const char* what;
    int32_t number;
    const char* index;
    bool off;
  } const cases[] = {
      {"a unit's thread without a train number", 0, "2345-067-8901", false},
      {"the null index", 1234, "0000-000-0000", false},
      {"the export off", 1234, "2345-067-8901", true},
  };
  for (const Case& c : cases) {
    HemThread* t = Train(0x40, c.index);
    // Set after Train() has built the thread, which otherwise always gets the number 1234.
    t->ident.numberTrain = c.number;
    if (c.off) HEM_global().options |= kHemExportOff;
    HemExportThread(*t, nullptr);
    EXPECT_TRUE(Files().empty()) << c.what;
    EXPECT_EQ(t->ArrayBody[0].Ops, 0x40) << c.what << ": the bit waits";
    // Cleared again so that the switch does not leak into a case added after this one.
    HEM_global().options &= ~uint32_t(kHemExportOff);
  }
}

TEST_F(ExportTest, FileNamesCycleThroughOneByteAndAFileNotYetTakenStays) {
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(HemWriteTcc("m" + std::to_string(i))) << i;
  EXPECT_EQ(Files().size(), 256u);
  EXPECT_EQ(Read("255.TCC"), "m255");
  // 0.TCC is still there: the 257th message does not replace it.
  EXPECT_FALSE(HemWriteTcc("m256"));
  EXPECT_EQ(Read("0.TCC"), "m0");
  // The dispatch centre takes its files; the names go on from 1.TCC.
  for (const auto& e : fs::directory_iterator(exchange_)) fs::remove(e.path());
  // The refused message used up its turn at 0.TCC, which is why this one goes to 1.TCC although
  // 0.TCC is free by now.
  ASSERT_TRUE(HemWriteTcc("m257"));
  EXPECT_EQ(Files(), std::vector<std::string>{"1.TCC"});
  // 254 of these fill 2.TCC to 255.TCC and the last one takes 0.TCC. One more would meet 1.TCC,
  // still in place, and be refused.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(HemWriteTcc("n"));
  EXPECT_EQ(Read("0.TCC"), "n") << "after 255.TCC comes 0.TCC again";
  for (const std::string& name : Files()) EXPECT_EQ(name.rfind("VEL", 0), std::string::npos) << "no temporary left";
}

TEST_F(ExportTest, AMessageThatCannotBeWrittenKeepsItsBitForTheNextPass) {
  HemThread* t = Train(0);
  // Only the arrival is pending, so a successful pass leaves exactly one file.
  t->ArrayBody[4].Ops = 0x40;
  // A file where the folder should be: nothing can be written there.
  fs::remove_all(exchange_);
  testsupport::WriteFile(exchange_, "");
  HemExportThread(*t, nullptr);
  EXPECT_EQ(t->ArrayBody[4].Ops, 0x40);
  // A folder that is not there yet is made (a restored game's folder).
  fs::remove(exchange_);
  HemExportThread(*t, nullptr);
  EXPECT_EQ(t->ArrayBody[4].Ops, 0);
  ASSERT_EQ(Files().size(), 1u);
  // Read by whatever name it got, since the failed pass may have moved the names on. Operation 1
  // with the pair 22222 is the arrival at C.
  EXPECT_NE(Read(Files()[0]).find(" 1 22222 "), std::string::npos);
}

TEST_F(ExportTest, SpeedWarningsAndWindowsHaveTheirCodesAndLimits) {
  HemWarningRecord w;
  w.number = 7;
  w.kind = 1;
  w.firstPlace = A;
  w.secondPlace = B;
  w.way = 1;
  // Written as "12 3": 12345 m is 12 whole kilometres, and the remaining 345 m hold 3 whole
  // hundreds.
  w.distanceFrom = 12345;
  w.start = int32_t(kT);
  // INT_MAX stands for an open end and is written as four zero pairs.
  w.end = INT_MAX;
  // A zero speed is written as 999 as long as another speed is set, hence "999 60 999".
  w.speedFreight = 0;
  w.speedPassenger = 60;
  w.speedMultiple = 0;
  w.organisation = 7103;
  w.comment = "путь";
  const std::string number = std::to_string(7 * 10000 + 300 + 450);
  EXPECT_EQ(HemExportWarningText(w, "01", false),
            "(:2051 12340 12350 1 12 3    0 01 " + number + " 02 05 03 10 20 00 00 00 00 999 60 999 {путь} :)");
  HemWarningRecord station = w;
  // Without a second place the warning belongs to a station: the code becomes 2048, park and way
  // are written as "2/4", and the distances drop out. The empty comment leaves no braces behind.
  station.secondPlace = 0;
  station.park = 2;
  station.way = 4;
  station.comment.clear();
  EXPECT_EQ(HemExportWarningText(station, "03", true),
            "(:2048 12340 2/4 03 " + number + " 02 05 03 10 20 00 00 00 00 999 60 999 :)");
  HemWarningRecord window = w;
  // Now all three speeds are zero, which turns the warning into a window: code 2046, with no
  // speeds in the text.
  window.speedPassenger = 0;
  window.end = int32_t(kT + 3600);
  // Half an hour before the planned end of 11:20, so the expected 10:50 can only come from this
  // field.
  window.factualEnd = int32_t(kT + 1800);
  window.comment.clear();
  EXPECT_EQ(HemExportWarningText(window, "04", true),
            "(:2046 12340 12350 1 04 " + number + " 02 05 03 10 20 05 03 10 50 :)")
      << "a window reported at once ends at its factual end";
}

TEST_F(ExportTest, TimesAreWrittenInUtcAndAnOpenEndAsZeros) {
  // The order is day, month, hour, minute. A conversion to local time would show another hour
  // wherever the zone is not UTC.
  EXPECT_EQ(HemExportTime(kT), "05 03 10 20");
  EXPECT_EQ(HemExportTime(INT_MAX), "00 00 00 00");
}

}  // namespace
