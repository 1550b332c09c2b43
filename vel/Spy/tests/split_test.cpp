// Dividing a unit at a freed section, handing its identity over, and the
// identity itself: on the sample's Березино, with unit 2 stretched from
// IIП over 2СП onto the haul beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Hem/HemReport.h"
#include "frame/ModelHooks.h"

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpySplitTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
    middle_ = Section("2СП");
    head_ = AdjacencyNext(track_, middle_);
    ASSERT_NE(head_, 0u);
    beyond_ = AdjacencyNext(middle_, head_);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(head_, beyond_, track_, middle_);
    ASSERT_TRUE(u.WriteBack());
  }
  std::string Logged() const {
    const std::filesystem::path err = dir_ / "model" / "serious.err";
    return std::filesystem::exists(err) ? testsupport::ReadFile(err) : std::string();
  }
  struct Place {
    recstore::DbAddr head, aheadOfHead, tail, aheadOfTail;
    bool operator==(const Place&) const = default;
  };
  static Place PlaceOf(const SpyUnitRecord& u) {
    return {u.Head(), u.AheadOfHead(), u.Tail(), u.AheadOfTail()};
  }
  recstore::DbAddr middle_ = 0, head_ = 0, beyond_ = 0;
};

// The part on the head side stays with the train; the new unit, a nameless
// kind 1, takes IIП; the freed section is vacated. Which neighbour is named
// first does not matter.
TEST_F(SpySplitTest, AUnitDividedAtAFreedSectionKeepsItsHeadPartAndANewUnitTakesTheTail) {
  const Place kept{head_, beyond_, head_, beyond_}, taken{track_, middle_, track_, middle_};
  for (const bool headFirst : {false, true}) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(head_, beyond_, track_, middle_);
    ASSERT_TRUE(u.WriteBack());
    const recstore::DbAddr fresh =
        headFirst ? u.SplitAt(middle_, head_, track_) : u.SplitAt(middle_, track_, head_);
    ASSERT_NE(fresh, 0u) << headFirst;
    SpyUnitRecord again, part;
    ASSERT_TRUE(again.Read(unit_));
    ASSERT_TRUE(part.Read(fresh));
    EXPECT_TRUE(PlaceOf(again) == kept) << headFirst;
    EXPECT_TRUE(PlaceOf(part) == taken) << headFirst;
    EXPECT_EQ(qz::Value(again.Image().NOMER_PE), 2);
    EXPECT_EQ(qz::Value(part.Image().NOMER_PE), 0);
    EXPECT_EQ(part.Kind(), 1);
    EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(middle_)))->status, kSpySw);
    // The board over IIП no longer shows the train's number.
    EXPECT_EQ(ShownBoards().count("№2"), 0u);
    part.Release();
  }
  // A neighbour from which the track leads to neither end: nothing changes.
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  u.SetPosition(head_, beyond_, track_, middle_);
  ASSERT_TRUE(u.WriteBack());
  EXPECT_EQ(u.SplitAt(middle_, Section("Н2П"), head_), 0u);
  EXPECT_NE(Logged().find("Нет возможности разделить подвижную единицу"), std::string::npos);
  SpyUnitRecord again;
  ASSERT_TRUE(again.Read(unit_));
  EXPECT_TRUE((PlaceOf(again) == Place{head_, beyond_, track_, middle_}));
}

// The tail part alone on IIП next to a locomotive recorded on the section
// beyond, which shows free: the locomotive ran onto IIП and is the tail
// part. It stands there heading for the divided section, IIП's board shows
// it, the section it left is vacated, and no new unit is left.
// Without the locomotive's section showing free (ZN) the new unit stays.
TEST_F(SpySplitTest, ATailPartNextToAUnitRecordedWhereTheFieldShowsFreeIsThatUnit) {
  const recstore::DbAddr outer = AdjacencyNext(middle_, track_);
  ASSERT_NE(outer, 0u);
  for (const int32_t status : {kSpyZn, kSpyLs}) {
    SCOPED_TRACE(status);
    const recstore::DbAddr loco = PlaceUnit({.number = 7, .kind = 1, .on = outer, .ahead = track_, .changed = kTen});
    ASSERT_NE(loco, 0u);
    *SpyStatusAt(static_cast<uint32_t>(Index(outer))) = {status, kTen, 0, 0};
    *SpyStatusAt(static_cast<uint32_t>(Index(track_))) = {kSpyZn, kTen, 0, 0};
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(head_, beyond_, track_, middle_);
    ASSERT_TRUE(u.WriteBack());
    const recstore::DbAddr taker = u.SplitAt(middle_, track_, head_);
    ASSERT_NE(taker, 0u);
    const std::vector<recstore::DbAddr> onTrack = UnitsOnSection(track_, 4);
    ASSERT_EQ(onTrack.size(), 1u);
    SpyUnitRecord again;
    ASSERT_TRUE(again.Read(unit_));
    EXPECT_TRUE((PlaceOf(again) == Place{head_, beyond_, head_, beyond_}));
    if (status == kSpyLs) {
      EXPECT_EQ(taker, loco);
      EXPECT_EQ(onTrack.front(), loco);
      SpyUnitRecord w;
      ASSERT_TRUE(w.Read(loco));
      EXPECT_TRUE((PlaceOf(w) == Place{track_, middle_, track_, middle_}));
      EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(outer)))->status, kSpySw);
      EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->status, kSpyZn);
      EXPECT_EQ(ShownBoards()["№2"], "лок");  // a locomotive's text
    } else {
      EXPECT_NE(taker, loco);
      EXPECT_EQ(onTrack.front(), taker);
      SpyUnitRecord part;
      ASSERT_TRUE(part.Read(taker));
      part.Release();
      SpyUnitRecord w;
      ASSERT_TRUE(w.Read(loco));
      w.Release();
    }
  }
}

// A section inside a unit's body that the field shows free divides the
// unit there, as the observers hear it from the redraw pass: the unit is
// found on the section though neither of its ends stands on it; the tail part
// on IIП becomes a unit of its own.
TEST_F(SpySplitTest, FreeingASectionInsideAUnitsBodyDividesTheUnitThere) {
  auto& memory = ModelMemory::Instance();
  for (const recstore::DbAddr s : {track_, middle_, head_}) {
    *SpyStatusAt(static_cast<uint32_t>(Index(s))) = {kSpyZn, kTen, 0, 0};
    memory.StateView()[static_cast<size_t>(Index(s))] = 1;
  }
  memory.StateView()[static_cast<size_t>(Index(middle_))] = 0;
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  SpyObjectChanged(middle_, 0, 1, o_base(middle_).OBJTYPE, 0, Index(middle_));
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  SpyUnitRecord again;
  ASSERT_TRUE(again.Read(unit_));
  EXPECT_TRUE((PlaceOf(again) == Place{head_, beyond_, head_, beyond_}));
  const std::vector<recstore::DbAddr> onTrack = UnitsOnSection(track_, 4);
  ASSERT_EQ(onTrack.size(), 1u);
  EXPECT_NE(onTrack.front(), unit_);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(middle_)))->status, kSpySw);
}

// At a station listed for collecting departures the old identity goes with
// the tail part: train 2 stays on IIП and its board shows it; the part on
// the haul becomes a train without a number (it lies on an approach).
TEST_F(SpySplitTest, AtACollectingStationTheTrainKeepsTheTailPartOnItsTrack) {
  ASSERT_TRUE(ProfileWriteString("ИВЦ", "ОтправлениеСборных", "5,1"));
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  const recstore::DbAddr fresh = u.SplitAt(middle_, track_, head_);
  ASSERT_NE(fresh, 0u);
  SpyUnitRecord again, part;
  ASSERT_TRUE(again.Read(unit_));
  ASSERT_TRUE(part.Read(fresh));
  EXPECT_TRUE((PlaceOf(again) == Place{track_, middle_, track_, middle_}));
  EXPECT_TRUE((PlaceOf(part) == Place{head_, beyond_, head_, beyond_}));
  EXPECT_EQ(qz::Value(again.Image().NOMER_PE), 2);
  EXPECT_EQ(ShownBoards()["№2"], "2");
  EXPECT_EQ(part.Kind(), 0);
  EXPECT_EQ(qz::Value(part.Image().LAST_CHANGE_TIME_PE), static_cast<uint32_t>(kTen));
}

// The identity is cut to its fields' widths and the boards follow the
// number; a unit that turns back after leaving a board section the other
// way loses it, one that did not keeps it.
TEST_F(SpySplitTest, TheIdentityFollowsTheBoardsAndIsLostByTurningBackAfterLeaving) {
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  u.SetPosition(track_, middle_, track_, middle_);
  BoardTextTable::Instance().Clear();
  u.SetIdentity(2002, "1234-567-89012345", 0x08, "118080");
  EXPECT_EQ(std::string(u.Image().INDEX_PE, sizeof u.Image().INDEX_PE), "1234-567-890123");
  // The marks stay a flag byte; the code is cut to 4 characters.
  EXPECT_EQ(std::string(u.Image().LITER_PE, sizeof u.Image().LITER_PE), std::string("\x08" "1180\0", 6));
  EXPECT_EQ(ShownBoards()["№2"].rfind("2002", 0), 0u) << ShownBoards()["№2"];
  u.SetIdentity(0, "", 0, "");
  EXPECT_TRUE(ShownBoards().empty());

  struct Case {
    const char* what;
    recstore::DbAddr abandoned;
    int32_t number;
  } cases[] = {{"left a board section", track_, 0}, {"never left one", 0, 7}};
  for (const Case& c : cases) {
    u.SetIdentity(7, "idx", 0x01, "ab");
    u.Edit().ABANDON_IOWAY = c.abandoned;
    u.Reverse();
    EXPECT_EQ(qz::Value(u.Image().NOMER_PE), c.number) << c.what;
    EXPECT_EQ(u.Image().INDEX_PE[0] == 0, c.number == 0) << c.what;
    EXPECT_EQ(qz::Value(u.Image().ABANDON_IOWAY), 0u) << c.what;
    EXPECT_EQ(u.Head(), track_) << c.what;
  }
}

}  // namespace

namespace {

// With the train graph running, as the sample's settings start it.
class SpySplitGraphTest : public SpySplitTest {
 protected:
  void SetUp() override {
    SpySplitTest::SetUp();
    InstallModelHooks();
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
  }
  // The kinds of the events of the unit's thread in the executed graph.
  static std::vector<uint32_t> Kinds(recstore::DbAddr unit) {
    std::vector<uint32_t> kinds;
    Vect_thread& real = HEM_global().vReal;
    const int32_t index = real.IndexOfPe(static_cast<int32_t>(unit));
    if (index < 0) return kinds;
    for (const HemEvent& e : real.Events(index)) kinds.push_back(e.Cat);
    return kinds;
  }
};

// A train whose thread ends with its stop at Березино departs when a part
// of it is divided off: the departure is recorded on the train and the
// graph's thread gets the start on IIП.
TEST_F(SpySplitGraphTest, ATrainStoppedAtTheStationDepartsWhenAPartIsDividedOff) {
  HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
  const std::vector<uint32_t> before = Kinds(unit_);
  ASSERT_GE(before.size(), 2u);
  ASSERT_EQ(before[before.size() - 2], static_cast<uint32_t>(ha_STOP));
  ASSERT_EQ(before.back(), static_cast<uint32_t>(ha_DISFORM));
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  ASSERT_NE(u.SplitAt(middle_, track_, head_), 0u);
  SpyUnitRecord again;
  ASSERT_TRUE(again.Read(unit_));
  EXPECT_EQ(qz::Value(again.Image().DEPARTURE_PE), 1);
  EXPECT_EQ(qz::Value(again.Image().DEPARTURE_WAY_PE), track_);
  EXPECT_EQ(qz::Value(again.Image().TIMEH_PE), kTen);
  const std::vector<uint32_t> after = Kinds(unit_);
  ASSERT_FALSE(after.empty());
  EXPECT_NE(std::find(after.begin(), after.end(), static_cast<uint32_t>(ha_START)), after.end());
}

// Handing the identity over at the station where the train started: the
// other unit becomes the train and takes the part of the thread from that
// start; without a start there the graph cannot split and the other stays
// a kind-1 unit off the approach.
TEST_F(SpySplitGraphTest, TheOtherUnitTakesTheThreadFromTheTrainsStartThere) {
  HemEventIntake(ha_STOP, static_cast<int32_t>(unit_), track_, kTen - 120, 0);
  HemEventIntake(ha_START, static_cast<int32_t>(unit_), track_, kTen - 60, 0);
  ASSERT_FALSE(Kinds(unit_).empty());
  const TestUnit loco{.kind = 1, .on = track_, .ahead = middle_};
  const recstore::DbAddr at = PlaceUnit(loco);
  ASSERT_NE(at, 0u);
  SpyUnitRecord train, other;
  ASSERT_TRUE(train.Read(unit_));
  train.SetPosition(track_, middle_, track_, middle_);
  ASSERT_TRUE(train.WriteBack());
  ASSERT_TRUE(other.Read(at));
  ASSERT_TRUE(train.HandOver(other, track_));
  ASSERT_TRUE(other.Read(at));
  EXPECT_EQ(other.Kind(), 0);
  const std::vector<uint32_t> taken = Kinds(at);
  ASSERT_FALSE(taken.empty());
  // The division gives the other unit the thread from the train's start on
  // the track; the train keeps what came before, ending with an open
  // disbanding there.
  EXPECT_EQ(taken.front(), static_cast<uint32_t>(ha_START));
  const std::vector<uint32_t> kept = Kinds(unit_);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), static_cast<uint32_t>(ha_DISFORM));

  // A unit with no thread at all: nothing to split, the other is kind 1.
  SpyUnitRecord nameless, third;
  const recstore::DbAddr thirdAt = PlaceUnit(loco);
  ASSERT_NE(thirdAt, 0u);
  ASSERT_TRUE(nameless.Read(at));
  ASSERT_TRUE(third.Read(thirdAt));
  HEM_global().vReal.RemoveAt(HEM_global().vReal.IndexOfPe(static_cast<int32_t>(at)));
  ASSERT_TRUE(nameless.HandOver(third, track_));
  ASSERT_TRUE(third.Read(thirdAt));
  EXPECT_EQ(third.Kind(), 1);
}

}  // namespace
