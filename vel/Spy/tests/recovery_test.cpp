// The identity recovery on the sample's Березино against the field: train 2
// stands alone on IIП heading for its first neighbour; a nameless train
// appears on that neighbour heading the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "Se/StationIdentity.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyRecovery.h"
#include "Spy/SpyUnit.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpyRecoveryTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
    ASSERT_TRUE(ProfileWriteString("настройка", "ВосстановлениеПоездов", "вкл"));
    SpyReadAnalysisSettings();
    ASSERT_TRUE(SpyTable().recoveryOn);
    beyond_ = AdjacencyNext(track_, ahead_);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen);
    ASSERT_TRUE(u.WriteBack());
  }
  static SpyObjectStatus& StatusOf(recstore::DbAddr section) {
    return *SpyStatusAt(static_cast<uint32_t>(Index(section)));
  }
  // A nameless train on the neighbour ahead of train 2, heading on, opened
  // there at `opened`.
  recstore::DbAddr Appeared(int32_t opened) {
    return PlaceUnit({.on = ahead_, .ahead = beyond_, .changed = opened, .openedAt = ahead_, .opened = opened});
  }
  static bool Exists(recstore::DbAddr unit) {
    SpyUnitRecord u;
    return u.Read(unit);
  }
  static int32_t Number(recstore::DbAddr unit) {
    SpyUnitRecord u;
    return u.Read(unit) ? static_cast<int32_t>(u.Image().NOMER_PE) : -1;
  }
  // Train 2 is frozen on IIП, which shows free under it.
  void FreezeTrain() {
    StatusOf(track_).status = kSpyLs;
    last_ = SpyFreezeUnit(unit_, false);
  }
  recstore::DbAddr beyond_ = 0;
  int last_ = -1;
};

// The direction table: pairs of station numbers in either order, odd and
// even; a pair without its second number or with a zero station is logged
// and left out.
TEST_F(SpyRecoveryTest, TheDirectionTableGivesTheDirectionOfAnOrderedStationPair) {
  SpyTable().directions.clear();
  EXPECT_TRUE(SpyAddDirectionPairs("1-2", 1));
  EXPECT_FALSE(SpyAddDirectionPairs("2-1,\r\n3-, 0-1", 2));
  const int32_t a = StationCodeByIndex(1), b = StationCodeByIndex(2);
  EXPECT_EQ(SpyDirection(a, b), 1);
  EXPECT_EQ(SpyDirection(b, a), 2);
  EXPECT_EQ(SpyDirection(a, a), 0);
  EXPECT_EQ(SpyTable().directions.size(), 2u);
  EXPECT_NE(testsupport::ReadFile(dir_ / "model" / "serious.err").find("неверная пара станций \"3-\""),
            std::string::npos);
}

// A train frozen on its section gives its identity to a train that appears
// beside it within 600 s, and is forgotten; at 601 s, or with another unit
// standing between them, the new train stays nameless and is listed as
// appeared.
TEST_F(SpyRecoveryTest, ANewTrainTakesTheIdentityOfOneFrozenBesideItShortlyBefore) {
  FreezeTrain();
  ASSERT_EQ(last_, 0);
  ASSERT_EQ(SpyTable().frozen.size(), 1u);
  struct Case {
    int32_t after;
    bool between;
    bool taken;
  } cases[] = {{601, false, false}, {600, true, false}, {600, false, true}};
  for (const Case& c : cases) {
    recstore::DbAddr blocker = 0;
    if (c.between) {
      // The new train stands beyond a unit on the neighbour.
      blocker = PlaceUnit({.kind = 1, .on = ahead_});
      ASSERT_NE(blocker, 0u);
    }
    const recstore::DbAddr fresh = Appeared(kTen + c.after);
    if (c.between) {
      SpyUnitRecord u;
      ASSERT_TRUE(u.Read(fresh));
      const recstore::DbAddr further = AdjacencyNext(ahead_, beyond_);
      u.SetPosition(beyond_, further, beyond_, further);
      u.Edit().ADDOPEN_PE = beyond_;
      ASSERT_TRUE(u.WriteBack());
    }
    GameClock::Instance().Set(kTen + c.after, 0);
    EXPECT_EQ(SpyRecoverNewUnit(fresh), c.taken ? 0 : 1) << c.after << c.between;
    EXPECT_EQ(Number(fresh), c.taken ? 2 : 0) << c.after << c.between;
    EXPECT_EQ(Exists(unit_), !c.taken) << c.after << c.between;
    const auto& appeared = SpyTable().appeared;
    EXPECT_EQ(std::count_if(appeared.begin(), appeared.end(), [&](const SpyRecoveryRecord& r) { return r.unit == fresh; }),
              c.taken ? 0 : 1)
        << c.after << c.between;
    if (SpyUnitRecord u; u.Read(fresh) && !c.taken) {
      SpyDropUnitRecords(fresh, 1);
      u.Release();
    }
    if (blocker != 0) SpyForgetUnit(blocker, -1);
  }
  EXPECT_TRUE(SpyTable().frozen.empty());
}

// The identity taken over keeps the frozen train's marked-text field byte
// for byte: a code behind a zero flag byte is not lost, and the train's
// index comes along.
TEST_F(SpyRecoveryTest, TheTakenIdentityKeepsTheFrozenTrainsCodeBehindAZeroFlagByte) {
  {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    recstore::PackMarkedText(u.Edit().LITER_PE, 0, "1180");
    std::memset(u.Edit().INDEX_PE, 0, sizeof u.Edit().INDEX_PE);
    std::memcpy(u.Edit().INDEX_PE, "0001 002 0003", 13);
    ASSERT_TRUE(u.WriteBack());
  }
  FreezeTrain();
  ASSERT_EQ(last_, 0);
  const recstore::DbAddr fresh = Appeared(kTen + 30);
  GameClock::Instance().Set(kTen + 30, 0);
  ASSERT_EQ(SpyRecoverNewUnit(fresh), 0);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(fresh));
  EXPECT_EQ(qz::Value(u.Image().NOMER_PE), 2);
  EXPECT_EQ(std::string(u.Image().LITER_PE, sizeof u.Image().LITER_PE), std::string("\0" "1180\0", 6));
  EXPECT_EQ(std::string(u.Image().INDEX_PE, strnlen(u.Image().INDEX_PE, sizeof u.Image().INDEX_PE)), "0001 002 0003");
}

// A unit placed on an occupied neighbour without one (the haul's Ч3П, next
// to Березино's 4СП) is a train that appeared there: it takes the identity
// of train 2, frozen on Ч2П behind it, before it steps into 4СП.
TEST_F(SpyRecoveryTest, AUnitPlacedOnTheNeighbourOfAnOccupiedSectionTakesTheFrozenTrainsIdentity) {
  const recstore::DbAddr haul = Section("Ч2П"), near = Section("Ч3П"), entered = Section("4СП");
  ASSERT_EQ(AdjacencyNext(haul, near), entered);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  u.SetPosition(haul, near, haul, near);
  ASSERT_TRUE(u.WriteBack());
  StatusOf(haul).status = kSpyLs;
  ASSERT_EQ(SpyFreezeUnit(unit_, false), 0);
  ASSERT_EQ(SpyTable().frozen.size(), 1u);
  // A nameless locomotive recorded on Ч3П, which is occupied but not
  // explained by it.
  const recstore::DbAddr placed = PlaceUnit({.kind = 1, .on = near, .ahead = entered, .changed = kTen});
  ASSERT_NE(placed, 0u);
  StatusOf(near).status = kSpyLz;
  GameClock::Instance().Set(kTen + 30, 0);
  ModelMemory::Instance().StateView()[static_cast<size_t>(Index(entered))] = 1;
  EXPECT_EQ(SpyTrackOccupied(entered, false), kSpyHandled);
  EXPECT_FALSE(Exists(unit_));
  EXPECT_EQ(Number(placed), 2);
  ASSERT_TRUE(u.Read(placed));
  EXPECT_EQ(u.Head(), entered);
  EXPECT_TRUE(SpyTable().frozen.empty());
}

// The other way round: a train that appeared first takes the identity of
// the train frozen beside it within 60 s; the frozen one is forgotten and
// the freeze answers so. With the recovery off nothing is listed.
TEST_F(SpyRecoveryTest, AFrozenTrainGivesItsIdentityToOneThatAppearedBesideItJustBefore) {
  const recstore::DbAddr fresh = Appeared(kTen);
  EXPECT_EQ(SpyRecoverNewUnit(fresh), 1);
  ASSERT_EQ(SpyTable().appeared.size(), 1u);
  GameClock::Instance().Set(kTen + 60, 0);
  FreezeTrain();
  EXPECT_EQ(last_, 1);
  EXPECT_FALSE(Exists(unit_));
  EXPECT_EQ(Number(fresh), 2);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(fresh));
  EXPECT_EQ(qz::Value(u.Image().ADDOPEN_PE), 0u);
  EXPECT_EQ(qz::Value(u.Image().TIMEOPEN_PE), 0);
  EXPECT_TRUE(SpyTable().appeared.empty());
  EXPECT_TRUE(SpyTable().frozen.empty());

  ASSERT_TRUE(ProfileWriteString("настройка", "ВосстановлениеПоездов", "выкл"));
  SpyReadAnalysisSettings();
  const recstore::DbAddr other = Appeared(kTen + 60);
  EXPECT_EQ(SpyRecoverNewUnit(other), 1);
  EXPECT_TRUE(SpyTable().appeared.empty());
}

// With the train graph running, as the sample's settings start it.
class SpyRecoveryGraphTest : public SpyRecoveryTest {
 protected:
  void SetUp() override {
    SpyRecoveryTest::SetUp();
    InstallModelHooks();
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
  }
  // The unit's thread in the executed graph, null for none.
  static const HemThread* ThreadOf(recstore::DbAddr unit) {
    Vect_thread& real = HEM_global().vReal;
    const int32_t index = real.IndexOfPe(static_cast<int32_t>(unit));
    return index < 0 ? nullptr : real.At(index);
  }
  static bool HasStopAt(recstore::DbAddr unit, int32_t moment) {
    const int32_t index = HEM_global().vReal.IndexOfPe(static_cast<int32_t>(unit));
    if (index < 0) return false;
    for (const HemEvent& e : HEM_global().vReal.Events(index))
      if (e.Cat == ha_STOP && e.Moment == moment) return true;
    return false;
  }
};

// Whichever of the two is recorded first, the train that takes train 2's
// identity carries train 2's thread: the stop train 2 made on IIП is in its
// thread, train 2's own thread has left the graph, and the taker's thread
// is marked as glued from two.
TEST_F(SpyRecoveryGraphTest, TheTrainFoundAgainCarriesTheLostTrainsThread) {
  for (const bool frozenFirst : {true, false}) {
    SCOPED_TRACE(frozenFirst ? "frozen first" : "appeared first");
    if (!frozenFirst) {
      // A fresh train 2 on IIП for the second round.
      unit_ = PlaceUnit({.number = 2, .on = track_, .ahead = ahead_, .changed = kTen});
      ASSERT_NE(unit_, 0u);
    }
    GameClock::Instance().Set(kTen, 0);
    HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
    ASSERT_NE(ThreadOf(unit_), nullptr);
    const uint16_t lost = ThreadOf(unit_)->ThId;
    ASSERT_TRUE(HasStopAt(unit_, kTen - 60));

    recstore::DbAddr fresh = 0;
    if (frozenFirst) {
      FreezeTrain();
      ASSERT_EQ(last_, 0);
      fresh = Appeared(kTen + 30);
      GameClock::Instance().Set(kTen + 30, 0);
      ASSERT_EQ(SpyRecoverNewUnit(fresh), 0);
    } else {
      fresh = Appeared(kTen);
      ASSERT_EQ(SpyRecoverNewUnit(fresh), 1);
      GameClock::Instance().Set(kTen + 30, 0);
      FreezeTrain();
      ASSERT_EQ(last_, 1);
    }
    EXPECT_EQ(Number(fresh), 2);
    EXPECT_FALSE(Exists(unit_));
    const HemThread* taken = ThreadOf(fresh);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(HasStopAt(fresh, kTen - 60));
    EXPECT_NE(taken->flags_data & TF_GLUED, 0u);
    EXPECT_EQ(HEM_global().vReal.IndexOf(lost), -1);

    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(fresh));
    HEM_global().vReal.RemoveAt(HEM_global().vReal.IndexOfPe(static_cast<int32_t>(fresh)));
    u.Release();
  }
}

// A train forgotten on IIП after coming off the haul: a train that
// appears beside it within 480 s takes its number and mass from the
// forgotten train's thread, which no longer names its unit, and carries
// that thread on.
TEST_F(SpyRecoveryGraphTest, ATrainAppearingWhereOneWasForgottenTakesItsThread) {
  {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.Edit().MASSA_PE = 3150;
    ASSERT_TRUE(u.WriteBack());
  }
  HemEventIntake(ha_MOVE, static_cast<int32_t>(unit_), Section("Ч2П"), kTen - 300, 0);
  HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
  ASSERT_NE(ThreadOf(unit_), nullptr);
  const uint16_t lost = ThreadOf(unit_)->ThId;
  int32_t from = 0, to = 0;
  ASSERT_TRUE(HemFindThreadForPe(static_cast<int32_t>(unit_), 0, from, to));
  // The new train heads back towards IIП; the table's direction of the
  // thread's last run is the one it heads in.
  const int32_t heading = SpyMovementParity(track_, ahead_);
  ASSERT_NE(heading, 0);
  SpyTable().directions = {{from, to, heading}};

  ASSERT_EQ(SpyForgetUnit(unit_, 1), 1);
  ASSERT_EQ(SpyTable().forgotten.size(), 1u);
  EXPECT_EQ(SpyTable().forgotten[0].thread, lost);
  const recstore::DbAddr fresh = Appeared(kTen + 400);
  {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(fresh));
    u.SetPosition(ahead_, track_, ahead_, track_);
    ASSERT_TRUE(u.WriteBack());
  }
  GameClock::Instance().Set(kTen + 400, 0);
  ASSERT_EQ(SpyRecoverNewUnit(fresh), 0);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(fresh));
  EXPECT_EQ(qz::Value(u.Image().NOMER_PE), 2);
  EXPECT_EQ(qz::Value(u.Image().MASSA_PE), 3150);
  EXPECT_TRUE(HasStopAt(fresh, kTen - 60));
  EXPECT_EQ(HEM_global().vReal.IndexOf(lost), -1);
  EXPECT_TRUE(SpyTable().forgotten.empty());
}

}  // namespace
