// A train that turns back: its thread closes in the middle of the stay and
// a new thread, formed there, carries the unit on, with the number of the
// return train when the category range holds it.
#include <gtest/gtest.h>

#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemTurnaround.h"
#include "Hem/VectThread.h"
#include "hem_support.h"
#include "wl/lang.h"

namespace {

constexpr int32_t A = 12340, B = 12350;
constexpr time_t T0 = 9 * 3600;

class TurnaroundTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
    TrainCategoryRow suburban;
    suburban.low = 2001;
    suburban.high = 2100;
    suburban.name = "Пригородные";
    TrainCategoryRow freight;
    freight.low = 3001;
    freight.high = 3100;
    freight.name = "Грузовые";
    TrainCategoryRow single = suburban;
    single.low = single.high = 2201;
    HEM_global().categories.names.rows = {suburban, freight, single};
  }
  // A train from A that stayed at B for `stay` seconds, with `number`.
  uint16_t Arrived(time_t stay, int32_t number) {
    HemEvent ev[4] = {Event(ha_FORMED, T0 - 900, A), Event(ha_MOVE, T0 - 600, A, B), Event(ha_STOP, T0, B, 1),
                      Event(ha_START, T0 + stay, B, 1)};
    ev[2].Waynum = ev[3].Waynum = 3;
    HemThread t = Thread(ev, 4, number);
    t.PeDBA = 21;
    return HEM_global().vReal.At(HEM_global().vReal.Append(t))->ThId;
  }
  static HemEvent Back(time_t moment) { return Event(ha_MOVE, moment, B, A); }
};

TEST_F(TurnaroundTest, TheReturnTrainTakesTheOtherNumberOfItsRange) {
  struct Case {
    int32_t number;
    bool on;
    int32_t fresh;
  } const cases[] = {{2001, true, 2002}, {2002, true, 2001}, {2001, false, 0}, {3001, true, 0}, {2100, true, 2099},
                     {2201, true, 0}};  // 2202 lies outside its range
  THemGlobal& g = HEM_global();
  for (const Case& c : cases) {
    g.vReal.Clear(false);
    g.turnaroundNumbers = c.on;
    const uint16_t old = Arrived(600, c.number);
    const uint16_t carrier = HemTurnaroundCheck(g, old, Back(T0 + 660));
    ASSERT_NE(carrier, old) << c.number;
    const HemThread* n = g.vReal.FindById(carrier);
    EXPECT_EQ(n->ident.numberTrain, c.fresh) << c.number << (c.on ? " on" : " off");
    EXPECT_EQ(n->PeDBA, 21) << "the unit goes on in the new thread";
    EXPECT_EQ(g.vReal.FindById(old)->PeDBA, 0);
    EXPECT_EQ(g.vReal.FindById(old)->ident.numberTrain, c.number);
  }
}

TEST_F(TurnaroundTest, TheStayIsSharedBetweenTheEndAndTheNewFormation) {
  struct Case {
    time_t stay, disform, formed;
  } const cases[] = {
      {600, T0 + 300 - 60, T0 + 300 + 60},  // ten minutes: the middle, a minute either way
      {180, T0 + 60, T0 + 180 - 60},        // three minutes: a third in from each end
  };
  THemGlobal& g = HEM_global();
  for (const Case& c : cases) {
    g.vReal.Clear(false);
    const uint16_t old = Arrived(c.stay, 0);
    const uint16_t carrier = HemTurnaroundCheck(g, old, Back(T0 + c.stay + 60));
    ASSERT_NE(carrier, old);
    const HemThread* o = g.vReal.FindById(old);
    const HemThread* n = g.vReal.FindById(carrier);
    ASSERT_EQ(o->fact, 4);
    EXPECT_EQ(o->ArrayBody[3].Cat, uint32_t(ha_DISFORM)) << c.stay;
    EXPECT_EQ(o->ArrayBody[3].Moment, c.disform) << c.stay;
    ASSERT_EQ(n->fact, 2);
    EXPECT_EQ(n->ArrayBody[0].Cat, uint32_t(ha_FORMED)) << c.stay;
    EXPECT_EQ(n->ArrayBody[0].Moment, c.formed) << c.stay;
    EXPECT_EQ(n->ArrayBody[0].Waynum, 3) << "formed on the way of the start";
    EXPECT_EQ(n->ArrayBody[1].Cat, uint32_t(ha_START)) << c.stay;
  }
}

TEST_F(TurnaroundTest, ATrainGoingOnIsNotSplit) {
  THemGlobal& g = HEM_global();
  const uint16_t old = Arrived(600, 2001);
  EXPECT_EQ(HemTurnaroundCheck(g, old, Event(ha_MOVE, T0 + 660, B, 12360)), old);
  EXPECT_EQ(HemTurnaroundCheck(g, 999, Back(T0 + 660)), 999);
  EXPECT_EQ(g.vReal.Count(), 1);
}

}  // namespace
