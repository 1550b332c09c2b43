// The station timetable's rows from threads of a train graph, and its
// window's filter boxes on the sample model, offscreen.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Operator/OperatorDialogs.h"
#include "Operator/TrnScheduleDlg.h"
#include "Se/SeGlobal.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Hand-made train threads go through BuildScheduleRows, which turns the events at one station into
// a row for each visible train that has any there; the nearest-row search and the comparator are
// then tried on rows written out directly. These checks need no model. The dialog test does: it
// loads a copy of the sample model into the shared record store, clicks the real filter boxes, and
// leaves the store closed for the next test.
constexpr int32_t kStation = 12340;
constexpr int32_t kOther = 12350;
// Event times are seconds that run on past midnight, so a later day's event is written as whole
// days plus the time of day.
constexpr int64_t kDay = 86400;

ScheduleEvent At(uint32_t type, int32_t station, int64_t second) { return {type, station, second}; }

// A train arriving 23:50 and leaving 00:10, one passing, one leaving only,
// one whose walk ends before a later departure, a hidden one.
std::vector<ScheduleThread> Threads() {
  // The expected rows show how types are read: 0x22 gives the arrival, 0x23 the departure, 0x24
  // both at once, and 0x25 ends the walk. So 2004 arrives at 36000, and its departure at 37000 is
  // not taken.
  return {
      {false, 2001, {At(0x23, kOther, 80000), At(0x22, kStation, 85800), At(0x23, kStation, kDay + 600)}},
      {false, 6002, {At(0x24, kStation, 3 * kDay + 3600)}},
      {false, 15, {At(0x23, kStation, 7200), At(0x22, kOther, 8000)}},
      {false, 2004, {At(0x22, kStation, 36000), At(0x25, kOther, 36100), At(0x23, kStation, 37000)}},
      {true, 2006, {At(0x24, kStation, 3600)}},
      {false, 2008, {At(0x24, kOther, 3600)}},
  };
}

TEST(ScheduleRows, ArrivalDepartureAndDwellOfEveryTrainAtTheStation) {
  const std::vector<ScheduleRow> rows = BuildScheduleRows(Threads(), kStation, {});
  // Must be fatal: the loop below indexes the four cases by row number.
  ASSERT_EQ(rows.size(), 4u) << "the hidden thread and the other station's are left out";
  struct Case {
    // Times are shown within the day, but the dwell is taken across midnight: 2001 arrives at
    // 85800 and leaves at 87000, shown as 600, which makes 1200. If either time is missing, so is
    // the dwell.
    int32_t train, arrival, departure, dwell;
  } cases[] = {{2001, 85800, 600, 1200}, {6002, 3600, 3600, 0}, {15, kNoScheduleTime, 7200, kNoScheduleTime},
               {2004, 36000, kNoScheduleTime, kNoScheduleTime}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].train);
    EXPECT_EQ(rows[i].train, cases[i].train);
    EXPECT_EQ(rows[i].arrival, cases[i].arrival);
    EXPECT_EQ(rows[i].departure, cases[i].departure);
    EXPECT_EQ(rows[i].dwell, cases[i].dwell);
  }
  // 1200 s are 20 minutes; 85800 s are 23 hours and 50 minutes.
  EXPECT_EQ(ScheduleClockText(rows[0].dwell), "00:20");
  EXPECT_EQ(ScheduleClockText(rows[0].arrival), "23:50");
}

TEST(ScheduleRows, TheFiltersTakeParityAndTheTwoNumberRanges) {
  struct Case {
    const char* what;
    // The flags stand for even, odd, the two number ranges, and the other numbers. A train needs
    // both its parity and its group switched on: 15 and 6002 lie in the ranges, 2001 and 2004
    // outside them.
    ScheduleFilter filter;
    std::vector<int32_t> trains;
  } cases[] = {
      {"all", {true, true, true, true}, {2001, 6002, 15, 2004}},
      {"even only", {true, false, true, true}, {6002, 2004}},
      {"odd only", {false, true, true, true}, {2001, 15}},
      {"1..999 and 6001..6999", {true, true, true, false}, {6002, 15}},
      {"the other numbers, odd", {false, true, false, true}, {2001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> trains;
    for (const ScheduleRow& r : BuildScheduleRows(Threads(), kStation, c.filter)) trains.push_back(r.train);
    EXPECT_EQ(trains, c.trains);
  }
}

// The row nearest to now is chosen, a later one winning a tie; a column
// of 4 or above compares equal.
TEST(ScheduleRows, TheNearestRowAndTheComparator) {
  std::vector<ScheduleRow> rows{{1, 1000, 1100, 100}, {2, 1300, 1400, 100}, {3, 5000, 5100, 100}};
  // Row 0 departs 50 s from 1050, while row 1 is at best 250 s away.
  EXPECT_EQ(NearestScheduleRow(rows, 1050), 0);
  EXPECT_EQ(NearestScheduleRow(rows, 1250), 1) << "|1400-1250|=150, |1300-1250|+1=51";
  rows.push_back({4, 1300, 1400, 100});
  EXPECT_EQ(NearestScheduleRow(rows, 1250), 3) << "a tie: the later row";
  // With no rows there is no index to give, so the answer is -1.
  EXPECT_EQ(NearestScheduleRow({}, 0), -1);
  EXPECT_LT(ScheduleComparator(rows[0], rows[1], 1, 1), 0);
  // A direction of -1 turns the order round.
  EXPECT_GT(ScheduleComparator(rows[0], rows[1], 1, -1), 0);
  EXPECT_EQ(ScheduleComparator(rows[0], rows[1], 4, 1), 0);
  // A column below the range compares equal too.
  EXPECT_EQ(ScheduleComparator(rows[0], rows[1], -1, 1), 0);
}

class ScheduleDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
  }
  void TearDown() override {
    // Queued messages run before the store and the station table are taken away.
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  testsupport::TempFolder dir_{"schedule"};
};

// Each pair of filter boxes keeps one of them checked.
TEST_F(ScheduleDialogTest, EachPairOfFilterBoxesKeepsOneChecked) {
  wl::TWindow* w = OpenTrnScheduleDlg(nullptr, SeGlobal().Station(1));
  ASSERT_NE(w, nullptr);
  auto checked = [w](int id) {
    return dynamic_cast<wl::TCheckBox*>(w->ChildWithId(id))->GetCheck() == wl::TCheckBox::BF_CHECKED;
  };
  for (int id : {106, 107, 108, 109}) EXPECT_TRUE(checked(id));
  struct Step {
    int click, partner;
  } steps[] = {{106, 107}, {107, 106}, {108, 109}, {109, 108}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    // The step has to begin with its box checked, so that the next click unchecks it.
    if (!checked(s.click)) ASSERT_TRUE(wl::testing::Click(*w, s.click));
    // Step 1 leaves 106 off and 107 on. Step 2 then unchecks 107, the last one on in its pair, so
    // 106 must come back by itself. The second pair runs the same way.
    ASSERT_TRUE(wl::testing::Click(*w, s.click));
    EXPECT_FALSE(checked(s.click));
    EXPECT_TRUE(checked(s.partner));
  }
  // The test closes the window itself, while the model is still loaded.
  w->Destroy(902);
}

}  // namespace
