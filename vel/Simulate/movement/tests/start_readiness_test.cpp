// Whether a standing unit may start: placed, with traction (or a repair
// vehicle), its start second come, and neither held back (a wagon check-up,
// a recovery train not cleared to run, the pause after a stop) nor
// forbidden (its fault, failed brakes while it stands).
#include <gtest/gtest.h>

#include <functional>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Lgk/FaultStateRegistry.h"
#include "movement/TrainNumbers.h"
#include "movement/UnitSnapshot.h"
#include "movement/Waiting.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

class StartReadiness : public TrackFixture {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    GameClock::Instance().Set(SimSecond(), 0);
  }
  // Destroyed after the game, whose fault registry points at it.
  ActionSet stopOnly_;
  GameSlots game_;
};

TEST_F(StartReadiness, AStandingUnitIsReadyOnlyWithNothingHoldingItBack) {
  const int32_t now = SimSecond();
  struct Case {
    const char* what;
    std::function<void(recstore::PeRec&)> change;
    bool heldBack, forbidden, ready;
  } cases[] = {
      {"a train with its locomotive", [](recstore::PeRec&) {}, false, false, true},
      {"its start second still to come", [now](recstore::PeRec& r) { r.T_BEG = now + 1; }, false, false, false},
      {"off the track", [](recstore::PeRec& r) { r.G_PE = r.H_PE = r.SG_PE = r.SH_PE = 0; }, false, false, false},
      {"waiting outside: the sections ahead of both ends",
       [](recstore::PeRec& r) { r.G_PE = r.H_PE = 0; }, false, false, true},
      {"a head without its tail", [](recstore::PeRec& r) { r.H_PE = r.SH_PE = 0; }, false, false, false},
      {"a group of wagons", [](recstore::PeRec& r) { r.TIP_PE = 1, r.FEATURES = 0; }, false, false, false},
      {"a repair vehicle without a locomotive", [](recstore::PeRec& r) { r.TIP_PE = 9, r.FEATURES = 0; }, false,
       false, true},
      {"a wagon check-up running", [now](recstore::PeRec& r) { r.TIME_CHECK_UP = now + 60; }, true, false, false},
      {"a wagon check-up ending now", [now](recstore::PeRec& r) { r.TIME_CHECK_UP = now; }, false, false, true},
      {"a recovery train not cleared to run", [](recstore::PeRec& r) { r.TIP_PE = 8; }, true, false, false},
      {"a recovery train cleared to run", [](recstore::PeRec& r) { r.TIP_PE = 8, r.OSOTM_PE = 0x04; }, false, false,
       true},
      // A shunting unit's pause after its stop is 5 s, a train's 120 s.
      {"a shunting unit 4 s after its stop",
       [now](recstore::PeRec& r) { r.TIP_PE = 1, r.OSOTM_PE = 0x08, r.TIMEORIGSTOP = now - 4; }, true, false, false},
      {"a shunting unit 5 s after its stop",
       [now](recstore::PeRec& r) { r.TIP_PE = 1, r.OSOTM_PE = 0x08, r.TIMEORIGSTOP = now - 5; }, false, false, true},
      {"a train 5 s after its stop", [now](recstore::PeRec& r) { r.OSOTM_PE = 0x08, r.TIMEORIGSTOP = now - 5; },
       true, false, false},
      {"failed brakes, standing", [](recstore::PeRec& r) { r.FEATURES |= kPeBrakesFailed; }, false, true, false},
      {"failed brakes, moving",
       [now](recstore::PeRec& r) { r.FEATURES |= kPeBrakesFailed, r.T_BEG = now, r.V_BEG = r.V_END = 20; }, false,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recstore::PeRec pe = OnSection("3П", "3СП", "", 100, 20);
    pe.T_BEG = now;
    c.change(pe);
    CPe unit(Create(pe));
    EXPECT_EQ(IsStartHeldBack(unit), c.heldBack);
    EXPECT_EQ(IsStartForbidden(unit), c.forbidden);
    EXPECT_EQ(IsReadyToStart(unit), c.ready);
    UnitSnapshot snapshot;
    snapshot.Clear();
    snapshot.Fill(unit, "");
    EXPECT_EQ(int{qz::Value(snapshot.ready)}, c.ready ? 1 : 0) << "the snapshot shows the same answer";
    RemoveUnitFromModel(unit, 0, true);
  }
}

// A fault that lets the unit only stop forbids its start until the fault
// releases it.
TEST_F(StartReadiness, AFaultThatForbidsTheStartKeepsTheUnitFromBeingReady) {
  StartFaultService();
  FaultStateRegistry& registry = GetFaultManager()->Registry();
  recstore::PeRec pe = OnSection("3П", "3СП", "", 100, 20);
  pe.T_BEG = SimSecond();
  const CPe unit(Create(pe));
  stopOnly_.Assign({kUnitStop});
  registry.PutUnit(unit.address, &stopOnly_);
  EXPECT_TRUE(IsStartForbidden(unit));
  EXPECT_FALSE(IsStartHeldBack(unit));
  EXPECT_FALSE(IsReadyToStart(unit));
  registry.ReleaseUnit(unit.address, 1);
  EXPECT_FALSE(IsStartForbidden(unit));
  EXPECT_TRUE(IsReadyToStart(unit));
}

}  // namespace
