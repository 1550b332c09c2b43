// The special stations on the sample's Березино against the field: the
// haul's dead end Ч1П'2 stands for a station's inner tracks, reached over the
// ways Н3П'2 (odd), Н2П (even) and IП (no direction); IIП is a
// reception-departure section with a shift of 120 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyPostpone.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"
#include "spy_support.h"

namespace {

class SpySpecialTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
    ASSERT_TRUE(ProfileWriteString("спец_станция", "пути", "Ч1П'2:1(5), Нет:1"));
    ASSERT_TRUE(ProfileWriteString("спец_станция", "Ч1П'2:1", "Н3П'2:1-нечет,Н2П:1-чет,IП:1"));
    ASSERT_TRUE(ProfileWriteString("спец_станция", "прием_отправление", "IIП:1(120),Нет:1"));
    SpyReadSpecialStations();
    special_ = Section("Ч1П'2");
    oddWay_ = Section("Н3П'2");
    evenWay_ = Section("Н2П");
    ASSERT_NE(special_, 0u);
    for (const recstore::DbAddr s : {special_, oddWay_, evenWay_}) StatusOf(s) = {kSpySw, kTen, 0, 0};
  }
  static SpyObjectStatus& StatusOf(recstore::DbAddr section) {
    return *SpyStatusAt(static_cast<uint32_t>(Index(section)));
  }
  std::string Logged() const {
    const std::filesystem::path err = dir_ / "model" / "serious.err";
    return std::filesystem::exists(err) ? testsupport::ReadFile(err) : std::string();
  }
  // A one-section unit standing on `on` with `ahead` in front of it.
  static recstore::DbAddr Unit(recstore::DbAddr on, recstore::DbAddr ahead, int kind, int32_t changed) {
    return PlaceUnit({.number = 7, .kind = kind, .on = on, .ahead = ahead, .changed = changed});
  }
  static SpyUnitRecord Read(recstore::DbAddr unit) {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit));
    return u;
  }
  recstore::DbAddr special_ = 0, oddWay_ = 0, evenWay_ = 0;
};

TEST(SpySpecialItems, AnItemNamesAnObjectByStationWithItsNumberOrWord) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    int32_t station, extra;
    const char* word;
  } cases[] = {
      {"4СП:1", true, "4СП", 1, 0, ""},
      {"4СП:1(25)", true, "4СП", 1, 25, ""},
      {"Ч3П:2-нечет", true, "Ч3П", 2, 0, "нечет"},
      {"A:B:3", true, "A:B", 3, 0, ""},  // the last colon separates the station
      {"4СП", false, "", 0, 0, ""},
      {":1", false, "", 0, 0, ""},
      {"4СП:x", false, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SpyStationItem item;
    EXPECT_EQ(SpyParseStationItem(c.text, item), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(item.name, c.name) << c.text;
    EXPECT_EQ(item.station, c.station) << c.text;
    EXPECT_EQ(item.extra, c.extra) << c.text;
    EXPECT_EQ(item.word, c.word) << c.text;
  }
}

// The settings give one special station with its three ways and their
// directions by word; an object that does not exist is logged and left
// out, and the observers go on.
TEST_F(SpySpecialTest, TheSettingsGiveTheSpecialStationsAndReceptionSections) {
  const SpySpecialStation* s = SpySpecialOf(special_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SpyTable().specials.size(), 1u);
  EXPECT_EQ(s->extra, 5);
  ASSERT_EQ(s->ways.size(), 3u);
  EXPECT_EQ(s->ways[0].section, oddWay_);
  EXPECT_EQ(s->ways[0].direction, 1);
  EXPECT_EQ(s->ways[1].direction, 2);
  EXPECT_EQ(s->ways[2].direction, 0);
  EXPECT_EQ(SpySpecialOf(oddWay_), nullptr);
  EXPECT_NE(Logged().find("Спец.станциЯ: нет об.Нет ст.1"), std::string::npos);
  ASSERT_EQ(SpyTable().receptions.size(), 1u);
  EXPECT_EQ(SpyTable().receptions[0].section, track_);
  EXPECT_EQ(SpyTable().receptions[0].shift, 120);
  EXPECT_FALSE(SpyReportShifted(ha_START, unit_, special_));
  EXPECT_FALSE(SpyReportShifted(ha_START, 0, track_));
  EXPECT_TRUE(SpyReportShifted(ha_START, unit_, track_));
}

// A unit that has just come to the end of a way goes onto the special
// section when it shows occupied: it stands there alone, remembers the
// way's direction and its arrival second, and the way is vacated. Of two
// such units the one on the later way with the same age is taken.
TEST_F(SpySpecialTest, AUnitAtTheEndOfAWayGoesOntoTheSpecialSection) {
  const recstore::DbAddr first = Unit(oddWay_, 0, 0, kTen - 5);
  const recstore::DbAddr second = Unit(evenWay_, 0, 0, kTen - 5);
  StatusOf(oddWay_).status = StatusOf(evenWay_).status = kSpyZn;
  GameClock::Instance().Set(kTen + 20, 0);
  EXPECT_EQ(SpySpecialOccupied(special_), 0);
  const SpyUnitRecord in = Read(second);
  EXPECT_EQ(in.Head(), special_);
  EXPECT_EQ(in.Tail(), special_);
  EXPECT_EQ(in.AheadOfHead(), 0u);
  EXPECT_EQ(qz::Value(in.Image().VBAD_PE), 2);
  EXPECT_EQ(qz::Value(in.Image().TIMEG_PE), kTen + 20);
  EXPECT_EQ(StatusOf(special_).status, kSpyZn);
  EXPECT_EQ(StatusOf(evenWay_).status, kSpySw);
  EXPECT_EQ(Read(first).Head(), oddWay_);
  // A unit already there explains a second occupation.
  StatusOf(special_).status = kSpySw;
  EXPECT_EQ(SpySpecialOccupied(special_), 4);
  EXPECT_EQ(StatusOf(special_).status, kSpyZn);
  EXPECT_EQ(Read(second).Head(), special_);
}

// Nobody explains the special section: with a way occupied unexplained a
// unit is created on the special section heading for that way; otherwise
// a new unit appears there 10 s later, as the observers hear it from the
// redraw pass, unless one arrived meanwhile.
TEST_F(SpySpecialTest, AnUnexplainedOccupationCreatesAUnitAtOnceOrTenSecondsLater) {
  StatusOf(evenWay_).status = kSpyLz;
  EXPECT_EQ(SpySpecialOccupied(special_), 0);
  const std::vector<recstore::DbAddr> placed = UnitsOnSection(special_, 4);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(Read(placed[0]).OneSection());
  EXPECT_EQ(qz::Value(Read(placed[0]).Image().ADDOPEN_PE), special_);
  EXPECT_EQ(SpyForgetUnit(placed[0], 0), 1);

  StatusOf(evenWay_).status = StatusOf(special_).status = kSpySw;
  ModelMemory::Instance().StateView()[static_cast<size_t>(Index(special_))] = 1;
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  SpyObjectChanged(special_, 1, 0, o_base(special_).OBJTYPE, 0, Index(special_));
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(StatusOf(special_).status, kSpyLz);
  ASSERT_EQ(PostponeQueue().size(), 1u);
  EXPECT_EQ(PostponeQueue()[0].due, kTen + 10);
  GameClock::Instance().Set(kTen + 9, 0);
  SPY_ProcessPostpone();
  EXPECT_TRUE(UnitsOnSection(special_, 4).empty());
  GameClock::Instance().Set(kTen + 10, 0);
  SPY_ProcessPostpone();
  EXPECT_EQ(UnitsOnSection(special_, 4).size(), 1u);
}

// A train leaves the special section by a way of the other direction than
// the one it came in by: onto a free way alone, as a departure (and an
// arrival too when it stood at most 240 s); with no way to leave by it is
// frozen there and its deletion is scheduled 360 s later. A locomotive is
// taken off the model with the special section.
TEST_F(SpySpecialTest, AUnitLeavesByAWayOfTheOtherDirectionOrWaitsForDeletion) {
  struct Case {
    const char* what;
    int kind, cameBy;
    int32_t stood;
    int result;
    recstore::DbAddr on;
    bool arrival;
  } cases[] = {
      {"came in odd, stood 240 s", 0, 1, 240, 0, evenWay_, true},
      {"came in odd, stood 241 s", 0, 1, 241, 0, evenWay_, false},
      {"came in even: no way of the other direction is free", 0, 2, 100, 2, special_, false},
      {"a locomotive", 1, 1, 100, 6, 0, false},
  };
  for (const Case& c : cases) {
    const recstore::DbAddr q = Unit(special_, 0, c.kind, kTen);
    {
      SpyUnitRecord u = Read(q);
      u.Edit().VBAD_PE = static_cast<int16_t>(c.cameBy);
      u.Edit().TIMEG_PE = kTen;
      ASSERT_TRUE(u.WriteBack());
    }
    StatusOf(special_).status = kSpyZn;
    StatusOf(evenWay_).status = kSpyLz;
    StatusOf(oddWay_).status = kSpySw;
    GameClock::Instance().Set(kTen + c.stood, 0);
    EXPECT_EQ(SpySpecialFreed(special_), c.result) << c.what;
    SpyUnitRecord after;
    if (c.on == 0) {
      EXPECT_FALSE(after.Read(q)) << c.what;
      EXPECT_EQ(StatusOf(special_).status, kSpySw) << c.what;
      continue;
    }
    ASSERT_TRUE(after.Read(q)) << c.what;
    EXPECT_EQ(after.Head(), c.on) << c.what;
    EXPECT_EQ(after.Tail(), c.on) << c.what;
    EXPECT_EQ(after.Image().ARRIVAL_PE != 0, c.arrival) << c.what;
    if (c.on == evenWay_) {
      EXPECT_EQ(qz::Value(after.Image().DEPARTURE_PE), 1) << c.what;
      EXPECT_EQ(qz::Value(after.Image().DEPARTURE_WAY_PE), special_) << c.what;
      EXPECT_EQ(qz::Value(after.Image().VBAD_PE), 0) << c.what;
      EXPECT_EQ(StatusOf(evenWay_).status, kSpyZn) << c.what;
      EXPECT_EQ(StatusOf(special_).status, kSpySw) << c.what;
    } else {
      EXPECT_EQ(StatusOf(special_).status, kSpyLs) << c.what;
      ASSERT_EQ(PostponeQueue().size(), 1u) << c.what;
      EXPECT_EQ(PostponeQueue()[0].kind, kSpyPostponeDelete) << c.what;
      EXPECT_EQ(PostponeQueue()[0].due, kTen + c.stood + 360) << c.what;
      EXPECT_EQ(PostponeQueue()[0].unit, q) << c.what;
      PostponeCancel(special_);
    }
    SpyForgetUnit(q, 0);
  }
}

}  // namespace

namespace {

// Marked ways of a station of their own: the special section "Спец" is
// reached over the ways "1#" (odd) and "2#" (even).
class SpyMarkedWayTest : public SpyGameTest {
 protected:
  void SetUp() override {
    SpyGameTest::SetUp();
    special_ = Element("Спец", 3, 1, 3);
    first_ = Element("1#", 3, 1, 4);
    second_ = Element("2#", 3, 1, 5);
    plain_ = Element("3П", 3, 1, 6);
    UseSettings("[настройка]\r\nотслеживание=вкл\r\n[спец_станция]\r\nпути=Спец:1\r\nСпец:1=1#:1-нечет,2#:1-чет\r\n");
    Process();
    ASSERT_NE(SpySpecialOf(special_), nullptr);
  }
  static SpyObjectStatus& StatusOf(int index) { return *SpyStatusAt(static_cast<uint32_t>(index)); }
  static recstore::DbAddr Unit(recstore::DbAddr on, int kind) {
    return PlaceUnit({.number = 9, .kind = kind, .on = on, .changed = kTen});
  }
  recstore::DbAddr special_ = 0, first_ = 0, second_ = 0, plain_ = 0;
};

// A marked way that shows occupied takes the train standing on a special
// section that lists it: the train goes onto the way, the special section
// is vacated and its pending deletion dropped. A section without '#'
// before its station byte is not a marked way.
TEST_F(SpyMarkedWayTest, AnOccupiedMarkedWayTakesTheTrainOffTheSpecialSection) {
  EXPECT_EQ(SpyMarkedWayOccupied(plain_), 1);
  const recstore::DbAddr train = Unit(special_, 0);
  StatusOf(3).status = kSpyZn;
  PostponeSchedule(special_, kSpyPostponeDelete, kTen, 360);
  GameClock::Instance().Set(kTen + 30, 0);
  EXPECT_EQ(SpyMarkedWayOccupied(first_), 0);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(train));
  EXPECT_EQ(u.Head(), first_);
  EXPECT_EQ(u.Tail(), first_);
  EXPECT_EQ(StatusOf(3).status, kSpySw);
  EXPECT_EQ(StatusOf(4).status, kSpyZn);
  EXPECT_TRUE(PostponeQueue().empty());
}

// A unit leaving a marked way goes onto the special section that was
// occupied unexplained at most 360 s before, with the way's direction;
// later, or with no such section, it is frozen on the way, which shows free
// under it (LS).
TEST_F(SpyMarkedWayTest, AUnitLeavingAMarkedWayGoesOntoTheSpecialSectionOccupiedJustBefore) {
  struct Case {
    int32_t since;
    bool taken;
  } cases[] = {{360, true}, {361, false}};
  for (const Case& c : cases) {
    const recstore::DbAddr unit = Unit(second_, 0);
    StatusOf(5).status = kSpyZn;
    StatusOf(3).status = kSpyLz;
    GameClock::Instance().Set(kTen + c.since, 0);
    SpySpecialOf(special_)->occupied = kTen;
    EXPECT_EQ(SpyMarkedWayFreed(second_), c.taken ? 0 : 2) << c.since;
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit)) << c.since;
    EXPECT_EQ(u.Head(), c.taken ? special_ : second_) << c.since;
    EXPECT_EQ(StatusOf(3).status, c.taken ? kSpyZn : kSpyLz) << c.since;
    EXPECT_EQ(StatusOf(5).status, c.taken ? kSpySw : kSpyLs) << c.since;
    if (c.taken) {
      EXPECT_EQ(qz::Value(u.Image().VBAD_PE), 2);
      EXPECT_EQ(qz::Value(u.Image().TIMEG_PE), kTen + c.since);
      EXPECT_EQ(SpySpecialOf(special_)->occupied, 0);
    }
    SpyForgetUnit(unit, 0);
  }
}

}  // namespace
