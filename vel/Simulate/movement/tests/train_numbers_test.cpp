// Taking a train number away through the model interface's routine: the
// unit becomes a shunting unit numbered after its free locomotive, or not
// at all while it stands on a haul, moves or is not there. Giving one: the
// unit becomes a train with the number, index and letter of the record
// sent, its head turned to the number's parity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "movement/TrainNumbers.h"
#include "movement/Waiting.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

class TrainNumbersTest : public TrackFixture {};

TEST_F(TrainNumbersTest, ClearingTheNumber) {
  // The even train 2002 stands at Березино's IП heading west, its
  // locomotive 2501; a unit numbered 2501 elsewhere in one case.
  struct Case {
    const char* what;
    const char* section;
    bool moving, locomotiveNumberTaken;
    int32_t result, number;  // number 0: in 1000..3999
  } cases[] = {
      {"in the station", "IП", false, false, 1, 2501},
      {"in the station, 2501 taken", "IП", false, true, 1, 0},
      {"on a haul", "Н2П", false, false, 2, 2002},
      {"moving", "IП", true, false, 2, 2002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recstore::PeRec pe = OnSection(c.section, c.section == std::string("IП") ? "1СП" : "Н1П", "", 100, 20);
    pe.NOMER_PE = 2002;
    std::strcpy(pe.INDEX_PE, "1234-567-8901");
    if (c.moving) pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 20;
    const DbAddr at = Create(pe);
    AddMember(at, MemberLocomotive(2501));
    DbAddr other = 0;
    if (c.locomotiveNumberTaken) {
      recstore::PeRec o = OnSection("Н3П'2", "Н2П", "", 100, 20);
      o.NOMER_PE = 2501;
      other = Create(o);
    }
    int32_t number = 2002, result = -1;
    EXPECT_EQ(rpcchangeTrainNumber(&number, &result), 1);
    EXPECT_EQ(result, c.result);
    const CPe unit(at);
    if (c.number != 0) {
      EXPECT_EQ(number, c.number);
    } else {
      EXPECT_GE(number, 1000);
      EXPECT_LE(number, 3999);
    }
    EXPECT_EQ(unit.PlainNumber(), number);
    EXPECT_EQ(qz::Value(unit.TIP_PE), c.result == 1 ? 1 : 0);
    EXPECT_EQ(std::string(unit.INDEX_PE, 13), c.result == 1 ? std::string(13, '\0') : "1234-567-8901");
    for (DbAddr u : {at, other}) {
      if (u == 0) continue;
      CPe view(u);
      RemoveUnitFromModel(view, 0, true);
    }
  }
  int32_t none = 4444, result = -1;
  EXPECT_EQ(rpcchangeTrainNumber(&none, &result), 1);
  EXPECT_EQ(result, 0) << "no such unit";
}

// Procedure 10 on the even train 2002 that stands at Березино's IП heading
// west, with the record a workstation sends: the number, the index and the
// letter (a flag byte and the text).
TEST_F(TrainNumbersTest, GivingANumber) {
  struct Case {
    const char* what;
    int kind;
    int32_t number;
    int32_t size;
    bool offTrack;
    int32_t result;
    bool turned;
    int kindAfter;
  } cases[] = {
      {"an even number", 0, 2004, 191, false, 1, false, 0},
      {"an odd number turns the head round", 0, 2003, 191, false, 1, true, 0},
      {"a shunting unit becomes a train", 1, 2006, 191, false, 1, false, 0},
      {"the recovery train keeps its kind", 8, 2008, 191, false, 1, false, 8},
      {"the number of another unit", 0, 2501, 191, false, 0, false, 0},
      {"a record of another size", 0, 2004, 190, false, 0, false, 0},
      {"a unit off the track", 0, 2004, 191, true, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recstore::PeRec pe = OnSection("IП", "1СП", "", 100, 20);
    pe.NOMER_PE = 2002;
    pe.TIP_PE = static_cast<char>(c.kind);
    std::strcpy(pe.INDEX_PE, "1234-567-8901");
    if (c.offTrack) pe.G_PE = pe.H_PE = 0;
    const DbAddr at = Create(pe);
    AddMember(at, MemberLocomotive(2501));
    recstore::PeRec o = OnSection("Н3П'2", "Н2П", "", 100, 20);
    o.NOMER_PE = 2501;
    const DbAddr other = Create(o);
    const CPe before(at);

    recstore::PeRec change{};
    change.NOMER_PE = c.number;
    std::strcpy(change.INDEX_PE, "4321-000-0007");
    change.LITER_PE[0] = 1;
    std::strcpy(change.LITER_PE + 1, "\xC0");  // "А"
    int32_t size = c.size, result = -1;
    EXPECT_EQ(rpcsetTrainNumber(2002, &size, reinterpret_cast<char*>(&change), &result), 1);
    EXPECT_EQ(result, c.result);
    const CPe unit(at);
    if (c.result == 1) {
      EXPECT_EQ(unit.PlainNumber(), c.number);
      EXPECT_EQ(std::string(unit.INDEX_PE), "4321-000-0007");
      EXPECT_EQ(std::string(unit.LITER_PE, 3), std::string("\x01\xC0\0", 3));
      EXPECT_EQ(qz::Value(unit.TIP_PE), c.kindAfter);
      EXPECT_NE(unit.FEATURES & kPeHasLocomotive, 0);
    } else {
      EXPECT_EQ(std::memcmp(&unit.Record(), &before.Record(), sizeof(recstore::PeRec)), 0) << "nothing changed";
    }
    EXPECT_EQ(unit.SG_PE != before.SG_PE, c.turned);
    for (DbAddr u : {at, other}) {
      CPe view(u);
      RemoveUnitFromModel(view, 0, true);
    }
  }
  int32_t size = 191, result = -1;
  recstore::PeRec change{};
  change.NOMER_PE = 5;
  EXPECT_EQ(rpcsetTrainNumber(4444, &size, reinterpret_cast<char*>(&change), &result), 1);
  EXPECT_EQ(result, 0) << "no such unit";
}

}  // namespace
