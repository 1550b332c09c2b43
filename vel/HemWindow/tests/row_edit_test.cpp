// The edit of a station row of the event-time column: the times typed, the
// thread's events after the edit, and the end of the edit that keeps or
// undoes it; on the column of a real layout the focus leaving a row applies
// it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemRowEdit.h"
#include "HemWindow/HemWindows.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Checks how typed times reach a thread's events, first on plain copies and then through the edit
// fields of a laid-out column. HemTypedTime turns a text into a moment, HemRowWorkingCopy puts a
// row's two times into a copy of the events, and HemApplyRowEdit carries that copy into the
// thread. In the column, a changed row is applied when it loses the focus, which sets
// kHemModeEditOpen and leaves a backup in the global object. kHemMsgEndThreadEdit then asks
// whether to keep the change, and either answer clears both. Moments are seconds, with H9 as 09:00
// of day 0.
constexpr time_t H9 = 9 * 3600;
constexpr int32_t A = 12340, B = 12350, C = 12360, D = 12370;

// A typed text has no date, so the day is chosen by nearness to the event. For 00:10 beside an
// event at 23:50 the next day is 20 minutes away and the same day 23 hours 40 minutes, so the next
// day wins. A minute other than the event's own starts at second 0: 09:32 beside 09:30:17 gives
// 09:32:00. The hour may have one digit, but 24:00, 09:60 and trailing characters give no value.
TEST(HemTypedTime, ATextReadsTheMinuteOfTheEventsDayOrTheNearestDay) {
  const time_t day = 20 * 86400;
  struct Case {
    const char* text;
    time_t near;
    std::optional<time_t> want;
  } cases[] = {
      {"09:30", day + H9 + 1800 + 17, day + H9 + 1800 + 17},  // the event's own minute keeps its seconds
      {"09:32", day + H9 + 1800 + 17, day + H9 + 1920},
      {"9:05", day + H9 + 1800, day + H9 + 300},
      {"00:10", day + 23 * 3600 + 3000, day + 86400 + 600},  // past midnight: the next day
      {"23:50", day + 600, day - 600},                       // before midnight: the day before
      {"", day, std::nullopt},
      {"24:00", day, std::nullopt},
      {"09:60", day, std::nullopt},
      {"09:30x", day, std::nullopt},
      {"ab", day, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(HemTypedTime(c.text, c.near), c.want) << c.text;
}

class HemRowEditTest : public HemGameTest {
 protected:
  // Formed at A, a stay at B from 09:10 to 09:20, a pass at C at 09:30 and
  // one at D at 09:38, each with the runs between; a predicted run at the
  // end.
  static HemThreadCopy Train() {
    HemThreadCopy s;
    s.events = {Event(ha_FORMED, H9, A),          Event(ha_MOVE, H9 + 300, A, B),
                Event(ha_STOP, H9 + 600, B),      Event(ha_START, H9 + 1200, B),
                Event(ha_MOVE, H9 + 1500, B, C),  Event(ha_THROUGH, H9 + 1800, C),
                Event(ha_MOVE, H9 + 2100, C, D),  Event(ha_THROUGH, H9 + 2280, D),
                Event(ha_MOVE, H9 + 2700, D, A),  Event(ha_MOVE, H9 + 3000, D, A)};
    // The first 9 of the 10 events are facts; the run at index 9 is the predicted one that an
    // applied edit drops.
    s.fact = 9;
    s.record.ThId = 7;
    return s;
  }
  struct Step {
    int64_t cat, moment, esr;
  };
  // Reduces each event to its category, moment and first station, so a run is told by the station
  // it leaves and its second station is not compared.
  static std::vector<Step> Steps(const HemThreadCopy& s) {
    std::vector<Step> out;
    for (const HemEvent& e : s.events) out.push_back({e.Cat, e.Moment, e.ESR});
    return out;
  }
  // Step is a member of this class, so argument-dependent lookup finds this friend; comparing two
  // vectors of Step relies on that.
  friend bool operator==(const Step& a, const Step& b) {
    return a.cat == b.cat && a.moment == b.moment && a.esr == b.esr;
  }
};

TEST_F(HemRowEditTest, TheRowsTimesGoIntoTheThreadAndTheEventsAroundThemFollow) {
  // Events outside the row give way when a new time passes them. With the start at C put at 09:40,
  // the run at 09:35 is 300 seconds too early and goes to 09:40, the pass at D goes from 09:38 to
  // 09:43, and the run at 09:45 stays. A stop cannot go back over the run before it: 09:02 is
  // raised to 09:05.
  struct Case {
    const char* what;
    // For a pass both indexes name the same event. Splitting it makes 10 events out of the 9 facts
    // and joining a stop with its start makes 8, so fact is checked against the new size.
    int first, last;  // the row's events in the train
    time_t t1, t2;
    std::vector<Step> want;
  } cases[] = {
      {"the stay moved", 2, 3, H9 + 720, H9 + 1320,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_STOP, H9 + 720, B}, {ha_START, H9 + 1320, B},
        {ha_MOVE, H9 + 1500, B}, {ha_THROUGH, H9 + 1800, C}, {ha_MOVE, H9 + 2100, C}, {ha_THROUGH, H9 + 2280, D},
        {ha_MOVE, H9 + 2700, D}}},
      {"a start after the run that followed it takes the run along", 2, 3, H9 + 600, H9 + 1620,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_STOP, H9 + 600, B}, {ha_START, H9 + 1620, B},
        {ha_MOVE, H9 + 1620, B}, {ha_THROUGH, H9 + 1800, C}, {ha_MOVE, H9 + 2100, C}, {ha_THROUGH, H9 + 2280, D},
        {ha_MOVE, H9 + 2700, D}}},
      {"a stop before the run ahead of it is kept after that run", 2, 3, H9 + 120, H9 + 1200,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_STOP, H9 + 300, B}, {ha_START, H9 + 1200, B},
        {ha_MOVE, H9 + 1500, B}, {ha_THROUGH, H9 + 1800, C}, {ha_MOVE, H9 + 2100, C}, {ha_THROUGH, H9 + 2280, D},
        {ha_MOVE, H9 + 2700, D}}},
      {"equal arrival and departure become one pass", 2, 3, H9 + 900, H9 + 900,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_THROUGH, H9 + 900, B}, {ha_MOVE, H9 + 1500, B},
        {ha_THROUGH, H9 + 1800, C}, {ha_MOVE, H9 + 2100, C}, {ha_THROUGH, H9 + 2280, D}, {ha_MOVE, H9 + 2700, D}}},
      {"a pass given a stay becomes a stop and a start", 5, 5, H9 + 1800, H9 + 1980,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_STOP, H9 + 600, B}, {ha_START, H9 + 1200, B},
        {ha_MOVE, H9 + 1500, B}, {ha_STOP, H9 + 1800, C}, {ha_START, H9 + 1980, C}, {ha_MOVE, H9 + 2100, C},
        {ha_THROUGH, H9 + 2280, D}, {ha_MOVE, H9 + 2700, D}}},
      {"a stay past what follows moves the events that come too early by as much", 5, 5, H9 + 1800, H9 + 2400,
       {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_STOP, H9 + 600, B}, {ha_START, H9 + 1200, B},
        {ha_MOVE, H9 + 1500, B}, {ha_STOP, H9 + 1800, C}, {ha_START, H9 + 2400, C}, {ha_MOVE, H9 + 2400, C},
        {ha_THROUGH, H9 + 2580, D}, {ha_MOVE, H9 + 2700, D}}},
  };
  for (const Case& c : cases) {
    HemThreadCopy s = Train();
    // These are copies because applying the edit changes s.events, while the row's events must
    // still be given with their old content.
    const HemEvent e1 = s.events[size_t(c.first)], e2 = s.events[size_t(c.last)];
    const std::vector<HemEvent> w = HemRowWorkingCopy(s, e1, e2, c.t1, c.t2);
    ASSERT_FALSE(w.empty()) << c.what;
    ASSERT_TRUE(HemApplyRowEdit(s, w, e1, e2, H9 + 3600)) << c.what;
    EXPECT_EQ(Steps(s), c.want) << c.what;
    EXPECT_EQ(s.fact, int32_t(s.events.size())) << c.what << ": the predicted run is dropped";
  }
}

TEST_F(HemRowEditTest, EventsTheThreadNoLongerHoldsChangeNothing) {
  HemThreadCopy s = Train();
  // It shares category and moment with the stop at B but lies at D, so a match on those two alone
  // would wrongly find it.
  const HemEvent stranger = Event(ha_STOP, H9 + 600, D);
  EXPECT_TRUE(HemRowWorkingCopy(s, stranger, stranger, H9, H9).empty());
  const std::vector<HemEvent> w = HemRowWorkingCopy(s, s.events[2], s.events[3], H9 + 700, H9 + 1300);
  // A stranger at either end of the row or an empty working copy is refused, and the thread stays
  // whole: even the predicted run is not dropped.
  EXPECT_FALSE(HemApplyRowEdit(s, w, stranger, s.events[3], H9 + 3600));
  EXPECT_FALSE(HemApplyRowEdit(s, w, s.events[2], stranger, H9 + 3600));
  EXPECT_FALSE(HemApplyRowEdit(s, {}, s.events[2], s.events[3], H9 + 3600));
  EXPECT_EQ(Steps(s), Steps(Train()));
  EXPECT_EQ(s.fact, 9);
}

class HemRowEditColumnTest : public HemGraphColumnTest {
 protected:
  void SetUp() override {
    HemGraphColumnTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    wl::testing::BoxLog().clear();
    // The graph's question: its text kept, answered with answer_.
    wl::testing::SetModalHook([this](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      wl::TWindow* text = wl::testing::FindControl(w, 160);
      // A window without the question's text is recorded too, so it still counts in asked_ and
      // fails the text comparison.
      asked_.push_back(text ? wl::testing::TextOf(*text) : std::string("<no question>"));
      EXPECT_TRUE(wl::testing::Click(w, answer_ == wl::IDYES ? wl::IDOK : wl::IDCANCEL));
    });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    HemGraphColumnTest::TearDown();
  }
  // Types the two times ("hh:mm") into the row's hours and minutes fields
  // and moves the focus on to the graph, as the dispatcher does.
  void TypeAndLeave(THemLayoutTime& row, const std::string& first, const std::string& second) {
    // Both texts need two digits on each side of the colon, since they are cut at fixed places:
    // "09:32" gives "09" and "32". The row and its fields are read again after the focus has left,
    // so filling the column anew must keep these objects alive.
    TTimeLayout& one = *row.FirstLayout();
    TTimeLayout& two = *row.SecondLayout();
    one.HoursEdit()->SetFocus();
    wl::testing::Pump();
    EXPECT_TRUE(row.Editing()) << "the row is white while a field has the focus";
    EXPECT_EQ(one.GetBkColor(), wl::Rgb(255, 255, 255)) << "and so are its entries";
    one.HoursEdit()->SetText(first.substr(0, 2).c_str());
    one.MinutesEdit()->SetFocus();
    wl::testing::Pump();
    one.MinutesEdit()->SetText(first.substr(3, 2).c_str());
    two.HoursEdit()->SetFocus();
    wl::testing::Pump();
    EXPECT_TRUE(row.Editing()) << "moving between the row's fields keeps the edit";
    two.HoursEdit()->SetText(second.substr(0, 2).c_str());
    two.MinutesEdit()->SetFocus();
    wl::testing::Pump();
    two.MinutesEdit()->SetText(second.substr(3, 2).c_str());
    layout_->Graph()->SetFocus();
    wl::testing::Pump();
    EXPECT_FALSE(row.Editing());
    EXPECT_EQ(one.GetBkColor(), wl::Rgb(192, 192, 192)) << "the entries are grey again";
  }
  int answer_ = wl::IDYES;
  std::vector<std::string> asked_;
};

TEST_F(HemRowEditColumnTest, LeavingAnEditedRowChangesTheThreadAndRefusingTheQuestionRestoresItExactly) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  const std::vector<HemEvent> before = EventsOf(id);
  THemLayoutTime* a = EditRowOfA(id);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Text(), "09:30 - 09:40");

  // Unchanged times leave no edit open.
  TypeAndLeave(*a, "09:30", "09:40");
  EXPECT_FALSE(g.options & kHemModeEditOpen);
  EXPECT_FALSE(g.backupCopy);

  TypeAndLeave(*a, "09:32", "09:45");
  const std::optional<wl::TPoint> drawn = layout_->Graph()->EventPointById(id, 0);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->x, layout_->Graph()->TimeToX(H9 + 1920)) << "the graph draws the thread as changed";
  std::vector<HemEvent> after = EventsOf(id);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].Moment, H9 + 1920);
  EXPECT_EQ(after[1].Moment, H9 + 2700);
  EXPECT_EQ(after[2].Moment, H9 + 2700) << "the run that followed the start goes with it";
  EXPECT_TRUE(g.options & kHemModeEditOpen);
  ASSERT_TRUE(g.backupCopy);
  EXPECT_FALSE(g.workingCopy) << "the working copy goes once carried into the thread";
  EXPECT_EQ(layout_->Column()->Rows()[0]->Text(), "09:32 - 09:45") << "the rows are filled again";

  // A second change of the same edit keeps the first backup.
  TypeAndLeave(*layout_->Column()->Rows()[0], "09:33", "09:45");
  // Had this change replaced the backup, the refusal below would bring back 09:32 instead of
  // 09:30.
  EXPECT_EQ(EventsOf(id)[0].Moment, H9 + 1980);

  answer_ = wl::IDNO;
  layout_->Column()->SendMessage(kHemMsgEndThreadEdit, id);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], reinterpret_cast<const char*>(u8"Сохранить изменённые времена нити?"));
  EXPECT_EQ(EventsOf(id), before) << "undone from the backup copy, byte for byte";
  ASSERT_TRUE(layout_->Graph()->EventPointById(id, 0));
  EXPECT_EQ(layout_->Graph()->EventPointById(id, 0)->x, layout_->Graph()->TimeToX(H9 + 1800));
  EXPECT_FALSE(g.options & kHemModeEditOpen);
  EXPECT_FALSE(g.backupCopy);

  // With no edit open the end asks nothing.
  layout_->Column()->SendMessage(kHemMsgEndThreadEdit, id);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(HemRowEditColumnTest, AFirstTimeAfterTheSecondMovesTheSecondAndKeepingTheEditKeepsTheThread) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemLayoutTime* a = EditRowOfA(id);
  ASSERT_NE(a, nullptr);
  // The second time is raised to the first, 09:50, and a stay with equal ends joins into one pass.
  // That leaves two events, the pass and the run after it, both at H9 + 3000.
  TypeAndLeave(*a, "09:50", "09:45");
  const std::vector<HemEvent> after = EventsOf(id);
  ASSERT_EQ(after.size(), 2u) << "a stay of no time at A is a pass";
  EXPECT_EQ(after[0].Cat, uint32_t(ha_THROUGH));
  EXPECT_EQ(after[0].Moment, H9 + 3000);
  EXPECT_EQ(after[1].Moment, H9 + 3000);
  EXPECT_EQ(layout_->Column()->Rows()[0]->Text(), "09:50 - 09:50");

  answer_ = wl::IDYES;
  layout_->Column()->SendMessage(kHemMsgEndThreadEdit, id);
  EXPECT_EQ(asked_.size(), 1u);
  // The thread is compared with its state before the question, so keeping the edit must not shift
  // the times again.
  EXPECT_EQ(EventsOf(id), after);
  EXPECT_FALSE(g.backupCopy);
  EXPECT_FALSE(g.options & kHemModeEditOpen);
  for (const THemLayoutTime* row : layout_->Column()->Rows()) EXPECT_FALSE(row->Filled()) << "the rows are hidden";
}

TEST_F(HemRowEditColumnTest, AThreadRemovedDuringItsEditLeavesNothingToUndo) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemLayoutTime* a = EditRowOfA(id);
  ASSERT_NE(a, nullptr);
  TypeAndLeave(*a, "09:31", "09:41");
  ASSERT_TRUE(g.backupCopy);
  // Removing the thread drops its backup at once. The end message still carries the old id, but
  // with nothing to restore it asks no question and just closes the edit.
  g.vReal.RemoveById(id);
  EXPECT_FALSE(g.backupCopy);
  layout_->Column()->SendMessage(kHemMsgEndThreadEdit, id);
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(g.options & kHemModeEditOpen);
}

}  // namespace
