// The span running-time pane: its entries from the axis and the norm
// table, their levels, the texts of a cell and the pane's paint on screen
// and in print.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "HemWindow/RunningTimePane.h"
#include "hem_support.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/printer.h"

namespace {

// Station codes of the axis used below. Rows built from them follow A, B, C from top to bottom.
constexpr int32_t A = 12340, B = 12350, C = 12360;

// A row with `second` 0 stands for a station; with two codes it stands for the span between them.
// A `y` of -1 marks a row that is not shown.
HemStationRow Row(int32_t y, int32_t height, int32_t first, int32_t second) {
  HemStationRow r;
  r.y = y;
  r.height = height;
  r.FirstESR = first;
  r.SecondESR = second;
  return r;
}

// Fills the running time and the addition alike in each of the eight blocks, in seconds, so a test
// has to change just the block it asks about. The two allowances are not written here.
PvhPairRecord Norm(int32_t a, int32_t b, int32_t running, int32_t extra = 0) {
  PvhPairRecord n;
  n.a = a;
  n.b = b;
  for (int block = 0; block < 8; ++block) {
    n.blocks[block][PvhPairRecord::kRunning] = running;
    n.blocks[block][PvhPairRecord::kAddition] = extra;
  }
  return n;
}

// The sample's running-time file.
std::string SampleText() {
  std::ifstream in(std::string(VEL_SAMPLE_DIR) + "/pvh.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunningTimePaneTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
  void TearDown() override {
    // The print layout is a state outside the pane. It is left here and not in the test body, so a
    // failed ASSERT cannot carry it into the next test.
    if (printing_) wl::LeavePrintLayout(false);
    HemGameTest::TearDown();
  }
  bool printing_ = false;
};

TEST_F(RunningTimePaneTest, RunningTimePaneEntriesComeFromSpanRowsWithANormInAxisOrder) {
  // The span A–B stands here three times: at y 10, reversed at y 70, and hidden at y -1. B–C at y
  // 40 is the span that must drop out for want of a norm.
  const std::vector<HemStationRow> rows = {Row(0, 10, A, 0),  Row(10, 20, A, B), Row(30, 10, B, 0),
                                           Row(40, 20, B, C), Row(60, 10, C, 0), Row(70, 20, B, A), Row(-1, 20, A, B)};
  // Only A–B has a norm, given as B–A: the blocks stay in the item's order.
  PvhPairRecord ba = Norm(B, A, 300, 120);
  // 119 s is one second short of two minutes: truncation gives 1 where rounding would give 2.
  ba.blocks[PvhPairRecord::kFreightBA][PvhPairRecord::kAcceleration] = 119;
  // 600 s would read as 10 minutes if the express block were kept. The 0 expected below shows that
  // the entry leaves that class out.
  ba.blocks[PvhPairRecord::kExpressAB][PvhPairRecord::kRunning] = 600;
  std::vector<PvxEntry> e = PvxBuildEntries(rows, {ba});
  ASSERT_EQ(e.size(), 3u) << "B–C has no norm; each row of A–B has its own entry";
  EXPECT_EQ(e[0].norms.a, A);
  EXPECT_EQ(e[0].norms.b, B);
  EXPECT_EQ(e[1].norms.a, B) << "the row's own order of the stations";
  // 300 s / 60 = 5 minutes of running time, and the 120 s of addition become 2.
  EXPECT_EQ(e[0].norms.blocks[PvhPairRecord::kFreightAB][PvhPairRecord::kRunning], 5);
  EXPECT_EQ(e[0].norms.blocks[PvhPairRecord::kPassengerBA][PvhPairRecord::kAddition], 2);
  EXPECT_EQ(e[0].norms.blocks[PvhPairRecord::kFreightBA][PvhPairRecord::kAcceleration], 1) << "minutes, truncated";
  EXPECT_EQ(e[0].norms.blocks[PvhPairRecord::kExpressAB][PvhPairRecord::kRunning], 0) << "other classes not kept";

  // The last argument, 14, shifts the bands down: the row at y 10 with height 20 gets 10 + 14 = 24
  // to 44, and the one at y 70 gets 84 to 104.
  PvxLayoutEntries(e, rows, 0, 60, 14);
  EXPECT_EQ(e[0].band, (wl::TRect{0, 24, 60, 44}));
  EXPECT_EQ(e[1].band, (wl::TRect{0, 84, 60, 104})) << "the second row of the span, in axis order";
  EXPECT_EQ(e[2].band, (wl::TRect{-1, -1, -1, -1})) << "a row not shown";
  // The hidden row counts as laid out too. Its band of -1 tells it apart, not this flag.
  for (const PvxEntry& x : e) EXPECT_EQ(x.laidOut, 1);
}

TEST_F(RunningTimePaneTest, RunningTimePaneCellCentresARunningTimeAndSplitsItFromItsExtraAtTheMiddle) {
  // The cell runs from x 10 to 50, so its middle is at 30, the edge where a running time and its
  // addition meet.
  const wl::TRect inner{10, 0, 50, 40};
  const int32_t none[4] = {0, 0, 0, 0};
  {
    // Of the four figures, index 1 is the running time and index 2 the addition. Indexes 0 and 3
    // are the start and stop allowances, which go to the corners. A zero draws nothing.
    const int32_t f[4] = {0, 5, 0, 0};
    const std::vector<PvxText> t = PvxCellTexts(f, none, inner, true, 3);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "5");
    EXPECT_TRUE(t[0].format & wl::DT_CENTER);
    EXPECT_EQ(t[0].area.left, 10);
    EXPECT_EQ(t[0].area.right, 50);
  }
  {
    const int32_t f[4] = {0, 5, 2, 0};
    const std::vector<PvxText> t = PvxCellTexts(f, none, inner, true, 3);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "5");
    EXPECT_TRUE(t[0].format & wl::DT_RIGHT);
    EXPECT_EQ(t[0].area.right, 30) << "flush against the middle";
    EXPECT_EQ(t[1].text, "+2");
    EXPECT_EQ(t[1].area.left, 30) << "starting at the middle";
    EXPECT_EQ(t[1].font, PvxText::SevenEighths);
    EXPECT_EQ(t[0].area.top, t[1].area.top) << "both below the middle";
  }
  {
    // The allowances: start at the leaving end, stop at the arriving end.
    const int32_t f[4] = {1, 4, 0, 2};
    // Forward, freight starts at the top with 1 and stops at the bottom with 2, then passenger
    // follows with 3 and 1. In the other direction the ends swap, so the stop allowance is on top:
    // 2, 1, then 1, 3.
    const int32_t p[4] = {3, 3, 0, 1};
    for (bool first : {true, false}) {
      std::vector<std::string> seen;
      for (const PvxText& x : PvxCellTexts(f, p, inner, first, 3))
        if (x.font == PvxText::FourFifths) seen.push_back(x.text + ((x.format & wl::DT_BOTTOM) ? "b" : "t"));
      EXPECT_EQ(seen, first ? (std::vector<std::string>{"1t", "2b", "3t", "1b"})
                            : (std::vector<std::string>{"2t", "1b", "1t", "3b"}));
    }
  }
}

TEST_F(RunningTimePaneTest, RunningTimePanePaintsBothDirectionsAndBelowAMinuteNothing) {
  THemGlobal& g = HEM_global();
  g.stationRows = {Row(0, 10, A, 0), Row(10, 30, A, B), Row(40, 10, B, 0), Row(50, 30, B, C), Row(80, 10, C, 0)};
  // 59 s truncates to 0 minutes. B–C still has a norm and so counts as an entry below; just its
  // text is left out.
  g.runTimes = {Norm(A, B, 300), Norm(B, C, 59)};
  PVXWindow pane(g, nullptr);
  pane.Attr.W = 80;
  pane.Attr.H = 120;
  EXPECT_EQ(pane.BuildEntries(), 2);
  // The bands must be set before Paint, which draws the entries where the layout has put them.
  pane.LayoutEntries();
  wl::TMemoryDC dc(80, 120);
  wl::TRect all{0, 0, 80, 120};
  pane.Paint(dc, true, all);
  std::vector<std::string> texts;
  for (const PvxText& t : pane.LastTexts()) texts.push_back(t.text);
  // A–B: 5 freight and 5 passenger each way; B–C: 59 s draws nothing.
  EXPECT_EQ(texts, (std::vector<std::string>{"5", "5", "5", "5"}));
  EXPECT_EQ(pane.LastPen().width, 1);
  EXPECT_GT(pane.PreferredWidth(), 8);

  wl::EnterPrintLayout(false);
  // Set right after the layout is entered, so that TearDown leaves it whatever the checks below
  // do.
  printing_ = true;
  pane.Paint(dc, true, all);
  EXPECT_GE(pane.LastPen().width, 2) << "in print the pen is 2 pixels";
}

TEST_F(RunningTimePaneTest, RunningTimePaneShowsTheSamplesSpanWithFiveAndThreeAndOneInTheCorners) {
  std::vector<PvhPairRecord> norms;
  ASSERT_TRUE(PvhReadPairs(SampleText(), norms));
  const std::vector<HemStationRow> rows = {Row(0, 10, A, 0), Row(10, 30, A, B), Row(40, 10, B, 0)};
  std::vector<PvxEntry> e = PvxBuildEntries(rows, norms);
  ASSERT_EQ(e.size(), 1u) << "Березино – Озёрная";
  for (bool first : {true, false}) {
    const PvhPairRecord& n = e[0].norms;
    // Freight and passenger figures of one direction, in the argument order PvxCellTexts takes
    // them: freight first, although passenger is drawn above.
    const auto& f = n.blocks[first ? PvhPairRecord::kFreightAB : PvhPairRecord::kFreightBA];
    const auto& p = n.blocks[first ? PvhPairRecord::kPassengerAB : PvhPairRecord::kPassengerBA];
    std::vector<std::string> full, corners;
    // The font sorts the texts: running times use the full size, allowances a smaller one. The
    // sample has no addition, which would otherwise land among the corners.
    for (const PvxText& t : PvxCellTexts(f, p, wl::TRect{0, 0, 40, 30}, first, 3))
      (t.font == PvxText::Full ? full : corners).push_back(t.text);
    EXPECT_EQ(full, (std::vector<std::string>{"3", "5"})) << "passenger above, freight below";
    EXPECT_EQ(corners, (std::vector<std::string>{"1", "1", "1", "1"}));
  }
}

}  // namespace
