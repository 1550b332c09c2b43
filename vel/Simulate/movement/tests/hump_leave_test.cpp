// A unit leaving the hump yard from a sorting track (MS_LEAVE_HILL): it
// starts off the drawn track towards the way it came from, its head there
// after a second and its tail after its length at its own speed.
#include <gtest/gtest.h>

#include "movement/MovementEvents.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

class HumpLeaveTest : public TrackFixture {};

TEST_F(HumpLeaveTest, TheTailClearsAfterTheLengthAtTheUnitsOwnSpeed) {
  struct Case {
    int16_t speed, length;
    int32_t tailSecond;  // 0: the unit stays where it stands
  } cases[] = {
      {36, 100, 1011},  // 100 m at 10 m/s
      {72, 100, 1006},
      {50, 14, 1002},   // 1.008 s, cut to whole seconds
      {0, 100, 0},      // no speed of its own: no leave, no division
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " km/h, " << c.length << " m");
    MovementEventQueue::Instance().Clear();
    recstore::PeRec pe = OnSection("3СП", "IП", "Н1П", 50, c.length);
    pe.TIP_PE = 1;
    pe.KODF_PE = c.speed;
    pe.DEPARTURE_WAY_PE = A("IП");
    pe.ARRIVAL_WAY_PE = A("Н1П");
    pe.ARRIVAL_PE = 3;
    const DbAddr at = Create(pe);
    CPe unit(at);
    OnLeaveHump(unit);

    const CPe left(at);
    const auto& events = MovementEventQueue::Instance().Events();
    if (c.tailSecond == 0) {
      EXPECT_EQ(qz::Value(left.G_PE), A("3СП"));
      EXPECT_EQ(qz::Value(left.DEPARTURE_WAY_PE), A("IП"));
      EXPECT_FALSE(left.IsMoving());
      EXPECT_TRUE(events.empty());
      continue;
    }
    EXPECT_EQ(qz::Value(left.TIMEG_PE), 1001);
    EXPECT_EQ(qz::Value(left.TIMEH_PE), c.tailSecond);
    EXPECT_EQ(qz::Value(left.V_BEG), c.speed);
    EXPECT_EQ(qz::Value(left.G_PE), 0u);
    EXPECT_EQ(qz::Value(left.H_PE), 0u);
    EXPECT_EQ(qz::Value(left.SG_PE), A("IП"));
    EXPECT_EQ(qz::Value(left.SH_PE), A("IП"));
    EXPECT_EQ(qz::Value(left.DISTANCEH_TO_JOINT), c.length);
    EXPECT_EQ(qz::Value(left.DEPARTURE_WAY_PE), 0u);
    EXPECT_EQ(qz::Value(left.ARRIVAL_WAY_PE), 0u);
    EXPECT_EQ(left.ARRIVAL_PE, 0);
    bool head = false, tail = false;
    for (const MovementEvent& e : events) {
      head = head || (e.type == 3 && e.second == 1001);
      tail = tail || (e.type == 4 && e.second == c.tailSecond);
    }
    EXPECT_TRUE(head && tail) << "the head and tail events are due then";
  }
}

}  // namespace
