// The shunting work on the sample's siding: the plan a selection makes (its
// steps, its time, the tracks' capacity, keys that are no wagons of the
// yard), the work played front by front in game time, and pause, continue
// and cancel.
#include <gtest/gtest.h>

#include <algorithm>

#include "Net/ModelInterface.h"
#include "TrnYards/ShuntingWork.h"
#include "yard_fixture.h"

namespace {

// Most cases place wagons on a track, hand their addresses to PlanSide or StartWork, and step the
// game clock with Run to see what has happened by a given second. PlanSide writes marks and
// targets into the wagon records and fills yard->plan, a map from front number to that front's
// steps. StartWork raises the marks to 2 and sets end times, after which fronts are served one
// after another and leave the plan. PauseWork, ContinueWork and CancelWork act on that same plan.
// Results are read from the records, the log entries and the messages sent since a remembered
// count.
class ShuntingWork : public YardFixture {
 protected:
  TExhibitPath& Arrival() { return *yard->FindExhibitTrack(0); }
  TShippingFront& Front(int32_t number) { return *yard->FindFront(number); }
  // The messages of that kind sent since `before`.
  static std::vector<int32_t> Values(size_t before, int32_t kind) {
    std::vector<int32_t> values;
    for (const SentSidingMessage& m : SentSince(before))
      if (m.kind == kind) values.push_back(m.value);
    return values;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& entry : yard->entries) texts.push_back(entry.text);
    return texts;
  }
};

TEST_F(ShuntingWork, AdjacentWagonsForOneFrontMakeOneStep) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102, 20000103, 20000104, 20000105});
  struct Case {
    std::vector<size_t> positions;  // 1-based
    int32_t seconds;
  } const cases[] = {{{3, 4}, 180}, {{3, 5}, 360}, {{1, 2, 3}, 180}, {{1, 3, 5}, 540}};
  // A step costs 180 seconds and takes one unbroken run of wagons. Positions 3 and 4 make one run,
  // 180; 3 and 5 have a gap between them and need two steps, 360; 1, 3 and 5 need three, 540.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::vector<int32_t> selection;
    for (size_t p : c.positions) selection.push_back(w[p - 1]);
    EXPECT_EQ(PlanSide(*yard, selection, kSideExhibit), c.seconds);
    EXPECT_EQ(CountPlanSteps(yard->plan, 1), c.seconds / kPlanStepSeconds) << "the side's old steps replaced";
    for (size_t i = 0; i < w.size(); ++i) {
      // The cases run on the same wagons without a reset, so a wagon dropped from the selection
      // must lose its mark: position 4 is chosen in the first case and must read 0 in the second.
      const bool chosen = std::count(selection.begin(), selection.end(), w[i]) != 0;
      EXPECT_EQ(PnpWagon(w[i]).Mark(), chosen ? 1 : 0) << i;
    }
  }
  // An empty selection of the side takes its steps away.
  EXPECT_EQ(PlanSide(*yard, {}, kSideExhibit), 0);
  EXPECT_TRUE(yard->plan.empty());
}

TEST_F(ShuntingWork, TheOtherSidesStepsStay) {
  const std::vector<int32_t> waiting = Place(Arrival(), {20000101});
  const std::vector<int32_t> onFront = Place(Front(2), {40000101});
  ASSERT_EQ(PlanSide(*yard, onFront, kSideFronts), 180);
  ASSERT_EQ(PlanSide(*yard, waiting, kSideExhibit), 180);
  // Here -1 counts the steps of the whole plan: one for front 1 and one for front 2.
  EXPECT_EQ(CountPlanSteps(yard->plan, -1), 2);
  EXPECT_EQ(PlanSide(*yard, {}, kSideExhibit), 0);
  ASSERT_EQ(yard->plan.size(), 1u);
  // Wagons taken away from a front are planned under the number of the front they leave, though
  // their target is the arrival track.
  EXPECT_EQ(yard->plan.begin()->first, 2);
  EXPECT_EQ(yard->plan.begin()->second, (std::vector<PlanStep>{{1, onFront}}));
  EXPECT_EQ(PnpWagon(onFront[0]).Target(), Arrival().record);
}

TEST_F(ShuntingWork, AFrontTakesNoMoreThanItsCapacity) {
  Place(Front(1), {20000201, 20000202, 20000203, 20000204});
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  // A selection that does not fit is refused as a whole: not even the one wagon that would fit is
  // marked. Alone, that wagon makes 4 + 1 = 5 and is accepted below.
  EXPECT_EQ(PlanSide(*yard, {w[0], w[1]}, kSideExhibit), 0) << "4 + 2 > 5";
  EXPECT_TRUE(yard->plan.empty());
  EXPECT_EQ(PnpWagon(w[0]).Mark(), 0);
  EXPECT_EQ(PlanSide(*yard, {w[0]}, kSideExhibit), 180);
}

TEST_F(ShuntingWork, KeysThatAreNoWagonsOfTheYardPlanNothing) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  ASSERT_EQ(PlanSide(*yard, {w[0]}, kSideExhibit), 180);
  // A valid plan stands before the bad selections arrive. Unlike an empty selection, which takes
  // the side's steps away, a refused one must leave this plan and its mark as they are.
  const WorkPlan before = yard->plan;
  const int32_t outside = Unit(1, 60, 0, {20000301});
  const int32_t outsideWagon = PnpUnit(outside).Members(MemberKind::Wagons)[0];
  const std::vector<std::vector<int32_t>> selections = {
      {outsideWagon},              // a wagon of a unit outside the yard
      {Front(1).record},           // a pseudo-consist, not a wagon
      {0x7FFFFFF0},                // no record
      {w[1], w[1]},                // a wagon twice
      {w[0], w[1], w[0] + 1000},   // more keys than the yard has wagons
  };
  for (const auto& selection : selections) {
    EXPECT_EQ(PlanSide(*yard, selection, kSideExhibit), 0);
    EXPECT_FALSE(StartWork(*yard, selection));
    EXPECT_EQ(yard->plan, before);
    EXPECT_EQ(PnpWagon(w[0]).Mark(), 1);
  }
  EXPECT_EQ(PnpWagon(outsideWagon).Target(), 0) << "nothing written";
}

TEST_F(ShuntingWork, TheWorkRunsFrontByFront) {
  // Wagons of type 2 go to front 1 and the one of type 6 to front 3, so the work has two fronts to
  // serve.
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102, 60000101});
  const size_t sent = SentSidingMessages().size();
  // StartWork makes the plan from the selection itself; no PlanSide call is needed first.
  ASSERT_TRUE(StartWork(*yard, w));
  EXPECT_EQ(WorkingFront(*yard), 1);
  for (int32_t unit : w) EXPECT_EQ(PnpWagon(unit).Mark(), 2);
  EXPECT_EQ(PnpWagon(w[0]).EndTime(), 36000 + 180);
  Run(1);
  ASSERT_FALSE(yard->entries.empty());
  EXPECT_EQ(yard->entries.back().text, "Начало маневровой работы");
  EXPECT_EQ(yard->entries.back().kind, 3);
  EXPECT_EQ(Values(sent, 3), std::vector<int32_t>{0});

  // With the Run(1) before it this reaches second 179 of 180, the last one at which front 1 may
  // not yet be reported.
  Run(178);
  EXPECT_TRUE(Values(sent, 4).empty()) << "the first front's two wagons take one step";
  Run(1);
  EXPECT_EQ(Values(sent, 4), std::vector<int32_t>{1});
  // The wagons have moved in the store, so the front's own list must be read again before it is
  // looked at.
  Front(1).Reload();
  ASSERT_EQ(Front(1).wagons.size(), 2u);
  EXPECT_EQ(Front(1).wagons[0].State(), 2) << "a loaded wagon is unloaded";
  EXPECT_EQ(Front(1).wagons[0].Mark(), 0);
  EXPECT_EQ(yard->entries.back().text, "Начало грузовых операций на фронте\"" + Front(1).Title() + "\"");
  EXPECT_EQ(yard->entries.back().wagons, "2/0 кр, всего 2/0");
  EXPECT_EQ(WorkingFront(*yard), 3);
  // The second front's time starts when the first one ends: 180 + 180 seconds after the start.
  EXPECT_EQ(PnpWagon(w[2]).EndTime(), 36000 + 360);

  Run(180);
  EXPECT_EQ(Values(sent, 4), (std::vector<int32_t>{1, 3}));
  // A work that runs to its end sends -1 with this kind; a cancelled one sends 0.
  EXPECT_EQ(Values(sent, 5), std::vector<int32_t>{-1});
  EXPECT_TRUE(yard->plan.empty());
  EXPECT_EQ(yard->servedFronts, (std::vector<int32_t>{1, 3}));
  const std::vector<std::string> texts = Texts();
  // The whole log is searched because the end of the work need not be its last entry.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Конец маневровой работы"), texts.end());
  EXPECT_TRUE(yard->workWagons.empty());
  EXPECT_FALSE(FrontWorkPending(*yard));
}

TEST_F(ShuntingWork, APausedWorkEndsItsFrontTheRemainingTimeAfterTheContinuation) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101});
  ASSERT_TRUE(StartWork(*yard, w));
  Run(80);
  PauseWork(*yard);
  EXPECT_FALSE(FrontWorkPending(*yard));
  // 80 of the 180 seconds are used up, so 100 are left. The pause must keep this remainder, since
  // the clock runs on for another 500 seconds.
  EXPECT_EQ(FrontWorkTime(*yard, 1), 100);
  EXPECT_EQ(FrontWorkTime(*yard, 2), 0) << "not in the plan";
  Run(500);
  EXPECT_FALSE(yard->plan.empty()) << "nothing moves while paused";
  const size_t sent = SentSidingMessages().size();
  ContinueWork(*yard);
  // 99 seconds after the continuation the front is still open; the next one completes the 100 that
  // were left.
  Run(99);
  EXPECT_TRUE(Values(sent, 4).empty());
  Run(1);
  EXPECT_EQ(Values(sent, 4), std::vector<int32_t>{1});
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Остановка маневровой работы"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Продолжение маневровой работы"), texts.end());
}

TEST_F(ShuntingWork, ACancelClearsMarksAndTargetsAndKeepsCargoStates) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  {
    PnpWagon done(w[1]);
    // The value 3 is a finished cargo state with no mark. It is saved before the work starts so
    // that the cancel has a state to preserve while it clears the mark.
    done.record.HREN_WAG = 3;
    ASSERT_TRUE(done.Save());
  }
  ASSERT_TRUE(StartWork(*yard, w));
  Run(10);
  const size_t sent = SentSidingMessages().size();
  CancelWork(*yard);
  EXPECT_TRUE(yard->plan.empty());
  EXPECT_FALSE(FrontWorkPending(*yard));
  for (int32_t unit : w) {
    EXPECT_EQ(PnpWagon(unit).Mark(), 0);
    EXPECT_EQ(PnpWagon(unit).Target(), 0);
    EXPECT_EQ(PnpWagon(unit).EndTime(), 0);
  }
  EXPECT_EQ(PnpWagon(w[1]).State(), 3);
  EXPECT_EQ(yard->entries.back().text, "Отмена маневровой работы");
  // The message about the cancel is looked for after one more second of game time, whereas the log
  // entry is there at once.
  Run(1);
  EXPECT_EQ(Values(sent, 5), std::vector<int32_t>{0});
  // 170 seconds of the step were left, so 400 would be more than enough for a leftover event to
  // fire.
  Run(400);
  EXPECT_TRUE(Values(sent, 4).empty()) << "no front work after the cancel";
}

}  // namespace

namespace {

// The model interface's routines do what the task and work windows ask:
// find the arrival track's pseudo-consist, list its wagons, plan, start,
// pause with the fronts' times, continue and cancel.
TEST_F(ShuntingWork, TheModelRoutinesPlanAndRunTheWork) {
  int32_t record = 0;
  ASSERT_EQ(model::rpcshipFindYardRecord(key.c_str(), 0, kTrackExhibit, &record), 1);
  EXPECT_EQ(record, Arrival().record);
  EXPECT_EQ(model::rpcshipFindYardRecord("ПНП9", 0, kTrackExhibit, &record), 0);
  // A failed search overwrites the output with 0, so the caller does not keep the address found
  // earlier.
  EXPECT_EQ(record, 0);

  const std::vector<int32_t> placed = Place(Arrival(), {20000101, 20000102, 20000103});
  int32_t size = 0;
  // The list is read in two calls: a null buffer asks for the size in bytes, 3 addresses of 4
  // bytes = 12, and the second call fills a buffer of that size.
  ASSERT_EQ(model::rpcgetDbSetRecords(Arrival().record, 2, 0, &size, nullptr), 1);
  ASSERT_EQ(size, 12);
  std::vector<int32_t> wagons(3);
  ASSERT_EQ(model::rpcgetDbSetRecords(Arrival().record, 2, size, &size, reinterpret_cast<char*>(wagons.data())), 1);
  EXPECT_EQ(wagons, placed);

  EXPECT_EQ(model::rpcshipSetFrontData(key.c_str(), kSideExhibit, 3, wagons.data()), 180);
  const int32_t foreign[] = {Front(1).record};
  EXPECT_EQ(model::rpcshipSetFrontData(key.c_str(), kSideExhibit, 1, foreign), 0);
  // This call answers 1 even when the selection is refused, so its result does not tell whether
  // work began; rpcshipCheck does.
  EXPECT_EQ(model::rpcshipSetYardData(key.c_str(), 1, foreign), 1);
  EXPECT_TRUE(yard->plan.empty() || !FrontWorkPending(*yard)) << "a foreign key starts nothing";
  EXPECT_EQ(model::rpcshipCheck(key.c_str()), 0);
  ASSERT_EQ(model::rpcshipSetYardData(key.c_str(), 3, wagons.data()), 1);
  EXPECT_EQ(model::rpcshipCheck(key.c_str()), 1);
  Run(60);

  // The filler 7 shows which elements get written. Only front 1 is in the plan and receives 180 -
  // 60 = 120; the other four keep their 7.
  std::vector<int32_t> times(5, 7);
  EXPECT_EQ(model::rpcshipWorkStart(key.c_str(), 4, times.data()), 0) << "one time per front";
  ASSERT_EQ(model::rpcshipWorkStart(key.c_str(), 5, times.data()), 1);
  EXPECT_EQ(times, (std::vector<int32_t>{120, 7, 7, 7, 7}));
  // rpcshipWorkStart has paused the work while handing out the times, and rpcshipTaskUpdate below
  // sets it going again.
  EXPECT_FALSE(FrontWorkPending(*yard));
  EXPECT_EQ(model::rpcshipTaskUpdate(key.c_str()), 1);
  EXPECT_TRUE(FrontWorkPending(*yard));
  EXPECT_EQ(model::rpcshipEscWork(key.c_str()), 1);
  EXPECT_TRUE(yard->plan.empty());
  EXPECT_EQ(model::rpcshipEscWork("ПНП9"), 1) << "without a yard too";
}

}  // namespace

namespace {

// A pupil whose workstation is gone leaves its siding free, and a work it
// had paused goes on.
TEST_F(ShuntingWork, ALostPupilReleasesItsSiding) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101});
  AddSidingOperator({"Ученик", key, 1});
  AddSidingOperator({"Ученик", key, 0});
  AddSidingOperator({"Другой", key, 2});
  ASSERT_TRUE(StartWork(*yard, w));
  Run(30);
  PauseWork(*yard);
  // Both entries under this name must go at once, while the other operator of the same siding
  // stays.
  ReleaseSidingsOf("Ученик");
  ASSERT_EQ(SidingOperators().size(), 1u);
  EXPECT_EQ(SidingOperators()[0].operatorName, "Другой");
  EXPECT_EQ(SidingOperatorName(key, 1), nullptr);
  EXPECT_TRUE(FrontWorkPending(*yard));
  // The pause came after 30 seconds, so 150 are left: after 149 the plan still stands, and one
  // more second empties it.
  Run(149);
  EXPECT_FALSE(yard->plan.empty());
  Run(1);
  EXPECT_TRUE(yard->plan.empty()) << "the front ends the seconds that were left after the release";

  // A work that runs is left as it is.
  const std::vector<int32_t> more = Place(Arrival(), {20000102});
  AddSidingOperator({"Ученик", key, 1});
  ASSERT_TRUE(StartWork(*yard, more));
  ReleaseSidingsOf("Ученик");
  EXPECT_TRUE(FrontWorkPending(*yard));
  // No time passes between the start and this check, so the full 180 seconds must still lie ahead.
  EXPECT_EQ(PnpWagon(more[0]).EndTime(), TQueueQuery::Now() + 180);
}

}  // namespace
