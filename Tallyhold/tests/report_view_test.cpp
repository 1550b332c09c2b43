// What the players' actions report window shows: its rows, their colours
// and layout, and the keys that zoom and move the time axis.
#include "ReportView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using tallyhold::ReportBox;
using tallyhold::ReportInformator;
using tallyhold::ReportView;

// Two sections: "Юг-Север" of three stations, "Запад" of one.
class ReportViewTest : public ::testing::Test {
 protected:
  // The sections are reset first, then each station is entered and counted in its section, because
  // the layout shares out the height by these counts. An empty pupil name leaves a station
  // unoccupied. SYSTEMTIME counts months from 1, so 9 is September.
  void SetUp() override {
    SYSTEMTIME start{};
    start.wYear = 2024;
    start.wMonth = 9;
    start.wDay = 2;
    start.wHour = 8;
    report_.SetStartTime(start);
    for (const char* section : {"Юг-Север", "Запад"}) report_.ResetSection(section);
    for (const char* station : {"А", "Б", "В"}) {
      report_.OccupyStation("", station, "Юг-Север");
      report_.CountStation("Юг-Север");
    }
    report_.OccupyStation("", "Г", "Запад");
    report_.CountStation("Запад");
  }
  // Measures every text as 10 pixels per character and 12 per line.
  static std::pair<int32_t, int32_t> Measure(const std::string& text) {
    // The run counts bytes, so a Cyrillic letter in UTF-8 takes 20 pixels. The tests rely on line
    // heights and shared edges, not on exact widths.
    int32_t lines = 1, longest = 0, run = 0;
    for (char c : text) {
      if (c == '\n') {
        ++lines;
        run = 0;
      } else {
        longest = std::max(longest, ++run);
      }
    }
    return {longest * 10, lines * 12};
  }
  ReportInformator report_;
};

TEST_F(ReportViewTest, ReportWndShowsASectionOnTwoLinesAboveItsDispatcher) {
  report_.OccupySection("Иванов", "Юг-Север");
  report_.OccupyStation("Петров", "Б", "Юг-Север");
  ReportView view(report_, [] { return 0; });
  view.Refresh(report_, {0, 30, 1000, 530}, Measure);
  // A section's name is broken after its hyphen and the dispatcher follows on a line of its own.
  // Without a dispatcher the line break stays, as in the second section, while a station without a
  // pupil gets none.
  EXPECT_EQ(view.Sections()[0].text, "Юг-\nСевер\nИванов");
  EXPECT_EQ(view.Sections()[1].text, "Запад\n");
  EXPECT_EQ(view.Stations()[1].text, "Б\nПетров");
  EXPECT_EQ(view.Stations()[0].text, "А");
}

TEST_F(ReportViewTest, ReportWndLaysTheRowsOutByTheStationCountOfEachSection) {
  ReportView view(report_, [] { return 0; });
  view.Refresh(report_, {0, 30, 1000, 530}, Measure);
  EXPECT_EQ(view.Header().top, 30);
  EXPECT_EQ(view.Header().bottom, 30 + 12 + 10);
  // The header takes 22 of the 500 pixels, so the four stations share 478 and get 119 each. That
  // leaves 2 pixels over, which the last section and the last station take up to reach 530.
  EXPECT_EQ(view.RowUnit(), (500 - 22) / 4);
  const int32_t u = view.RowUnit();
  EXPECT_EQ(view.Sections()[0].box.bottom, 52 + 3 * u) << "three stations high";
  EXPECT_EQ(view.Sections()[1].box.bottom, 530) << "the last reaches the bottom";
  EXPECT_EQ(view.Stations()[3].box.bottom, 530);
  EXPECT_EQ(view.Stations()[0].box.left, view.Sections()[0].box.right);
  EXPECT_EQ(view.Axis().left, view.Stations()[0].box.right);
  EXPECT_EQ(view.Scale().pixelsPerHour, 400) << "zoom 4";
  ASSERT_EQ(view.Areas().size(), 4u);
  EXPECT_EQ(view.Areas()[2].Area().left, view.Stations()[2].box.right);

  // With no stations there is nothing to divide the height by, so the row unit must come out as 0.
  ReportInformator empty;
  ReportView none(empty, [] { return 0; });
  none.Refresh(empty, {0, 30, 1000, 530}, Measure);
  EXPECT_EQ(none.RowUnit(), 0);
  EXPECT_TRUE(none.Areas().empty());
  EXPECT_FALSE(none.Marks().empty()) << "the axis keeps its hour marks";
}

TEST_F(ReportViewTest, ReportWndColoursStationsWithoutPupilsAsTheirSection) {
  report_.OccupyStation("Петров", "А", "Юг-Север");
  report_.OccupyStation("Сидоров", "Б", "Юг-Север");
  // The colours depend on random numbers, so the rules are checked for fifty seeds: one lucky draw
  // could hide a missing comparison between neighbours.
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::mt19937 random(seed);
    ReportView view(report_, [&] { return int(random() % 32768); });
    // The colours are read without a Refresh, so the constructor must have chosen them already.
    const auto& st = view.Stations();
    const auto& sec = view.Sections();
    EXPECT_NE(sec[0].colour, sec[1].colour) << seed;
    EXPECT_NE(st[0].colour, sec[0].colour) << seed;
    EXPECT_NE(st[1].colour, st[0].colour) << "neighbours with pupils " << seed;
    EXPECT_NE(st[1].colour, sec[0].colour) << seed;
    EXPECT_EQ(st[2].colour, sec[0].colour) << "no pupil " << seed;
    EXPECT_EQ(st[3].colour, sec[1].colour) << seed;
  }
}

TEST_F(ReportViewTest, ReportWndKeysZoomAndMoveTheAxisWithinTheirLimits) {
  ReportView view(report_, [] { return 0; });
  const int64_t start = view.WindowStart();
  // Key returns false when nothing changed, which tells the caller that no new layout is needed.
  EXPECT_FALSE(view.Key(ReportView::kVkLeft, report_)) << "not before the report's start";
  EXPECT_EQ(view.WindowStart(), start);
  EXPECT_TRUE(view.Key(ReportView::kVkRight, report_));
  // At zoom 4 one step moves the axis by 600 seconds, ten minutes.
  EXPECT_EQ(view.WindowStart(), start + 600);
  EXPECT_TRUE(view.Key(ReportView::kVkLeft, report_));
  EXPECT_EQ(view.WindowStart(), start);
  // The zoom starts at 4, so three steps reach the lower limit of 1, and the nine steps up below
  // end exactly at 10.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(view.Key(ReportView::kVkSubtract, report_));
  EXPECT_EQ(view.Zoom(), 1u);
  EXPECT_FALSE(view.Key(ReportView::kVkSubtract, report_)) << "minus at 1";
  for (int i = 0; i < 9; ++i) view.Key(ReportView::kVkAdd, report_);
  EXPECT_EQ(view.Zoom(), 10u);
  EXPECT_FALSE(view.Key(ReportView::kVkAdd, report_)) << "plus at 10";
  // The scale is read after a Refresh, which works it out from the zoom: 10 times 100 pixels an
  // hour.
  view.Refresh(report_, {0, 30, 1000, 530}, Measure);
  EXPECT_EQ(view.Scale().pixelsPerHour, 1000);
}

}  // namespace
