#include <gtest/gtest.h>

#include "Operator/ApproachTrains.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelState.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

// The appearance of the trains waiting on an approach is a one-off task of
// the game's periodic task queue after the set delay (at least a second),
// which reports itself when it runs more than 30 s late.
TEST(ApproachTrains, TheReleaseIsAOneOffTaskThatReportsItsLateness) {
  testsupport::TempFolder errors("vel-approach");
  SetErrorFolder(errors.path().string());
  ModelState game;
  SetExchangeMode(Exchange::Local);
  SimSecond() = 1000;
  TQueueQuery& queue = TQueueQuery::Instance();
  struct Case {
    int delay;
    int32_t due;
  } cases[] = {{120, 1120}, {0, 1001}, {-5, 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    ScheduleApproachTrainsRelease(7, c.delay);
    ASSERT_EQ(queue.Tasks().size(), 1u) << "the approach's one task";
    EXPECT_EQ(queue.Tasks()[0].due, c.due);
    EXPECT_EQ(queue.Tasks()[0].runsLeft, 1);
  }
  SimSecond() = 1001 + 31;
  queue.Renew();
  EXPECT_TRUE(queue.Tasks().empty());
  EXPECT_NE(errors.Read("serious.err").find("Расхождение текущего времени="), std::string::npos);
  SetExchangeMode(Exchange::Field);
  SetErrorFolder("");
}

}  // namespace
