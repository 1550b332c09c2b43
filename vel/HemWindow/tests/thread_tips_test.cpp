// The thread tool tips of the train graph: the parts of a train's thread
// (lateness, ASOUP operations, the line break rule), of a context note,
// a station state mark and a station pseudo thread; the drag text and its
// buffer; and the graph window's tip over a thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemThreadTips.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/tooltip.h"

namespace {

constexpr int32_t A = 12340, B = 12350;
constexpr time_t kNine = 9 * 3600;

class HemThreadTipTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
  // Unit and flags are parameters because the tip depends on them: the unit can tie a thread to a
  // warning, and TF_ASOUP selects the operation parts. Gives back the id, or 0 when the append
  // fails.
  uint16_t AddThread(std::vector<HemEvent> events, int32_t number, int32_t pe, uint32_t flags = 0) {
    HemThread t = Thread(events.data(), int32_t(events.size()), number);
    t.PeDBA = pe;
    t.flags_data = flags;
    const int32_t i = HEM_global().vReal.Append(t);
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  HemThread& Real(uint16_t id) { return *HEM_global().vReal.FindById(id); }
  // An id without a narrow text gives an empty string. As an empty string is found in every text,
  // the checks with find and rfind tell something just for ids the pack has.
  static std::string T(uint32_t id) { return ResourceText(id).narrow ? ResourceText(id).narrow : ""; }
};

// Texts of the pack this test reads back.
constexpr uint32_t kLate = 12715, kEarly = 12716, kDeparture = 12695, kAtPair = 12748, kShifted = 12747;

TEST_F(HemThreadTipTest, ATrainsTipHasItsLatenessAndNoTrailingLineBreak) {
  const std::vector<HemEvent> run = {Event(ha_STOP, kNine, A), Event(ha_START, kNine + 600, A),
                                     Event(ha_MOVE, kNine + 700, A, B)};
  struct Case {
    const char* what;
    int32_t number;
    int32_t late;
    std::string p4;  // the lateness part
  } cases[] = {
      {"75 minutes late: hours and minutes", 2, 75, T(kLate) + "01 ч 15 мин"},
      {"20 minutes early: minutes alone", 2, -20, T(kEarly) + "20 мин"},
      {"on time", 2, 0, ""},
      {"no number: P1 alone", 0, 0, ""},
  };
  for (const Case& c : cases) {
    const uint16_t id = AddThread(run, c.number, 1);
    // In minutes, negative for early: 75 is shown as 1 hour 15 minutes, and -20 as 20 minutes
    // behind the text for early, without hours.
    Real(id).ComingLate = c.late;
    HemThreadTip tip;
    ASSERT_TRUE(ComposeThreadTip(HEM_global(), id, tip)) << c.what;
    EXPECT_EQ(tip.parts[3], c.p4) << c.what;
    ASSERT_GE(tip.text.size(), 2u);
    // Parts carry their own line breaks, and the one at the very end is cut off when the text is
    // put together. The size check above keeps size() - 2 from wrapping round.
    EXPECT_NE(tip.text.substr(tip.text.size() - 2), "\r\n") << c.what;
    if (c.number == 0) {
      EXPECT_EQ(tip.text, T(kTextUnitUnknown)) << "only P1, without its line break";
    } else {
      EXPECT_EQ(tip.text.find(T(kTextUnitUnknown)), std::string::npos);
      ASSERT_GE(tip.parts[0].size(), 2u);
      EXPECT_EQ(tip.parts[0].substr(tip.parts[0].size() - 2), "\r\n") << "P1 has its line break inside the text";
      // With position 0, rfind looks at the start alone, so this asks whether the text begins with
      // P1 less its line break.
      EXPECT_EQ(tip.text.rfind(tip.parts[0].substr(0, tip.parts[0].size() - 2), 0), 0u) << c.what;
      // Compares two conditions: the text is exactly as long as P1 without its line break if, and
      // only if, the train is on time. Otherwise the lateness part makes it longer.
      EXPECT_EQ(tip.text.size() == tip.parts[0].size() - 2, c.late == 0) << "only P1 when on time: " << c.what;
      EXPECT_NE(tip.parts[0].find("2"), std::string::npos) << "the caption names train 2";
    }
    EXPECT_FALSE(tip.warned);
  }
}

TEST_F(HemThreadTipTest, AnAsoupThreadsTipDescribesItsLastOperation) {
  HemEvent formed = Event(ha_FORMED, kNine, A);
  HemEvent leaves = Event(ha_START, kNine + 900, B, 4);
  leaves.Waynum = 7;
  const uint16_t id = AddThread({formed, leaves}, 2, 1, TF_ASOUP);
  HemThreadTip tip;
  ASSERT_TRUE(ComposeThreadTip(HEM_global(), id, tip));
  // With TF_ASOUP the third and fourth parts tell the operation and its place, where a plain train
  // has its lateness in the fourth. The departure comes from the last event; the formation before
  // it is not the one described.
  EXPECT_EQ(tip.parts[2].rfind(T(kDeparture), 0), 0u) << tip.parts[2];
  // Park 4 and way 7 differ, so the text also shows which of the two comes first.
  EXPECT_NE(tip.parts[3].find("4 - 7"), std::string::npos) << tip.parts[3];
}

// A context note's tip: the title of its reason and its comment, or the
// comment alone first for a reason without a title.
TEST_F(HemThreadTipTest, ANoteShowsItsReasonAndCommentOrTheCommentAlone) {
  // Reason 7112 has a title, which gets its own line above the comment; with an empty comment it
  // stands without a line break. For 7111 and 7200 the comment is the whole text.
  struct Case {
    int32_t reason;
    const char* comment;
    std::string text;
  } cases[] = {
      {7111, "Путь занят", "Путь занят"},
      {7200, "Путь занят", "Путь занят"},
      {7112, "Путь занят", T(12735) + "\r\nПуть занят"},
      {7112, "", T(12735)},
  };
  // Ties the pseudo thread to its record: the record gets this number, and the thread gets the
  // unit kHemWarningPseudoBase plus the same number. It goes up after each case, so earlier
  // threads left in the list do not share it.
  int16_t number = 1;
  for (const Case& c : cases) {
    HemWarningRecord w;
    w.number = number;
    w.kind = 4;
    w.firstPlace = A;
    w.organisation = c.reason;
    THemGlobal::RestoredWarning stored;
    HemWriteWarningRecord(w, stored.bytes);
    stored.text = c.comment;
    stored.hasText = *c.comment != 0;
    // Replaces the whole list, so this case's warning is the one there to be found.
    HEM_global().restoredWarnings = {stored};
    const uint16_t id = AddThread({Event(ha_ICNTXT_STN, kNine, A), Event(ha_ICNTXT_INFO, 0, 0)}, 0,
                                  kHemWarningPseudoBase + number++);
    HemThreadTip tip;
    ASSERT_TRUE(ComposeThreadTip(HEM_global(), id, tip)) << c.reason;
    EXPECT_EQ(tip.text, c.text) << c.reason;
  }
}

TEST_F(HemThreadTipTest, StationMarksAndPseudoThreadsNameTheirPlaces) {
  const uint16_t off = AddThread({Event(ha_STAT_OFF, kNine, A)}, 0, -5);
  HemThreadTip tip;
  ASSERT_TRUE(ComposeThreadTip(HEM_global(), off, tip));
  EXPECT_EQ(tip.parts[0].rfind(T(kTextTuConfirmTitle), 0), 0u);
  EXPECT_EQ(tip.parts[1], T(12744) + "\r\n");

  HemEvent place = Event(ha_THROUGH, kNine, A, 3);
  place.Waynum = 9;
  const uint16_t pseudo = AddThread({place}, 0, 0x7D000001);
  ASSERT_TRUE(ComposeThreadTip(HEM_global(), pseudo, tip));
  EXPECT_NE(tip.text.find("9"), std::string::npos);
  EXPECT_NE(tip.text.find("3"), std::string::npos);
  // AddThread returns 0 on failure, so 0 has to be refused just like an unknown id.
  EXPECT_FALSE(ComposeThreadTip(HEM_global(), 0, tip));
  EXPECT_FALSE(ComposeThreadTip(HEM_global(), 999, tip)) << "no such thread";
}

TEST_F(HemThreadTipTest, TheDragTextCountsTheMinutesFromItsPairAndFitsItsBuffer) {
  const HemEvent pair = Event(ha_STOP, kNine, A);
  HemEvent moved = Event(ha_START, kNine + 95, A, 2);
  moved.Waynum = 3;
  char buffer[200];
  DragTipText(moved, pair, buffer, sizeof buffer);
  const std::string text = buffer;
  EXPECT_NE(text.find(T(kShifted)), std::string::npos) << text;
  EXPECT_NE(text.find(", 2 мин"), std::string::npos) << "95 s: one minute and 35 s, counted as 2; " << text;
  EXPECT_NE(text.find("2, путь 3"), std::string::npos) << text;

  // The event is its own pair, a distance of 0 s, which swaps the minutes for the text kAtPair.
  DragTipText(moved, moved, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer).find(" мин"), std::string::npos) << "at its pair: no minutes";
  EXPECT_NE(std::string(buffer).find(T(kAtPair)), std::string::npos);

  // A buffer too short for the text holds an empty one, terminated.
  char small[12];
  // The fill shows what was written: a terminator at byte 0, with byte 1 untouched. A text that
  // does not fit is dropped whole and not cut to 11 characters.
  std::memset(small, 'x', sizeof small);
  DragTipText(moved, pair, small, sizeof small);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[1], 'x') << "nothing written past the terminator";
}

// The graph window's tip over train 2: composed for the thread under the
// pointer and written to the program's trace.
class HemGraphTipTest : public HemGraphColumnTest {};

TEST_F(HemGraphTipTest, TheWindowsTipOverATrainIsItsComposedTip) {
  const uint16_t id = AddTrain();
  HEM_global().vReal.FindById(id)->ComingLate = 75;
  THemGraph* graph = layout_->Graph();
  // The lateness was set directly in the thread, so the change is queued for the window, and the
  // pump lets it handle its messages before a tip is asked for.
  graph->QueueChangedThreads();
  wl::testing::Pump();
  std::optional<wl::TPoint> on;
  // The middle of a drawn segment lies on the thread's line. The loop has no break, so the last
  // segment counts; with none, `on` stays empty and the assertion below stops the test.
  for (const HemImageElement& e : HemBuildThreadImage(HEM_global(), graph->Geometry(), *HEM_global().vReal.FindById(id)))
    if (e.flags & HIE_SEGMENT) on = wl::TPoint{(e.p1.x + e.p2.x) / 2, (e.p1.y + e.p2.y) / 2};
  ASSERT_TRUE(on);
  HemThreadTip expected;
  ASSERT_TRUE(ComposeThreadTip(HEM_global(), id, expected));
  EXPECT_EQ(wl::RequestWindowTip(*graph, *on), expected.text);
  // Makes sure that the two equal texts do hold the lateness and are not both without it.
  EXPECT_NE(expected.text.find(ResourceText(kLate).narrow), std::string::npos);
  EXPECT_EQ(wl::RequestWindowTip(*graph, {2, 2}), "") << "no thread there";
}

}  // namespace
