// The graph's warnings file: written by selection and read back, the import
// stopping at the other selection, damaged sections skipped with the rest
// taken, and the clearing of the warnings by selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemWarningsFile.h"
#include "HemWindow/HemWindows.h"
#include "Net/HemNetState.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "qzlib/Packed.h"

namespace {

// Warnings enter the table through ApplyWarning, are exported to files in a temporary folder, and
// are read back with HemWarningsImport once the table is emptied. HemWarningsParse is also tried
// alone on section text built in memory, so those tests do not go through the table. Selection 1
// stands for speed warnings and 2 for possession windows, the records whose three speeds are zero.
// T is the clock's moment in SetUp, 10:00:00, from which the times of the records are counted.
constexpr int32_t T = 36000;

class WarningsFileTest : public ::testing::Test {
 protected:
  // The model is copied and loaded before the span table is built. A failed ASSERT here makes
  // googletest skip the test body, but TearDown still runs.
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    GameClock::Instance().Set(T, 0);
    HemNetState::Instance().Clear();
  }
  // The net state, warnings table, exchange mode and station table live outside the fixture, so
  // they are reset here for the next test. The working directory is moved away before the members
  // go, so it cannot still lie inside dir_ when that is destroyed.
  void TearDown() override {
    HemNetState::Instance().Clear();
    ClearWarningsTable();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // One speed fills all three speed fields, so Span(0) is a window and any other value a speed
  // warning. The times are 36000 + 7200 = 43200 and 36000 + 10800 = 46800, that is 12:00 to 13:00,
  // after the clock's 10:00.
  static WarningRecord Span(int32_t speed) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = 12340;
    r.EsrTwo = 12350;
    r.Way = 2;
    r.DistanceFrom = 105600;
    r.DistanceTo = 106900;
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = T + 7200;
    r.TimeEnd = T + 10800;
    return r;
  }
  // The record is taken by value, so the caller's copy keeps its Id; the one returned is read
  // after ApplyWarning has run. A refusal is reported but does not stop the test.
  static uint16_t Enter(WarningRecord r, const std::string& comment = "") {
    if (!comment.empty()) SetWarningCommentBlock(r, NewWarningComment(comment));
    EXPECT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
    return r.Id;
  }
  // Copies the entries in table order. An entry that cannot be read is left out, so the result can
  // be shorter than WarningsTableCount().
  static std::vector<WarningRecord> Table() {
    std::vector<WarningRecord> out;
    for (size_t i = 0; i < WarningsTableCount(); ++i) {
      WarningEntry e{};
      if (WarningsTableAt(i, e)) out.push_back(e.record);
    }
    return out;
  }
  static bool IsWindow(const WarningRecord& r) { return r.Vpas == 0 && r.Vgr == 0 && r.Vels == 0; }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = dir_ / name;
    testsupport::WriteFile(p, bytes);
    return p.string();
  }
  // A section of the file as the export writes it.
  static std::string Section(int number, int speed, const std::string& extra = "") {
    // Holds the same stations, distances, way and times as Span, with 12:00:00 being T + 7200.
    // `extra` goes last so that its keys still belong to this section; it must bring its own line
    // end.
    return "[" + std::to_string(number) + "]\r\nEsrOne=12340\r\nEsrTwo=12350\r\nDistanceFrom=105600\r\n"
           "DistanceTo=106900\r\nWay=2\r\nPark=0\r\nVpas=" + std::to_string(speed) + "\r\nVgr=" +
           std::to_string(speed) + "\r\nVels=" + std::to_string(speed) +
           "\r\nTimeStart=01.01.70 12:00:00\r\nTimeEnd=01.01.70 13:00:00\r\n" + extra;
  }
  static std::string Negative() {
    std::string text = Section(7, 40);
    // 12 is the length of "EsrTwo=12350"; the line end after it stays in place.
    text.replace(text.find("EsrTwo=12350"), 12, "EsrTwo=-5");
    return text;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"warnings-file"};
};

TEST_F(WarningsFileTest, EachSelectionIsWrittenAndReadBackWithItsComment) {
  // The order of entry matters: was[0] is taken below as the speed warning and was[1] as the
  // window.
  Enter(Span(40), "Ремонт пути");
  Enter(Span(0));
  const std::string speeds = (dir_ / "speeds.wrn").string(), windows = (dir_ / "windows.wrn").string();
  ASSERT_TRUE(HemWarningsExport(speeds, 1));
  ASSERT_TRUE(HemWarningsExport(windows, 2));
  const std::vector<WarningRecord> was = Table();
  ASSERT_EQ(was.size(), 2u);
  // The table's text blocks go with it.
  const std::string comments[2] = {WarningCommentText(was[0]), WarningCommentText(was[1])};
  // With the table empty, whatever is found below came from the files.
  ClearWarningsTable();
  struct Case {
    const char* what;
    std::string file;
    int32_t selection;
    int32_t entered;
    bool window;
  } const cases[] = {
      {"the speed warning", speeds, 1, 1, false},
      {"the possession window", windows, 2, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HemWarningsImport(c.file, c.selection), c.entered) << c.what;
    const std::vector<WarningRecord> now = Table();
    ASSERT_FALSE(now.empty()) << c.what;
    // The window is imported while the speed warning of the first pass is still in the table, so
    // the last entry is the one this pass added.
    const WarningRecord& r = now.back();
    EXPECT_EQ(IsWindow(r), c.window) << c.what;
    const WarningRecord& before = c.window ? was[1] : was[0];
    EXPECT_EQ(qz::Value(r.EsrOne), qz::Value(before.EsrOne)) << c.what;
    EXPECT_EQ(qz::Value(r.DistanceFrom), qz::Value(before.DistanceFrom)) << c.what;
    EXPECT_EQ(qz::Value(r.TimeStart), qz::Value(before.TimeStart)) << c.what;
    EXPECT_EQ(qz::Value(r.TimeEnd), qz::Value(before.TimeEnd)) << c.what;
    EXPECT_EQ(qz::Value(r.Vpas), qz::Value(before.Vpas)) << c.what;
    EXPECT_EQ(WarningCommentText(r), comments[c.window ? 1 : 0]) << c.what;
  }
}

TEST_F(WarningsFileTest, TheImportStopsAtTheFirstSectionOfTheOtherSelection) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t selection;
    size_t taken;
  } const cases[] = {
      {"a speed warning first: selection 2 takes nothing", Section(1, 40) + Section(2, 0), 2, 0},
      {"only windows: selection 2 takes all", Section(1, 0) + Section(2, 0) + Section(3, 0), 2, 3},
      {"only windows: selection 1 takes none", Section(1, 0) + Section(2, 0), 1, 0},
      {"speed warnings then a window: selection 1 takes the speed warnings", Section(1, 40) + Section(2, 60) +
                                                                                  Section(3, 0) + Section(4, 40),
       1, 2},
  };
  // In the last case sections 1 and 2 are taken and window 3 ends the reading, so section 4 is
  // lost although its speed is 40: the count is 2, not 3.
  for (const Case& c : cases) EXPECT_EQ(HemWarningsParse(c.bytes, c.selection).size(), c.taken) << c.what;
}

TEST_F(WarningsFileTest, ADamagedSectionIsSkippedAndTheRestIsTaken) {
  // One character over the limit of 100. The other cases also step past a bound: 70000 does not
  // fit the 16 bits of an Id, and 300 does not fit a byte.
  const std::string longText(101, 'x');
  struct Case {
    const char* what;
    std::string section;
  } const cases[] = {
      {"a date that is no date", "[7]\r\nEsrOne=12340\r\nEsrTwo=12350\r\nVpas=40\r\nVgr=40\r\nVels=40\r\n"
                                 "TimeStart=45.13.70 25:00:00\r\n"},
      {"an object name longer than its field", Section(7, 40, "ObjName=ABCDEFGHIJKLM\r\n")},
      {"a train index longer than its field", Section(7, 40, "IndexPE=123456789012345\r\n")},
      {"a comment over 100 characters", Section(7, 40, "Comment=" + longText + "\r\n")},
      {"a negative station", Negative()},
      {"a speed that is no number", "[7]\r\nEsrOne=12340\r\nVpas=4x\r\n"},
      {"a number that is no warning number", Section(70000, 40)},
      {"an object type past a byte", Section(7, 40, "ObjType=300\r\n")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> skipped;
    // The good section 8 comes after the damaged one, so it is found only if reading goes on. The
    // damaged section must yield no record and exactly one entry in `skipped`.
    const auto taken = HemWarningsParse(c.section + Section(8, 40, "Comment=Ремонт\r\n"), 1, &skipped);
    ASSERT_EQ(taken.size(), 1u) << c.what;
    EXPECT_EQ(qz::Value(taken[0].record.Id), 8) << c.what;
    EXPECT_EQ(taken[0].comment, "Ремонт") << c.what;
    EXPECT_EQ(skipped.size(), 1u) << c.what;
  }
}

TEST_F(WarningsFileTest, ClearingASelectionEndsEveryWarningOfItAndNoOther) {
  const uint16_t speed = Enter(Span(40));
  Enter(Span(0));
  // This window runs from T + 20000 to T + 24000, clear of the first one's T + 7200 to T + 10800,
  // so the two stand as separate entries.
  WarningRecord window = Span(0);
  window.TimeStart = T + 20000;
  window.TimeEnd = T + 24000;
  Enter(window);
  ASSERT_EQ(Table().size(), 3u);
  HemClearWarnings(2);
  const std::vector<WarningRecord> left = Table();
  ASSERT_EQ(left.size(), 1u) << "both windows ended though the speed warning comes first";
  EXPECT_EQ(qz::Value(left[0].Id), speed);
  HemClearWarnings(1);
  EXPECT_TRUE(Table().empty());
}

}  // namespace
