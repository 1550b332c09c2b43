// Simulated units kept in step with a physical layout on the sample
// polygon: Березино's IIП and Ч3П bound to the layout in two pieces each,
// locomotive 1001 a layout train, and the reports going the road of the
// driver's lines (the layout binding, the timed commands 31 and 32, the
// simulation's drain of them).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Layout/LayoutLines.h"
#include "Layout/LayoutModel.h"
#include "Layout/LayoutRegistry.h"
#include "Layout/Spotting.h"
#include "frame/ModelHooks.h"
#include "Simulate/TimedCommandQueue.h"
#include "movement/Coupling.h"
#include "movement/LayoutSync.h"
#include "movement/Places.h"
#include "movement/MovementServices.h"
#include "Simulate/SpeedScale.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/text_utils.h"
#include "track_fixture.h"

namespace {

class LayoutSyncTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    const std::string description = dir_.Write("layout.ini",
                                               "[ДрайверМакета]\r\nлокомотивы=1001\r\n"
                                               "[Секции1]\r\nIIП=50\r\nЧ3П=50\r\n");
    UseSettings(StoreSettings() + "[Файлы]\r\nописание_макета=" + description + "\r\n");
    BuildLayoutModel();
    InstallModelHooks();
    savedSpeed_ = GameClock::Instance().Speed();
    GameClock::Instance().SetSpeed(1);
  }
  void TearDown() override {
    GameClock::Instance().SetSpeed(savedSpeed_);
    Layout().Clear();
    kTimedCommandQueueSlot->Clear();
    UnassignedSectionList().Clear();
    TrackFixture::TearDown();
  }

  // A train with the layout's locomotive 1001, running on 4СП towards IIП.
  static DbAddr TrainBeforeIIP(int32_t head, int32_t speed) {
    recstore::PeRec pe = OnSection("4СП", "IIП", "", head, 100);
    pe.V_BEG = pe.V_END = speed;
    pe.T_BEG = SimSecond();
    pe.KODF_PE = static_cast<int16_t>(speed);
    pe.V_LIMIT = speed;
    const DbAddr at = Create(pe);
    AddMember(at, MemberLocomotive(1001));
    return at;
  }
  // The driver's report of IIП's piece at the entry from 4СП (or the other).
  static void ReportIIP(bool entry, bool occupied) {
    const bool seenFrom4 = AdjacencyNeighbours(A("IIП")).first == A("4СП");
    const bool firstPiece = entry == seenFrom4;
    LayoutReport r;
    r.occupied = occupied;
    r.station = 1;
    r.section = "IIП";
    r.fromPercent = firstPiece ? 0 : 50;
    r.toPercent = firstPiece ? 50 : 100;
    LayoutDriverLine(FormatLayoutReport(r));
    DrainTimedCommands();
  }
  DbAddr FrozenBeforeIIP();
  DbAddr LeavingIIP(int32_t tail);
  DbAddr TailFrozenOnIIP();
  static bool Frozen(DbAddr at) { return (CPe(at).FEATURES & kPeFrozenForLayout) != 0; }
  static std::optional<MovementEvent> Pending(DbAddr unit, int32_t type) {
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit) && e.type == type) return e;
    return std::nullopt;
  }

  int32_t savedSpeed_ = 1;
};

TEST_F(LayoutSyncTest, TheDescriptionBindsTheSectionsAndTheTrain) {
  EXPECT_TRUE(IsLayoutBoundSection(A("IIП")));
  EXPECT_TRUE(IsLayoutBoundSection(A("Ч3П")));
  EXPECT_FALSE(IsLayoutBoundSection(A("4СП")));
  EXPECT_TRUE(HasLayoutTrain(1001));
  EXPECT_FALSE(HasLayoutTrain(2001));
  const SectionPieces pieces = SectionPieces::Load(A("4СП"), A("IIП"));
  ASSERT_EQ(pieces.pieces.size(), 2u);
  EXPECT_EQ(pieces.pieces[0], (PiecePercents{0, 50}));
  EXPECT_EQ(pieces.pieces[1], (PiecePercents{50, 100}));
  EXPECT_TRUE(pieces.occupied.empty());
}

// The head reaches the joint to IIП while the layout reports nothing
// there: the unit freezes, waiting 40 real seconds for the occupation. The
// report of the entry piece puts the head at the joint and makes the step
// at once.
TEST_F(LayoutSyncTest, AHeadEventAtABoundSectionWaitsForTheEntryPiece) {
  const DbAddr at = TrainBeforeIIP(10, 36);
  CPe unit(at);
  OnChangeSpeed(unit);
  RunUntil(SimSecond() + 2, [](int32_t) {});
  ASSERT_TRUE(Frozen(at)) << "10 m at 36 km/h takes one second";
  const std::optional<MovementEvent> timeout = Pending(at, 29);
  ASSERT_TRUE(timeout.has_value());
  EXPECT_EQ(timeout->value1, 1) << "an occupation is awaited";
  EXPECT_EQ(qz::Value(CPe(at).G_PE), A("4СП"));

  ReportIIP(true, true);
  const CPe entered(at);
  EXPECT_FALSE(Frozen(at));
  EXPECT_EQ(qz::Value(entered.G_PE), A("IIП")) << "the head step was made at once";
  EXPECT_FALSE(Pending(at, 29).has_value()) << "the time-out is gone";
  EXPECT_TRUE(entered.IsMoving());
}

// The unit frozen at the joint to IIП awaits both of IIП's pieces (wait
// markers, due when the wait would time out).
DbAddr LayoutSyncTest::FrozenBeforeIIP() {
  const DbAddr at = TrainBeforeIIP(10, 36);
  CPe unit(at);
  OnChangeSpeed(unit);
  RunUntil(SimSecond() + 2, [](int32_t) {});
  EXPECT_TRUE(Frozen(at));
  std::vector<MovementEvent> awaited;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    if (e.unit == static_cast<int32_t>(at) && e.type == 24) awaited.push_back(e);
  EXPECT_EQ(awaited.size(), 2u) << "the two pieces of IIП beyond the joint";
  const int32_t length = SectionLength(A("IIП"));
  for (size_t i = 0; i < awaited.size(); ++i) {
    EXPECT_EQ(awaited[i].value1, static_cast<int32_t>(A("4СП")));
    EXPECT_EQ(awaited[i].value2, static_cast<int32_t>(A("IIП")));
    EXPECT_EQ(awaited[i].second, Pending(at, 29) ? Pending(at, 29)->second : -1);
    EXPECT_NEAR(awaited[i].value3, length * (i == 0 ? 25 : 75) / 100, 1) << "the middle from 4СП's side";
  }
  return at;
}

// The layout reports the far piece: the real train is ahead, and the
// waiting unit catches up with its head on that piece, logging what it did
// not wait for.
TEST_F(LayoutSyncTest, AWaitingUnitCatchesUpWithTheTrainAhead) {
  const DbAddr at = FrozenBeforeIIP();
  ASSERT_FALSE(HasFailure());
  ReportIIP(false, true);
  const CPe after(at);
  EXPECT_FALSE(Frozen(at));
  EXPECT_EQ(qz::Value(after.G_PE), A("IIП"));
  EXPECT_EQ(qz::Value(after.PG_PE), A("4СП"));
  EXPECT_LE(after.HeadJointDistance(), SectionLength(A("IIП")) / 2) << "the head stands on the far piece";
  EXPECT_NE(Serious().find("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: "), std::string::npos);
  EXPECT_TRUE(UnassignedSectionList().Sections().empty());
}

// IIП bound in three pieces, 0-25, 25-75 and 75-100: the head runs into
// IIП and freezes at the boundary of the middle piece, awaiting it and the
// far one. The layout then reports the far piece: the real train ran
// ahead, past the middle piece's report, and the head catches up onto the
// far piece instead of being held again short of the middle one.
TEST_F(LayoutSyncTest, AHeadFrozenInsideASectionCatchesUpOntoAFartherPiece) {
  dir_.Write("layout.ini", "[ДрайверМакета]\r\nлокомотивы=1001\r\n[Секции1]\r\nIIП=25,75\r\n");
  BuildLayoutModel();
  const bool seenFrom4 = AdjacencyNeighbours(A("IIП")).first == A("4СП");
  // The piece `k` counted from 4СП's side.
  auto report = [&](int k) {
    const int32_t bounds[] = {0, 25, 75, 100};
    LayoutReport r;
    r.occupied = true;
    r.station = 1;
    r.section = "IIП";
    r.fromPercent = seenFrom4 ? bounds[k] : 100 - bounds[k + 1];
    r.toPercent = seenFrom4 ? bounds[k + 1] : 100 - bounds[k];
    LayoutDriverLine(FormatLayoutReport(r));
    DrainTimedCommands();
  };
  const DbAddr at = TrainBeforeIIP(10, 36);
  CPe unit(at);
  OnChangeSpeed(unit);
  RunUntil(SimSecond() + 2, [](int32_t) {});
  ASSERT_TRUE(Frozen(at));
  report(0);
  ASSERT_EQ(qz::Value(CPe(at).G_PE), A("IIП"));
  const int32_t length = SectionLength(A("IIП"));
  // A quarter of IIП at 10 m/s, and a little more.
  RunUntil(SimSecond() + length / 40 + 3, [](int32_t) {});
  ASSERT_TRUE(Frozen(at)) << "the head waits at the middle piece";
  ASSERT_GE(CPe(at).HeadJointDistance(), length * 3 / 4 - 2);
  int awaited = 0;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    awaited += e.unit == static_cast<int32_t>(at) && e.type == 24 ? 1 : 0;
  ASSERT_EQ(awaited, 2) << "the middle and the far piece";

  report(2);
  const CPe after(at);
  EXPECT_FALSE(Frozen(at));
  EXPECT_FALSE(Pending(at, 29).has_value()) << "the time-out is gone";
  EXPECT_EQ(qz::Value(after.G_PE), A("IIП"));
  EXPECT_LE(after.HeadJointDistance(), length / 4) << "the head stands on the far piece";
  EXPECT_NE(Serious().find("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: "), std::string::npos) << Serious();
  EXPECT_TRUE(UnassignedSectionList().Sections().empty());
}

// Without the markers (gone when the unit stops) the same report moves no
// unit: IIП goes to the train-spotting list as an unknown occupation, once,
// and leaves it when the layout reports it wholly free.
TEST_F(LayoutSyncTest, AnOccupationNoUnitAwaitsGoesToTheSpottingList) {
  const DbAddr at = FrozenBeforeIIP();
  ASSERT_FALSE(HasFailure());
  MovementEventQueue::Instance().RemoveUnitEventsOfType(static_cast<int32_t>(at), 24);
  ReportIIP(false, true);
  EXPECT_TRUE(Frozen(at));
  EXPECT_EQ(qz::Value(CPe(at).G_PE), A("4СП"));
  EXPECT_EQ(Serious().find("НЕ ДОЖДАЛИСЬ"), std::string::npos);
  EXPECT_EQ(UnassignedSectionList().Sections(), (std::vector<uint32_t>{A("IIП")}));
  ReportIIP(false, true);
  EXPECT_EQ(UnassignedSectionList().Sections().size(), 1u) << "listed once";
  ReportIIP(false, false);
  EXPECT_TRUE(UnassignedSectionList().Sections().empty()) << "IIП is free again";
}

// A train at 36 km/h leaving IIП for 2СП, its head 30 m into 2СП and its
// tail on IIП `tail` metres before the joint to 2СП, both of IIП's pieces
// reported occupied before it is made.
DbAddr LayoutSyncTest::LeavingIIP(int32_t tail) {
  ReportIIP(true, true);
  ReportIIP(false, true);
  recstore::PeRec pe = OnSection("IIП", "2СП", "4СП", tail, static_cast<int16_t>(tail + 30));
  pe.PG_PE = A("IIП");
  pe.G_PE = A("2СП");
  pe.SG_PE = AdjacencyNext(A("IIП"), A("2СП"));
  pe.DISTANCEG_TO_JOINT = SectionLength(A("2СП")) - 30;
  pe.DISTANCEH_TO_JOINT = tail;
  pe.V_BEG = pe.V_END = 36;
  pe.T_BEG = SimSecond();
  pe.KODF_PE = 36;
  pe.V_LIMIT = 36;
  const DbAddr at = Create(pe);
  AddMember(at, MemberLocomotive(1001));
  return at;
}

// The tail reaches the boundary inside IIП while the layout still reports
// its piece occupied: the unit freezes awaiting the release, and its tail
// awaits IIП's far piece (wait marker 26).
DbAddr LayoutSyncTest::TailFrozenOnIIP() {
  const int32_t length = SectionLength(A("IIП"));
  EXPECT_GT(SectionLength(A("2СП")), 30);
  const DbAddr at = LeavingIIP(length / 2 + 10);
  CPe unit(at);
  OnChangeSpeed(unit);
  EXPECT_TRUE(Pending(at, 25).has_value()) << "the tail's boundary inside IIП";
  RunUntil(SimSecond() + 3, [](int32_t) {});
  EXPECT_TRUE(Frozen(at)) << "10 m at 36 km/h takes about a second";
  const std::optional<MovementEvent> timeout = Pending(at, 29);
  if (!timeout.has_value()) {
    ADD_FAILURE() << "no time-out";
    return at;
  }
  EXPECT_EQ(timeout->value1, 0) << "a release is awaited";
  std::vector<MovementEvent> awaited;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    if (e.unit == static_cast<int32_t>(at) && e.type == 26) awaited.push_back(e);
  EXPECT_EQ(awaited.size(), 1u) << "the far piece of IIП, seen from 4СП";
  for (const MovementEvent& e : awaited) {
    EXPECT_EQ(e.value1, static_cast<int32_t>(A("4СП")));
    EXPECT_EQ(e.value2, static_cast<int32_t>(A("IIП")));
    EXPECT_NEAR(e.value3, length * 75 / 100, 1);
    EXPECT_EQ(e.second, timeout->second);
  }
  EXPECT_EQ(qz::Value(CPe(at).H_PE), A("IIП"));
  return at;
}

// The release of the tail's own piece lets it go on past the boundary.
TEST_F(LayoutSyncTest, AFrozenTailAwaitsTheReleaseOfItsOwnPiece) {
  const DbAddr at = TailFrozenOnIIP();
  ASSERT_FALSE(HasFailure());
  ReportIIP(true, false);
  const CPe after(at);
  EXPECT_FALSE(Frozen(at));
  EXPECT_FALSE(Pending(at, 29).has_value()) << "the time-out is gone";
  EXPECT_TRUE(after.IsMoving());
  EXPECT_LT(after.TailJointDistance(), SectionLength(A("IIП")) / 2) << "the tail past the boundary";
  EXPECT_EQ(Serious().find("НЕ ДОЖДАЛИСЬ"), std::string::npos) << Serious();
}

// The layout reports the far piece released while the frozen tail still
// holds the piece before it: the real train is ahead. The unit awaits
// that piece (wait marker 26), so its tail catches up past IIП onto 2СП, where the head is, just behind the
// joint; the error log names what it did not wait for.
TEST_F(LayoutSyncTest, AWaitingTailCatchesUpOntoTheHeadsSection) {
  const DbAddr at = TailFrozenOnIIP();
  ASSERT_FALSE(HasFailure());
  ReportIIP(false, false);
  const CPe unit(at);
  EXPECT_FALSE(Frozen(at));
  EXPECT_FALSE(Pending(at, 29).has_value());
  EXPECT_EQ(qz::Value(unit.PH_PE), A("IIП"));
  EXPECT_EQ(qz::Value(unit.H_PE), A("2СП"));
  EXPECT_EQ(qz::Value(unit.SH_PE), qz::Value(unit.SG_PE)) << "head and tail on 2СП, heading one way";
  EXPECT_LE(unit.TailJointDistance(), std::lround(SectionLength(A("2СП")) * 0.99));
  EXPECT_GT(unit.TailJointDistance(), unit.HeadJointDistance());
  EXPECT_EQ(unit.LEN_PE, unit.LengthOverSections()) << "the length follows the ends";
  EXPECT_NE(Serious().find("НЕ ДОЖДАЛИСЬ ОСВОБОЖДЕНИЯ СЕКЦИЙ: "), std::string::npos) << Serious();
}

// The time-out after 40 real seconds: with the clock at factor 0 it is due
// now and fires in the same step; the unit stops and the error log names
// the awaited pieces.
TEST_F(LayoutSyncTest, WithSpeedFactorZeroTheTimeOutFiresInTheSameStep) {
  struct Case {
    int32_t factor;
    int32_t due;  // seconds after the freeze
  };
  for (const Case c : {Case{1, 40}, Case{2, 80}, Case{0, 0}}) {
    SCOPED_TRACE(c.factor);
    MovementEventQueue::Instance().Clear();
    GameClock::Instance().SetSpeed(c.factor);
    const DbAddr at = TrainBeforeIIP(300, 36);
    CPe unit(at);
    const int32_t now = SimSecond();
    unit.FreezeForLayout(true);
    const std::optional<MovementEvent> timeout = Pending(at, 29);
    ASSERT_TRUE(timeout.has_value());
    EXPECT_EQ(timeout->second, now + c.due);
    EXPECT_DOUBLE_EQ(timeout->exact, now + c.due);
    if (c.factor == 0) {
      ProcessDueMovementEvents();
      SimSecond() = now;
      EXPECT_FALSE(Frozen(at));
      EXPECT_FALSE(CPe(at).IsMoving()) << "the unit stopped";
      const std::string log = Serious();
      EXPECT_NE(log.find("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: "), std::string::npos) << log;
    }
    recstore::SetCurrentRecord(at);
    recstore::DeleteRecord();
  }
}

// The speed sent to the layout's train is 10 × the metres run in one real
// second; a moving unit that accelerates gets at least 5, the layout's own
// marker acceleration 1 does not.
TEST_F(LayoutSyncTest, TheModelSpeedIsTenTimesTheMetresOfARealSecond) {
  struct Case {
    int32_t speed, acceleration, factor, expected;
  };
  for (const Case c : {Case{36, 0, 1, 100}, Case{36, 0, 2, 200}, Case{72, 0, 1, 200}, Case{3, 0, 1, 5},
                       Case{3, 300, 1, 5}, Case{0, 1, 1, 0}, Case{36, 1, 1, 100}, Case{0, 0, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.speed) + " km/h, a = " + std::to_string(c.acceleration) + ", k = " +
                 std::to_string(c.factor));
    GameClock::Instance().SetSpeed(c.factor);
    CPe unit;
    static_cast<recstore::PeRec&>(unit) = OnSection("4СП", "IIП", "", 300, 100);
    unit.V_BEG = unit.V_END = c.speed;
    unit.SPEEDING_UP_ACC = c.acceleration;
    unit.T_BEG = SimSecond();
    unit.viewTime = SimSecond();
    EXPECT_EQ(unit.ModelSpeed(), c.expected);
  }
}

// The operator's speed scale multiplies the speed sent to the layout; a
// moving unit still creeps at 5, even at scale 0.
TEST_F(LayoutSyncTest, TheSpeedScaleMultipliesTheModelSpeed) {
  struct Case {
    float scale;
    int32_t speed, acceleration, expected;
  };
  GameClock::Instance().SetSpeed(1);
  for (const Case c : {Case{1.0f, 36, 0, 100}, Case{2.5f, 36, 0, 250}, Case{0.5f, 72, 0, 100}, Case{0.1f, 36, 0, 10},
                       Case{5.0f, 36, 0, 500}, Case{0.0f, 36, 0, 5}, Case{0.0f, 0, 0, 0}, Case{0.3f, 3, 0, 5}}) {
    SCOPED_TRACE(std::to_string(c.scale) + " x " + std::to_string(c.speed) + " km/h, a = " +
                 std::to_string(c.acceleration));
    SpeedScaleRecord().trainSpeedFactor = c.scale;
    CPe unit;
    static_cast<recstore::PeRec&>(unit) = OnSection("4СП", "IIП", "", 300, 100);
    unit.V_BEG = unit.V_END = c.speed;
    unit.SPEEDING_UP_ACC = c.acceleration;
    unit.T_BEG = SimSecond();
    unit.viewTime = SimSecond();
    EXPECT_EQ(unit.ModelSpeed(), c.expected);
  }
  SpeedScaleRecord().trainSpeedFactor = 1.0f;
}

// A standing unit that the layout moves keeps the marker acceleration 1
// through a re-plan, and is stopped again when the hold ends.
TEST_F(LayoutSyncTest, AUnitHeldByTheLayoutKeepsTheMarkerAcceleration) {
  recstore::PeRec pe = OnSection("IIП", "2СП", "", 300, 100);
  pe.KODF_PE = 60;
  pe.V_LIMIT = 60;
  const DbAddr at = Create(pe);
  AddMember(at, MemberLocomotive(1001));
  CPe unit(at);
  ASSERT_FALSE(unit.IsMoving());
  unit.HoldForLayout(recstore::G_PE, recstore::G_PE);
  EXPECT_EQ(qz::Value(unit.SPEEDING_UP_ACC), 1);
  EXPECT_NE(unit.FEATURES & kPeHeldByLayout, 0);
  OnChangeSpeed(unit);
  unit.Reload();
  EXPECT_EQ(qz::Value(unit.SPEEDING_UP_ACC), 1) << "the re-plan kept it";
  unit.ReleaseLayoutHold();
  EXPECT_EQ(unit.FEATURES & kPeHeldByLayout, 0);
  EXPECT_FALSE(unit.IsMoving());
}

// A standing unit found by its tail at an occupation is turned round while
// the layout holds it, and back when the hold ends with it standing.
TEST_F(LayoutSyncTest, AUnitFoundByTheOtherEndIsTurnedRoundForTheHold) {
  const DbAddr at = Create(OnSection("IIП", "2СП", "", 300, 100));
  CPe unit(at);
  const int32_t before = unit.KODN_PE;
  unit.FEATURES |= kPeHeldByLayout;
  unit.HoldForLayout(recstore::G_PE, recstore::H_PE);
  EXPECT_NE(qz::Value(unit.KODN_PE), before);
  unit.StopUnit();
  unit.ReleaseLayoutHold();
  EXPECT_EQ(qz::Value(unit.KODN_PE), before);
}

// The driver's lines that the binding refuses change nothing and are said
// in the error log.
TEST_F(LayoutSyncTest, ARefusedReportChangesNothing) {
  for (const std::string line : {"OCCUPIED 1 XYZ 0 50", "OCCUPIED 1 4СП 0 50", "OCCUPIED 1 IIП 0 150",
                                 "OCCUPIED 1 IIП 60 40", "BUSY 1 IIП 0 50", "OCCUPIED 1 IIП 0"}) {
    SCOPED_TRACE(line);
    LayoutDriverLine(AnsiToUtf8(line));
    EXPECT_EQ(kTimedCommandQueueSlot->Size(), 0u);
    EXPECT_TRUE(SectionPieces::Load(A("4СП"), A("IIП")).occupied.empty());
  }
  EXPECT_NE(Serious().find("Макет: строка"), std::string::npos);
}

// The distance rule of a placement over the occupied span, for the ends
// not yet placed (-1).
TEST(OccupiedSpan, TheEndsOfAUnitOverTheReportedPieces) {
  struct Case {
    const char* what;
    int32_t head, tail, length, a0, a4, gap, b0, b4;
    int32_t wantHead, wantTail;
  };
  const Case cases[] = {
      {"a unit shorter than the gap", -1, -1, 500, 0, 100, 800, 900, 1000, 99, 901},
      {"longer than both pieces: head a0 + 1, the other end kept", -1, 0, 1000, 0, 100, 0, 100, 200, 1, 0},
      {"longer than both pieces, tail from the head", -1, -1, 1000, 0, 100, 0, 100, 200, 1, 199},
      {"split in halves", -1, -1, 60, 0, 100, 0, 100, 200, 70, 130},
      {"split, the short first piece holds its half", -1, -1, 60, 0, 20, 0, 20, 220, 10, 70},
      {"split, the short last piece holds its half", -1, -1, 60, 0, 200, 0, 200, 220, 130, 210},
      {"head placed within its piece", -1, 5, 60, 0, 100, 0, 100, 200, 40, 5},
      {"head beyond its piece", -1, 5, 160, 0, 100, 0, 100, 200, 1, 5},
      {"tail after a placed head", 90, -1, 60, 0, 100, 0, 100, 200, 90, 170},
      {"tail beyond its piece", 50, -1, 60, 0, 100, 0, 100, 200, 50, 199},
      {"nothing to place", 30, 40, 60, 0, 100, 0, 100, 200, 30, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t head = c.head, tail = c.tail;
    ApplyOccupiedSpan(head, tail, c.length, c.a0, c.a4, c.gap, c.b0, c.b4);
    EXPECT_EQ(head, c.wantHead);
    EXPECT_EQ(tail, c.wantTail);
  }
}

// An empty list takes the unit off the track; a list of one bound section
// puts it on that section between the pieces the layout reports.
TEST_F(LayoutSyncTest, APlacementFollowsTheReportedSections) {
  const DbAddr at = Create(OnSection("Ч3П", "4СП", "", 300, 100));
  CPe unit(at);
  unit.PlaceOnReportedSections({});
  unit.Reload();
  EXPECT_TRUE(unit.IsOffTrack());
  EXPECT_EQ(qz::Value(unit.SG_PE), 0u);
  EXPECT_EQ(qz::Value(unit.OUT_OF_OBSCURE_PE), 1);
  EXPECT_EQ(qz::Value(unit.LEN_PE), 100) << "nothing else is cleared";
  EXPECT_EQ(LayoutRelevantUnits(), std::vector<DbAddr>{at}) << "a unit taken off the track matters for the layout";

  // Both pieces of IIП reported: a unit of 100 m, shorter than the section.
  ReportIIP(true, true);
  ReportIIP(false, true);
  unit.PlaceOnReportedSections({A("IIП")});
  unit.Reload();
  EXPECT_EQ(qz::Value(unit.G_PE), A("IIП"));
  EXPECT_EQ(qz::Value(unit.H_PE), A("IIП"));
  EXPECT_EQ(qz::Value(unit.OUT_OF_OBSCURE_PE), 0);
  EXPECT_EQ(unit.FEATURES & kPeOffTrack, 0);
  EXPECT_GE(qz::Value(unit.DISTANCEG_TO_JOINT), 0);
  EXPECT_EQ(unit.DISTANCEH_TO_JOINT - unit.DISTANCEG_TO_JOINT, 100) << "the unit's length between its ends";
  EXPECT_TRUE(unit.MatchesLayoutOccupancy()) << "no layout locomotive: always";
  EXPECT_EQ(LayoutRelevantUnits(), std::vector<DbAddr>{at});
}

// The layout tracks its train where the unit of its locomotive is placed,
// head first, and forgets it when the unit is taken off the track; a
// locomotive that has no layout train is not tracked.
TEST_F(LayoutSyncTest, ThePlacedTrainIsTrackedByTheLayout) {
  const DbAddr at = Create(OnSection("Ч3П", "4СП", "", 300, 100));
  AddMember(at, MemberLocomotive(1001));
  AddMember(at, MemberLocomotive(2001));
  ReportIIP(true, true);
  CPe unit(at);
  unit.PlaceOnReportedSections({A("IIП")});
  EXPECT_EQ(Layout().TrackedSections(1001), (std::vector<uint32_t>{A("IIП")}));
  EXPECT_TRUE(Layout().TrackedSections(2001).empty());
  unit.Reload();
  unit.PlaceOnReportedSections({A("4СП"), A("IIП")});
  unit.Reload();
  const std::vector<uint32_t> tracked = Layout().TrackedSections(1001);
  ASSERT_EQ(tracked.size(), 2u);
  EXPECT_EQ(tracked.front(), qz::Value(unit.G_PE)) << "head first, as placed";
  EXPECT_EQ(tracked.back(), qz::Value(unit.H_PE));
  unit.PlaceOnReportedSections({});
  EXPECT_TRUE(Layout().TrackedSections(1001).empty());
}

// A unit with the layout's locomotive matches the layout only where the
// layout reports its whole stretch occupied. IIП is 850 m long, its two
// pieces 425 m each; the unit of 100 m stands with its head h metres
// before the joint to 2СП, so it covers 750 - h to 850 - h seen from 4СП:
// the far piece for h 300, the near one (the entry from 4СП) for h 600,
// both for h 375.
TEST_F(LayoutSyncTest, AUnitWithALayoutLocomotiveMatchesWhereTheLayoutReportsItsStretch) {
  struct Case {
    int32_t head;
    bool nearOccupied, farOccupied, matches;
  };
  const Case cases[] = {
      {300, true, true, true},   {300, false, true, true},   {300, true, false, false}, {300, false, false, false},
      {600, true, false, true},  {600, false, true, false},  {375, true, false, false}, {375, false, true, false},
      {375, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " near " << c.nearOccupied << " far " << c.farOccupied);
    // The layout's pieces first: the unit then stands where it was put.
    ReportIIP(true, c.nearOccupied);
    ReportIIP(false, c.farOccupied);
    const DbAddr at = Create(OnSection("IIП", "2СП", "4СП", c.head, 100));
    AddMember(at, MemberLocomotive(1001));
    const CPe unit(at);
    EXPECT_EQ(unit.MatchesLayoutOccupancy(), c.matches);
    // Without the layout's locomotive the layout does not matter.
    const DbAddr plain = Create(OnSection("IIП", "2СП", "4СП", c.head, 100));
    AddMember(plain, MemberLocomotive(2001));
    EXPECT_TRUE(CPe(plain).MatchesLayoutOccupancy());
  }
}

// The wagon pool gives its wagons in order, only those of the kind asked
// for (numbers from 10000000 up are loaded); a dissolved unit's members go
// to the pools and the locomotive back into a unit.
TEST_F(LayoutSyncTest, LooseStockComesFromThePoolsInTheirOrder) {
  const DbAddr at = Create(OnSection("IIП", "2СП", "", 300, 20));
  LooseStock& pools = RollingStockLists();
  pools = {};
  const DbAddr w1 = MemberWagon(1), w2 = MemberWagon(2), w3 = MemberWagon(3);
  pools.wagons = {w1, w2, w3};
  CPe unit(at);
  unit.TakeWagonsFromPool(2, false);
  unit.Reload();
  EXPECT_EQ(unit.LEN_PE, 20 + 2 * 14);
  EXPECT_EQ(pools.wagons, std::vector<DbAddr>{w3});
  std::vector<DbAddr> members;
  for (const CPe::Member& m : unit.Members()) members.push_back(m.address);
  EXPECT_EQ(members, (std::vector<DbAddr>{w1, w2}));

  const DbAddr loaded = MemberWagon(10000001);
  pools.wagons.insert(pools.wagons.begin(), loaded);
  unit.TakeWagonsFromPool(2, false);
  EXPECT_EQ(pools.wagons, (std::vector<DbAddr>{loaded, w3})) << "a wagon of the other kind blocks its round";
  unit.TakeWagonsFromPool(1, true);
  EXPECT_EQ(pools.wagons, std::vector<DbAddr>{w3});

  const DbAddr loco = MemberLocomotive(77);
  pools.locomotives = {loco};
  unit.Reload();
  unit.TakeLocomotiveFromPool(loco);
  EXPECT_TRUE(LooseLocomotives().empty());
  EXPECT_NE(unit.FEATURES & kPeHasLocomotive, 0);
  unit.DissolveIntoPools();
  EXPECT_EQ(LooseLocomotives(), std::vector<DbAddr>{loco});
  EXPECT_EQ(pools.wagons, (std::vector<DbAddr>{w3, w1, w2, loaded})) << "w3, then the unit's wagons in its order";
  pools = {};
}

// Procedure 9 refuses with 3, and cuts nothing, a unit that stands with its
// head or its tail on a section bound to the layout; the same unit on 4СП
// alone is cut. Each case is a shunting unit of its own number with two
// locomotives, the unit's number and 2500 more.
TEST_F(LayoutSyncTest, AUnitOnTheLayoutIsNotUncoupled) {
  constexpr int32_t kLayoutBound = 3;
  const int32_t lengthIIP = SectionLength(A("IIП"));
  struct Case {
    const char* what;
    int32_t number;
    std::function<void(recstore::PeRec&)> place;  // over a unit on 4СП heading for IIП
    int32_t answer;
  } cases[] = {
      {"on 4СП", 51, [](recstore::PeRec&) {}, kUncoupleDone},
      {"its head on IIП", 52,
       [&](recstore::PeRec& pe) {
         pe.G_PE = A("IIП");
         pe.PG_PE = A("4СП");
         pe.SG_PE = AdjacencyNext(A("4СП"), A("IIП"));
         pe.DISTANCEG_TO_JOINT = lengthIIP - 10;
         pe.DISTANCEH_TO_JOINT = 30;
       },
       kLayoutBound},
      {"its tail on IIП", 53,
       [&](recstore::PeRec& pe) {
         pe = OnSection("IIП", "2СП", "4СП", 10, 40);
         pe.PG_PE = A("IIП");
         pe.G_PE = A("2СП");
         pe.SG_PE = AdjacencyNext(A("IIП"), A("2СП"));
         pe.DISTANCEG_TO_JOINT = SectionLength(A("2СП")) - 30;
       },
       kLayoutBound},
      {"wholly on IIП", 54, [](recstore::PeRec& pe) { pe = OnSection("IIП", "2СП", "4СП", 100, 40); }, kLayoutBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recstore::PeRec pe = OnSection("4СП", "IIП", "", 200, 40);
    c.place(pe);
    pe.NOMER_PE = c.number;
    pe.TIP_PE = 1;
    const DbAddr at = Create(pe);
    const DbAddr first = MemberLocomotive(c.number), second = MemberLocomotive(2500 + c.number);
    AddMember(at, first);
    AddMember(at, second);
    ASSERT_EQ(UnitBoundToLayout(CPe(at)), c.answer == kLayoutBound);

    EXPECT_EQ(rpcuncouplePe(c.number, 2500 + c.number, 1), c.answer);
    std::vector<DbAddr> members;
    for (const CPe::Member& m : CPe(at).Members()) members.push_back(m.address);
    CPe cut;
    if (c.answer == kUncoupleDone) {
      EXPECT_EQ(members, std::vector<DbAddr>{first});
      EXPECT_TRUE(cut.FindByNumber(2500 + c.number)) << "the cut-off locomotive is a unit of its own";
    } else {
      EXPECT_EQ(members, (std::vector<DbAddr>{first, second}));
      EXPECT_EQ(qz::Value(CPe(at).LEN_PE), 40);
      EXPECT_FALSE(cut.FindByNumber(2500 + c.number));
    }
  }
}

}  // namespace
