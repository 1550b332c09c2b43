// Units in pockets: on the sample's odd haul against the field, the block
// sections Н2П and Н3П'2 taken as the two ends of a pocket. Unit 2 stands
// alone on Н2П heading for Н3П'2, a following train on Н1П (without a unit
// beside it a unit leaving a section is frozen there, not taken into the
// pocket).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyFreed.h"
#include "Spy/SpyLog.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyPockets.h"
#include "Spy/SpyUnit.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpyPocketTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
    behind_ = Section("Н1П");
    exit_ = Section("Н2П");
    entry_ = Section("Н3П'2");
    ASSERT_EQ(AdjacencyNext(behind_, exit_), entry_);
    inside_ = AdjacencyNext(exit_, entry_);
    Stand(unit_, exit_, entry_);
    follower_ = Unit(4, behind_, exit_);
  }
  static SpyObjectStatus& StatusOf(recstore::DbAddr section) {
    return *SpyStatusAt(static_cast<uint32_t>(Index(section)));
  }
  static void Shows(recstore::DbAddr section, uint8_t state) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(section))] = state;
  }
  // A unit standing alone on the section, which shows occupied and is
  // explained by it.
  static void Stand(recstore::DbAddr unit, recstore::DbAddr on, recstore::DbAddr ahead) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit));
    u.SetPosition(on, ahead, on, ahead);
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(GameClock::Instance().Now());
    ASSERT_TRUE(u.WriteBack());
    Shows(on, 1);
    StatusOf(on) = {kSpyZn, kTen, 0, 0};
  }
  static recstore::DbAddr Unit(int32_t number, recstore::DbAddr on, recstore::DbAddr ahead) {
    const recstore::DbAddr at = PlaceUnit({.number = number});
    Stand(at, on, ahead);
    return at;
  }
  static bool Exists(recstore::DbAddr unit) {
    SpyUnitRecord u;
    return u.Read(unit);
  }
  static SpyUnitRecord Read(recstore::DbAddr unit) {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit));
    return u;
  }
  std::string Logged() const {
    const std::filesystem::path err = dir_ / "model" / "serious.err";
    return std::filesystem::exists(err) ? testsupport::ReadFile(err) : std::string();
  }
  void Describe(const char* value) { ASSERT_TRUE(ProfileWriteString("ИВЦ", kKey, value)); }
  // The unit on Н2П leaves it: the section shows free.
  void Leave() {
    Shows(exit_, 0);
    EXPECT_EQ(SpyTrackFreed(exit_, false), kSpyHandled);
  }
  int Occupy(recstore::DbAddr section) {
    Shows(section, 1);
    return SpyTrackOccupied(section, false);
  }

  // The sections of the sample's haul lie in one station: the key takes
  // the station numbers of the span's ends, Березино and Озёрная.
  static constexpr const char* kKey = "1-2";
  recstore::DbAddr behind_ = 0, exit_ = 0, entry_ = 0, inside_ = 0, follower_ = 0;
};

// The unit leaves the track for the pocket: it stands nowhere, its number
// stays on the exit section's board, and it is expected at the far end.
// It arrives there no sooner than the shortest transit, alone on the far
// section heading away from the pocket, and its number leaves the exit.
TEST_F(SpyPocketTest, AUnitLeavingIntoAPocketArrivesAtTheFarEndNoSoonerThanItsShortestTransit) {
  EXPECT_EQ(SpyPocketKey(entry_, exit_), kKey);
  Describe("0,30,300");
  Leave();
  EXPECT_EQ(StatusOf(exit_).status, kSpySw);
  SpyUnitRecord u = Read(unit_);
  EXPECT_EQ(u.Head(), 0u);
  EXPECT_EQ(u.Tail(), 0u);
  EXPECT_EQ(u.AheadOfHead(), 0u);
  ASSERT_EQ(SpyTable().pending.size(), 1u);
  const SpyPendingPlacement p = SpyTable().pending.front();
  EXPECT_EQ(p.unit, unit_);
  EXPECT_EQ(p.entry, entry_);
  EXPECT_EQ(p.exit, exit_);
  EXPECT_EQ(p.moment, kTen);

  GameClock::Instance().Set(kTen + 29, 0);
  EXPECT_EQ(Occupy(entry_), kSpyStaysLz);
  EXPECT_EQ(SpyTable().pending.size(), 1u);

  StatusOf(entry_) = {kSpySw, kTen, 0, 0};
  GameClock::Instance().Set(kTen + 30, 0);
  EXPECT_EQ(Occupy(entry_), kSpyHandled);
  EXPECT_TRUE(SpyTable().pending.empty());
  u = Read(unit_);
  EXPECT_EQ(u.Head(), entry_);
  EXPECT_EQ(u.Tail(), entry_);
  EXPECT_EQ(u.AheadOfHead(), inside_);
  EXPECT_EQ(qz::Value(u.Image().TIMEPO_PE), kTen + 30);
  EXPECT_EQ(qz::Value(u.Image().FPO_PE), 1);
  EXPECT_EQ(StatusOf(entry_).status, kSpyZn);
}

// Past the longest transit the unit is lost: it is forgotten when the far
// end is next occupied, and a later unit of the same pocket that is still
// within its time arrives instead.
TEST_F(SpyPocketTest, AUnitPendingPastTheLongestTransitIsForgottenAndTheNextOneArrives) {
  Describe("0,30,300");
  Leave();
  GameClock::Instance().Set(kTen + 100, 0);
  Stand(follower_, exit_, entry_);
  Unit(6, behind_, exit_);  // the next train behind
  Leave();
  ASSERT_EQ(SpyTable().pending.size(), 2u);

  GameClock::Instance().Set(kTen + 350, 0);
  EXPECT_EQ(Occupy(entry_), kSpyHandled);
  EXPECT_FALSE(Exists(unit_));
  EXPECT_TRUE(SpyTable().pending.empty());
  EXPECT_EQ(Read(follower_).Head(), entry_);
}

// A pocket without a description is logged once per key, and no unit ever
// arrives through it.
TEST_F(SpyPocketTest, AnUndescribedPocketIsLoggedOnceAndNoUnitArrivesThroughIt) {
  Leave();
  ASSERT_EQ(SpyTable().pending.size(), 1u);
  for (const int32_t later : {60, 600}) {
    StatusOf(entry_) = {kSpySw, kTen, 0, 0};
    GameClock::Instance().Set(kTen + later, 0);
    EXPECT_EQ(Occupy(entry_), kSpyStaysLz) << later;
  }
  EXPECT_EQ(SpyTable().pending.size(), 1u);
  const std::string logged = Logged();
  const std::string line = "Не описан карман 1-2.";
  ASSERT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << logged;
}

// A unit that came out of a described pocket less than 90 s ago and goes
// back in is put at the front of the list, ready to arrive at once.
TEST_F(SpyPocketTest, AUnitReenteringThePocketItCameOutOfIsReadyToArriveAtOnce) {
  Describe("0,30,300");
  Leave();
  GameClock::Instance().Set(kTen + 40, 0);
  ASSERT_EQ(Occupy(entry_), kSpyHandled);
  // It turns back at once: from Н3П'2 towards Н2П.
  SpyUnitRecord u = Read(unit_);
  u.SetPosition(entry_, exit_, entry_, exit_);
  ASSERT_TRUE(u.WriteBack());
  GameClock::Instance().Set(kTen + 50, 0);
  Shows(entry_, 0);
  EXPECT_EQ(SpyLeaveIntoPocket(SpyMakeView(inside_), entry_, unit_), kSpyHandled);
  ASSERT_FALSE(SpyTable().pending.empty());
  const SpyPendingPlacement p = SpyTable().pending.front();
  EXPECT_EQ(p.unit, unit_);
  EXPECT_EQ(p.entry, exit_);
  EXPECT_EQ(p.exit, entry_);
  EXPECT_EQ(p.moment, kTen + 50 - 30 - 1);
  EXPECT_EQ(StatusOf(entry_).status, kSpySw);

  StatusOf(exit_) = {kSpySw, kTen, 0, 0};
  Shows(behind_, 0);
  EXPECT_EQ(SpyForgetUnit(follower_, 0), 1);
  EXPECT_EQ(Occupy(exit_), kSpyHandled);
  EXPECT_EQ(Read(unit_).Head(), exit_);
}

// The list never holds more than 99 units: the 99th is appended as it is,
// the next one first removes the one that entered earliest.
TEST_F(SpyPocketTest, ThePendingListDropsItsOldestEntryPastNinetyNine) {
  Describe("0,30,300");
  std::vector<SpyPendingPlacement>& list = SpyTable().pending;
  for (int32_t i = 0; i < 98; ++i) list.push_back({0x7000000u + static_cast<uint32_t>(i), entry_, exit_, kTen - 500 + i});
  std::swap(list[0], list[50]);  // the oldest is not the first
  Leave();
  ASSERT_EQ(list.size(), 99u);
  GameClock::Instance().Set(kTen + 1, 0);
  Stand(follower_, exit_, entry_);
  Unit(6, behind_, exit_);  // the next train behind
  Leave();
  ASSERT_EQ(list.size(), 99u);
  for (const SpyPendingPlacement& p : list) EXPECT_NE(p.moment, kTen - 500);
  EXPECT_EQ(list.back().unit, follower_);
}

// A unit that entered the pocket less than 90 s ago and shows up again on
// the section it left has come back: it stands there alone. Later the
// section is not explained by it.
TEST_F(SpyPocketTest, AUnitReturnsFromThePocketOntoItsExitWithinNinetySeconds) {
  Describe("0,30,300");
  Leave();
  for (const auto& [later, result] : {std::pair{90, kSpyNotHandled}, std::pair{89, kSpyHandled}}) {
    GameClock::Instance().Set(kTen + later, 0);
    EXPECT_EQ(SpyPocketReturn(exit_), result) << later;
  }
  EXPECT_TRUE(SpyTable().pending.empty());
  const SpyUnitRecord u = Read(unit_);
  EXPECT_EQ(u.Head(), exit_);
  EXPECT_EQ(u.Tail(), exit_);
  EXPECT_EQ(u.AheadOfHead(), 0u);
  EXPECT_EQ(StatusOf(exit_).status, kSpyZn);
}

// A unit that leaves an approach with nothing observed beyond it, or that
// heads the other way, never enters the pocket.
TEST_F(SpyPocketTest, AUnitHeadingAwayFromThePocketIsFrozenInstead) {
  Describe("0,30,300");
  SpyUnitRecord u = Read(unit_);
  u.SetPosition(exit_, behind_, exit_, behind_);
  ASSERT_TRUE(u.WriteBack());
  EXPECT_EQ(SpyLeaveIntoPocket(SpyMakeView(behind_), exit_, unit_), kSpyFrozen);
  EXPECT_TRUE(SpyTable().pending.empty());
  EXPECT_EQ(StatusOf(exit_).status, kSpyLs);
  EXPECT_NE(qz::Value(Read(unit_).Image().PO_PE), 0u);
}

// The short jump: a unit alone on a section with nothing ahead moves onto
// the newly occupied section across a gap when "через_КАРМАН" is on and its
// stations' key allows 1..59 s; off, it waits for a queued freeing of its
// section or is not taken.
TEST_F(SpyPocketTest, AUnitJumpsAShortGapOnlyWhenAllowed) {
  struct Case {
    const char* value;  // [ИВЦ] "1-1"; nullptr: absent
    bool viaPocket;
    int result;
    bool freeingQueued;  // a change that frees the unit's section waits in the queue
  };
  const Case cases[] = {
      {nullptr, true, kSpyNotHandled, false},  // the default "0,60" allows no jump
      {"0", true, kSpyNotHandled, false},
      {"0,30", false, kSpyNotHandled, false},
      {"0,30", false, kSpyDefer, true},
      {"0,30", true, kSpyHandled, false},
  };
  for (const Case& c : cases) {  // the absent key first: the file has none
    SCOPED_TRACE(c.value != nullptr ? c.value : "(absent)");
    if (c.value != nullptr) {
      ASSERT_TRUE(ProfileWriteString("ИВЦ", "1-1", c.value));
    }
    SpyTable().viaPocket = c.viaPocket;
    SpyTable().queue.clear();
    if (c.freeingQueued)
      SpyTable().queue.push_back({exit_, 0, 1, static_cast<uint8_t>(o_base(exit_).OBJTYPE), 0,
                                  static_cast<uint32_t>(Index(exit_))});
    Stand(unit_, exit_, 0);
    StatusOf(entry_) = {kSpySw, kTen, 0, 0};
    EXPECT_EQ(SpyPocketJump(exit_, entry_, inside_), c.result);
    const SpyUnitRecord u = Read(unit_);
    EXPECT_EQ(u.Head(), c.result == kSpyHandled ? entry_ : exit_);
    if (c.result == kSpyHandled) {
      EXPECT_EQ(u.AheadOfHead(), inside_);
      EXPECT_EQ(StatusOf(entry_).status, kSpyZn);
      EXPECT_EQ(StatusOf(exit_).status, kSpyLz);
    }
  }
}

// With the train graph running: the unit's going into the pocket is its
// move at the exit section and its freeze; its arrival is the move at the
// far section and the end of the freeze.
TEST_F(SpyPocketTest, TheGraphHearsTheUnitGoIntoThePocketAndComeOut) {
  InstallModelHooks();
  const HemIntakeServices& services = HemServices();
  HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
  ASSERT_TRUE(HEM_global().graphOn);
  for (const recstore::DbAddr s : {exit_, entry_}) SpyWatchObject(static_cast<uint32_t>(Index(s)));
  Describe("0,30,300");
  Leave();
  GameClock::Instance().Set(kTen + 40, 0);
  ASSERT_EQ(Occupy(entry_), kSpyHandled);
  // The log lists the moves and the end of the freeze (the freeze itself
  // names no object).
  const std::vector<std::string> expected = {"ha_MOVE", "ha_MOVE", "ha_FREEZE_OFF"};
  EXPECT_EQ(LoggedActions(), expected);
  // The graph's thread of the unit is no longer frozen.
  Vect_thread& real = HEM_global().vReal;
  const int32_t thread = real.IndexOfPe(static_cast<int32_t>(unit_));
  ASSERT_GE(thread, 0);
  ASSERT_NE(real.At(thread), nullptr);
  EXPECT_EQ(real.At(thread)->flags_data & TF_FREEZED, 0u);
}

}  // namespace
