// The start of the sample against field equipment ([настройка] "Имитация"
// off: the model runs, its commands go to the field channels, exchange mode
// 0): the loading pass of the simulation and the lesson's units placed, as
// the program starts, twenty times in one process, with and without the
// lesson. A step between two track elements that are not neighbours would
// end the program ("не соседствует с").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Se/SeGlobal.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationLoading.h"
#include "interlocking/RedCaps.h"
#include "movement/InitialState.h"
#include "movement/SpeedProfile.h"
#include "movement/Waiting.h"
#include "qzlib/Exchange.h"
#include "qzlib/profile.h"
#include "sample_sink_fixture.h"

namespace {

class FieldStart : public SampleSinkFixture {
 protected:
  // A fresh game against field equipment on the composition built at SetUp.
  void StartFieldGame(int start, bool lesson) {
    namespace fs = std::filesystem;
    recstore::Close();
    const fs::path store = dir_ / ("field-store" + std::to_string(start % 2));
    std::error_code ignored;
    fs::remove_all(store, ignored);
    fs::create_directories(store, ignored);
    const fs::path settings = store / "ambrin.ini";
    std::ofstream(settings, std::ios::binary) << "[пути]\r\nВремФайлы=" + store.string() + "\r\n";
    ASSERT_TRUE(ProfileSetFile(settings.string().c_str()));
    ReadStationComposition((dir_ / "out" / "sample.mnc").string(), false);
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(true);
    GameClock::Instance().Set(8 * 3600, 0);
    LastSimulatedSecond() = SimSecond() = 8 * 3600;
    InitSimulationParameters(true, false);
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ClearWaitingLists();
    RedCapList::Instance().Clear();
    SimulationLoadingStep(true);
    if (lesson)
      ReadInitialMovementFile(
          (std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string());
    PropagateDueUnitsOccupancy();
    for (int second = 0; second < 5; ++second) Step();
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ClearWaitingLists();
    RedCapList::Instance().Clear();
    SampleSinkFixture::TearDown();
  }
};

TEST_F(FieldStart, TwentyStartsOfTheSamplesFieldModelWalkOnlyToNeighbours) {
  for (const bool lesson : {true, false})
    for (int start = 0; start < 20; ++start) {
      SCOPED_TRACE(testing::Message() << (lesson ? "with" : "without") << " the lesson, start " << start);
      ASSERT_NO_FATAL_FAILURE(StartFieldGame(start, lesson));
    }
  const std::string log = dir_.Read("serious.err");
  EXPECT_EQ(log.find("не соседствует с"), std::string::npos) << log;
}

}  // namespace
