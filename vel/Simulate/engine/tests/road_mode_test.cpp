// The road mode that each exchange mode gives: local simulation and a
// server share the local model; field equipment takes commands only where
// the field does.
#include <gtest/gtest.h>

#include "engine/CommandRoad.h"

namespace {

TEST(RoadModeFor, EachExchangeModeGivesItsRoad) {
  struct Case {
    Exchange exchange;
    bool fieldTakesCommands;
    RoadMode road;
  };
  const Case cases[] = {
      {Exchange::Local, false, RoadMode::LocalModel},      {Exchange::Local, true, RoadMode::LocalModel},
      {Exchange::Server, false, RoadMode::LocalModel},     {Exchange::Server, true, RoadMode::LocalModel},
      {Exchange::Pupil, false, RoadMode::PupilOfServer},   {Exchange::Pupil, true, RoadMode::PupilOfServer},
      {Exchange::Field, true, RoadMode::FieldEquipment},   {Exchange::Field, false, RoadMode::ViewOnly},
      {static_cast<Exchange>(7), true, RoadMode::ViewOnly},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoadModeFor(c.exchange, c.fieldTakesCommands), c.road)
        << "exchange " << static_cast<int>(c.exchange) << ", field takes commands " << c.fieldTakesCommands;
}

}  // namespace
