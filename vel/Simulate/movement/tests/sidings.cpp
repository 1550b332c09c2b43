// Units at the end of the dead-end track 5П, over which a cargo yard and a
// described siding (siding_double.h) lie: which units the siding takes, the
// reasons it gives the others, and the registration of an arrival.
#include <gtest/gtest.h>

#include <string>

#include "movement/Waiting.h"
#include "movement/Yards.h"
#include "Net/ModelInterface.h"
#include "siding_double.h"
#include "track_fixture.h"

namespace {

class SidingTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    TheSidingDouble() = SidingDouble{};
    TheSidingDouble().section = static_cast<int32_t>(A("5П"));
    TheSidingDouble().capacity = 1;
    yard_.AddSection(static_cast<int32_t>(A("5П")));
    FileYard(&yard_);
  }
  void TearDown() override {
    UnfileYard(&yard_);
    TheSidingDouble() = SidingDouble{};
    TrackFixture::TearDown();
  }
  // A unit of the kind at 5П's buffer stop (its head `head` metres before
  // it): `locomotives` locomotives, then `wagons` wagons.
  static DbAddr AtBufferStop(int32_t number, int kind, int wagons, int32_t head = 0, int locomotives = 1) {
    recstore::PeRec pe = OnSection("5П", "", "В5П", head, static_cast<int16_t>(20 * locomotives + 14 * wagons));
    pe.SG_PE = pe.SH_PE = 0;
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    const DbAddr unit = Create(pe);
    for (int i = 0; i < locomotives; ++i) AddMember(unit, MemberLocomotive(number + i));
    for (int i = 0; i < wagons; ++i) AddMember(unit, MemberWagon(50000000 + i));
    return unit;
  }
  static void Remove(DbAddr unit) {
    CPe gone(unit);
    RemoveUnitFromModel(gone, 0, true);
  }
  Twilight yard_{"ПНП", kYardCargo};
};

// A lone locomotive of kind 1 is accepted and registers on arrival; the
// next one finds the siding full.
TEST_F(SidingTest, ALoneLocomotiveEntersAndTheNextFindsALocomotiveThere) {
  const DbAddr first = AtBufferStop(51, 1, 0);
  CPe unit(first);
  std::string text;
  EXPECT_EQ(unit.CheckPlaceAtStop(text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(unit.EnterSiding(), 1);
  EXPECT_NE(CPe(first).FEATURES & kPeInSiding, 0);
  EXPECT_EQ(TheSidingDouble().registered, std::vector<int32_t>{static_cast<int32_t>(first)});
  Remove(first);

  const DbAddr next = AtBufferStop(53, 1, 0);
  CPe other(next);
  EXPECT_EQ(other.CheckPlaceAtStop(text), 3);
  EXPECT_EQ(text, "на ПНП уже есть локомотив\n");
  EXPECT_EQ(other.EnterSiding(), 0);
  EXPECT_EQ(CPe(next).FEATURES & kPeInSiding, 0);
  EXPECT_EQ(TheSidingDouble().registered.size(), 1u);
  // Refused at the buffer stop: it may not go on, and procedure 124 says so.
  EXPECT_FALSE(other.MayGoOn());
  EXPECT_EQ(rpcgetPeRouteState(53), 0);
}

// The reasons of a refusal, in their order: a train is told first that
// trains may not enter, then that it has more than one locomotive.
TEST_F(SidingTest, RefusalsGiveTheirReasonsInOrder) {
  struct Case {
    int kind, wagons, locomotives;
    const char* text;
  } cases[] = {
      {0, 0, 1, "Поездам запрещено въезжать на ПНП \n"},
      {0, 2, 1, "Поездам запрещено въезжать на ПНП \n"},
      {1, 0, 2, "В составе ПЕ несколько локомотивов \n"},
      {0, 0, 2, "Поездам запрещено въезжать на ПНП \nВ составе ПЕ несколько локомотивов \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.wagons << " wagons, " << c.locomotives
                                    << " locomotives");
    const DbAddr at = AtBufferStop(2001, c.kind, c.wagons, 0, c.locomotives);
    CPe unit(at);
    std::string text;
    EXPECT_EQ(unit.CheckPlaceAtStop(text), 3);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(unit.EnterSiding(), 0);
    Remove(at);
  }
  EXPECT_TRUE(TheSidingDouble().registered.empty());
}

// Going on from a stop: an accepted unit registers in the siding and goes
// on only with metres left to its joint; where no siding is described no
// place matters.
TEST_F(SidingTest, MayGoOnRegistersAnAcceptedUnit) {
  TheSidingDouble().capacity = 2;
  const DbAddr standing = AtBufferStop(51, 1, 0);
  EXPECT_FALSE(CPe(standing).MayGoOn()) << "no metre left before the buffer stop";
  EXPECT_EQ(TheSidingDouble().registered, std::vector<int32_t>{static_cast<int32_t>(standing)});
  Remove(standing);
  const DbAddr room = AtBufferStop(53, 1, 0, 30);
  EXPECT_TRUE(CPe(room).MayGoOn());
  EXPECT_EQ(TheSidingDouble().registered.size(), 2u);
  Remove(room);

  TheSidingDouble().section = 0;
  const DbAddr plain = AtBufferStop(55, 0, 0);
  std::string text;
  CPe unit(plain);
  EXPECT_EQ(unit.CheckPlaceAtStop(text), 1);
  EXPECT_TRUE(unit.MayGoOn());
  EXPECT_EQ(unit.EnterSiding(), 0);
}

}  // namespace
