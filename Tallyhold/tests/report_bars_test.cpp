// The geometry of the players' actions report: the time axis, its hour
// marks and the fault bars of a station's row with their sub-rows.
#include "ReportBars.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tallyhold::ReportBox;
using tallyhold::ReportInformator;
using tallyhold::ReportRowArea;
using tallyhold::ReportTimeScale;

// The tests check the arithmetic of the report without drawing anything. A time scale turns
// seconds into x positions, the informator holds the faults with their statuses, and a row area
// builds the bars of one station from both. The order matters: faults, statuses and the play time
// go into the report first, then Rebuild makes the bars, and only then can boxes and sub-rows be
// read.
constexpr int64_t kBase = 1725264000;  // a play time on an hour in every zone used
constexpr int64_t kHour = 3600;

ReportTimeScale Scale(int64_t startPlayTime, int32_t axisLeft = 100, int32_t width = 2500, int32_t pph = 400) {
  return {tallyhold::PlayTimeLocalSeconds(startPlayTime), axisLeft, width, pph};
}

class ReportBars : public ::testing::Test {
 protected:
  // A fault at `station` of type 7 (planned `planned` seconds) with its
  // statuses at play times relative to kBase.
  void AddFault(int32_t id, const char* station, std::vector<std::pair<int32_t, int64_t>> statuses) {
    tagFaultsTable f{};
    f.fault_id = id;
    f.Fault_type_ID = 7;
    report_.AddFault(f, station);
    for (auto [status, at] : statuses) {
      tagFaultStatusTable s{};
      s.fault_id = id;
      s.Status = status;
      s.PlayTime = kBase + at;
      report_.AddStatus(s);
    }
  }
  // The planned duration belongs to the fault type and not to the fault. DB_ID must be the 7 that
  // AddFault gives its faults, or the duration would apply to none of them.
  void SetPlanned(int64_t seconds) {
    tagFaultTypeTable t{};
    t.DB_ID = 7;
    t.duration = seconds;
    report_.AddFaultType(t);
  }
  ReportInformator report_;
};

TEST(ReportWndTimeScale, ReportWndPlacesTimesOnTheAxisCappedAtTheRightEdge) {
  const ReportTimeScale s = Scale(kBase);
  struct Case {
    int64_t after;
    int32_t x;
  } const cases[] = {{-600, 100}, {0, 100}, {1800, 300}, {kHour, 500}, {25 * kHour, 2500}, {3 * kHour, 1300}};
  // At 400 pixels an hour 1800 seconds are 200 pixels, which gives 300 with the axis at 100. Times
  // before the start stay at 100, and 25 hours would give 10100 but stop at 2500.
  for (const Case& c : cases) EXPECT_EQ(s.X(s.start + c.after), c.x) << c.after;
  const ReportTimeScale wide = Scale(kBase, 100, 100000, 100);
  EXPECT_EQ(wide.X(wide.start + 25 * kHour), 2600) << "25 hours, not 1";
  // From 100 to 2500 there are 2400 pixels, which at 400 an hour make 6 hours.
  EXPECT_EQ(s.RightTime(), s.start + 6 * kHour);
}

TEST(ReportWndTimeScale, ReportWndHourMarksBeginAtTheFirstWholeHour) {
  ReportTimeScale s = Scale(kBase);
  // Cuts the start to midnight and adds 23:30. The next whole hour is 30 minutes on, so its mark
  // stands at 100 + 200 = 300, and its label starts again at 0 instead of 24.
  s.start = (s.start / 86400) * 86400 + 23 * kHour + 30 * 60;  // 23:30
  const auto marks = tallyhold::ReportHourMarks(s);
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[0].x, 300) << "half an hour's width right of the axis";
  EXPECT_EQ(marks[0].label, "0");
  EXPECT_EQ(marks[1].x, 700);
  EXPECT_EQ(marks[1].label, "1");
  s.start = (s.start / kHour) * kHour;  // on the hour: the start itself
  EXPECT_EQ(tallyhold::ReportHourMarks(s).at(0).x, 100);
  s.axisLeft = s.width;  // no room: no marks
  EXPECT_TRUE(tallyhold::ReportHourMarks(s).empty());
}

TEST_F(ReportBars, ReportRowAreaColoursEachStatusAndShowsTheOverrunInRed) {
  SetPlanned(kHour);
  // Waiting, detected after 10 minutes, repair begun 30 minutes later and
  // done 2 hours after that: longer than the planned hour.
  AddFault(1, "A", {{1, 0}, {3, 600}, {5, 2400}, {9, 2400 + 2 * kHour}});
  // The play time is later than the last status at 9600 seconds, yet the last bar must end at
  // 9600: status 9 closes the fault, so its bar does not grow with the clock.
  report_.SetPlayTime(kBase + 4 * kHour);
  ReportRowArea area({100, 0, 2500, 40}, 0xFFFF99);
  area.Rebuild(report_, "A", Scale(kBase));
  ASSERT_EQ(area.Faults().size(), 1u);
  const auto& bars = area.Faults()[0].bars;
  ASSERT_EQ(bars.size(), 3u) << "the bar of status 1 goes when status 3 comes";
  const ReportTimeScale s = Scale(kBase);
  struct Expected {
    // The repair runs from 2400 to 9600 seconds with 3600 planned, so it is split at 6000 into a
    // green bar and a red one. Colours hold blue in the high byte and red in the low one, so
    // 0x0000FF is red.
    int64_t from, to;
    uint32_t colour;
  } const expected[] = {{600, 2400, 0x785A8C}, {2400, 2400 + kHour, 0x00FF00}, {2400 + kHour, 2400 + 2 * kHour, 0x0000FF}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bars[i].colour, expected[i].colour) << i;
    EXPECT_EQ(bars[i].box.left, s.X(s.start + expected[i].from)) << i;
    EXPECT_EQ(bars[i].box.right, s.X(s.start + expected[i].to)) << i;
  }
  EXPECT_EQ(area.SubRows(), 1);
  EXPECT_GT(bars[0].box.bottom, bars[0].box.top) << "placed in its sub-row";
}

TEST_F(ReportBars, ReportRowAreaGivesNoSubRowToAFaultWithoutBars) {
  AddFault(1, "A", {{7, 600}});
  AddFault(2, "A", {{4, 600}, {6, 1200}});
  report_.SetPlayTime(kBase + kHour);
  ReportRowArea area({100, 0, 2500, 40}, 0xFFFF99);
  area.Rebuild(report_, "A", Scale(kBase));
  ASSERT_EQ(area.Faults().size(), 1u) << "status 7 alone makes no bar";
  EXPECT_EQ(area.Faults()[0].entry->fault.fault_id, 2);
  EXPECT_EQ(area.SubRows(), 1);
}

TEST_F(ReportBars, ReportRowAreaStacksOverlappingFaultsInTheSubRowsItHasRoomFor) {
  // The faults begin at 600, 1200 and 1800 seconds and all end at three hours, so each overlaps
  // the others and needs a sub-row of its own.
  for (int32_t id = 1; id <= 3; ++id) AddFault(id, "A", {{4, 600 * id}, {9, 3 * kHour}});
  report_.SetPlayTime(kBase + 4 * kHour);
  struct Case {
    int32_t height;
    int32_t subRows;
  } const cases[] = {{20, 2}, {60, 3}, {200, 3}};
  for (const Case& c : cases) {
    ReportRowArea area({100, 0, 2500, c.height}, 0xFFFF99);
    area.Rebuild(report_, "A", Scale(kBase));
    EXPECT_EQ(area.SubRows(), c.subRows) << c.height;
    // No two placed faults share a sub-row; a fault without room stays unseen.
    const auto& f = area.Faults();
    int placed = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      const ReportBox a = f[i].Box();
      // A box without height marks a fault that found no room. It is not counted as placed.
      if (a.bottom == a.top) continue;
      ++placed;
      EXPECT_GE(a.top, 0);
      EXPECT_LE(a.bottom, c.height);
      for (size_t j = i + 1; j < f.size(); ++j) EXPECT_FALSE(a.Intersects(f[j].Box())) << c.height << " " << i << j;
    }
    EXPECT_EQ(placed, std::min(3, c.subRows)) << c.height;
  }
}

TEST_F(ReportBars, ReportRowAreaFindsTheFaultUnderThePoint) {
  AddFault(1, "A", {{4, 0}, {9, kHour}});
  AddFault(2, "B", {{4, 0}, {9, kHour}});
  report_.SetPlayTime(kBase + 2 * kHour);
  ReportRowArea area({100, 0, 2500, 40}, 0xFFFF99);
  area.Rebuild(report_, "A", Scale(kBase));
  const ReportBox box = area.Faults().at(0).Box();
  EXPECT_EQ(area.FaultAt(box.left + 1, box.top + 1)->fault.fault_id, 1);
  // The point is level with the bar but to the right of its end, so the time must be compared as
  // well as the sub-row.
  EXPECT_EQ(area.FaultAt(box.right + 5, box.top + 1), nullptr);
  ReportRowArea empty({100, 0, 2500, 40}, 0xFFFF99);
  empty.Rebuild(report_, "C", Scale(kBase));
  EXPECT_TRUE(empty.Faults().empty());
  EXPECT_EQ(empty.SubRows(), 0);
}

}  // namespace
