// Taking a train number away through the model interface's routine: the
// unit becomes a shunting unit numbered after its free locomotive, or not
// at all while it stands on a haul, moves or is not there.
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
      recstore::PeRec o = OnSection("Н3П", "Н2П", "", 100, 20);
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

}  // namespace
