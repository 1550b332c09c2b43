// A train runs through a set route into Березино on the sample polygon, in
// process as the local simulation runs it: the route is set through the
// command sink, the unit moves by the movement engine's own events that each
// simulation step works, and the interlocking reacts to the sections it
// occupies and frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Simulate/MovementEventQueue.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "sample_route_fixture.h"
#include "qzlib/Packed.h"

namespace {

class SampleTrainRunTest : public SampleRouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleRouteFixture::SetUp());
    MovementEventQueue::Instance().Clear();
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    SampleRouteFixture::TearDown();
  }
};

// A train of 50 m at 36 km/h, its head 100 m before the entry signal Ч on
// the haul's even track, runs through the route onto IIП and on over 2СП
// onto the haul section Ч4П'3 beyond the west end, where it leaves the
// polygon. What the interlocking shows, second by second: the head on 4СП
// closes the signal behind it, the tail leaving 4СП releases the route (IIП
// and the switch with it) while the head is on IIП, and each section is
// freed when the tail leaves it.
TEST_F(SampleTrainRunTest, ATrainRunsThroughItsRouteReleasingItBehind) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  recstore::PeRec pe{};
  pe.NOMER_PE = 2002;
  pe.VBAD_PE = -1;
  pe.KODF_PE = 80;
  pe.MASSA_PE = 3000;
  pe.LEN_PE = 50;
  pe.G_PE = pe.H_PE = At(A("Ч3П"));
  pe.SG_PE = pe.SH_PE = At(A("4СП"));
  pe.DISTANCEG_TO_JOINT = 100;
  pe.DISTANCEH_TO_JOINT = 150;
  pe.T_BEG = SimSecond();
  pe.V_BEG = pe.V_END = 36;
  ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  recstore::DbAddr address = 0;
  recstore::GetCurrentRecord(&address);
  CPe unit(address);
  ASSERT_TRUE(unit.CheckCoordinates());
  HeadSectionRefresh(&unit.Record(), 0);  // as the placement shows the unit
  unit.ScheduleJointEvents(SimSecond());
  ASSERT_EQ(State(A("Ч3П")) & 1, 1);
  ASSERT_EQ(State(A("Ч")), 1) << "the placement on the approach leaves the route set";

  const std::vector<std::string> sections = {"Ч3П", "4СП", "IIП", "2СП", "Ч4П'3"};
  const std::vector<std::string> claimed = {"4СП", "IIП", "4"};
  auto snapshot = [&] {
    std::vector<int> now;
    for (const std::string& s : sections) now.push_back(State(A(s)) & 1);
    for (const std::string& s : claimed) now.push_back(Claim(A(s)) != 0);
    now.push_back(State(A("Ч")) == 1);
    return now;
  };
  // One line a change: "+" occupied, "-" freed, "~" the claim released,
  // "Ч closed".
  std::vector<std::string> changes;
  std::vector<int> before = snapshot();
  for (int second = 0; second < 200; ++second) {
    Step();
    const std::vector<int> now = snapshot();
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] == before[i]) continue;
      if (i < sections.size()) changes.push_back((now[i] ? "+" : "-") + sections[i]);
      else if (i < sections.size() + claimed.size()) changes.push_back("~" + claimed[i - sections.size()]);
      else changes.push_back(now[i] ? "Ч open" : "Ч closed");
    }
    before = now;
  }
  const std::vector<std::string> expected = {"+4СП", "Ч closed", "-Ч3П", "+IIП", "-4СП", "~4СП", "~IIП",
                                             "~4",   "+2СП",     "-IIП", "+Ч4П'3", "-2СП", "-Ч4П'3"};
  EXPECT_EQ(changes, expected);
  // Its tail left the haul's end: the unit has left the polygon.
  unit.Reload();
  EXPECT_EQ(qz::Value(unit.G_PE), 0u);
  EXPECT_EQ(qz::Value(unit.H_PE), 0u);
  EXPECT_EQ(qz::Value(unit.T_BEG), 0);
  for (const char* s : {"4СП", "IIП"}) EXPECT_EQ(State(A(s)), 0) << s;

  const std::vector<EventBody> events = Events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const EventBody& e) { return e.kind == kEventCommand && e.code == 17; }),
            1)
      << "one release record for the route";
}

}  // namespace
