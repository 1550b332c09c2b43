#pragma once
// The sample polygon loaded as the local simulation runs it, for tests that
// go through the simulation's command sink and step: direct commands
// admitted, exchange mode 1, empty route lists and timed commands, the game
// clock at 10:00.
#include <gtest/gtest.h>

#include <string>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
// after the headers it uses
#include "sample_fixture.h"

class SampleSinkFixture : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n" + MoreSettings()));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    // Each station in its starting control mode, as the loading pass sets
    // it: the road takes this workstation's commands on the stations it
    // controls.
    InitStationControlModes(false);
    SeGlobal().SetModelCommandSink(true);
    ClearRouteLists();
    TimedCommandQueue::Instance().Clear();
    GameClock::Instance().Set(36000, 0);
    LastSimulatedSecond() = 36000;
    SimSecond() = 36000;
  }
  void TearDown() override {
    TimedCommandQueue::Instance().Clear();
    ClearRouteLists();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }
  // Settings sections a fixture adds to those of the sample.
  virtual std::string MoreSettings() const { return {}; }
  // A name of the first station (Березино).
  static std::string A(const std::string& base) { return base + '\x01'; }
  static uint8_t& State(const std::string& name) {
    recstore::ObjRec image{};
    EXPECT_NE(FindObjectByName(name, &image), 0u) << name;
    return ModelMemory::Instance().LiveView()[static_cast<size_t>(image.HARD_POS)];
  }
  static recstore::DbAddr Claim(const std::string& name) {
    recstore::ObjRec image{};
    FindObjectByName(name, &image);
    return image.OBJ_IN_ROUTE;
  }
  // One step of the simulation at the next game second.
  static void Step() {
    GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
    SimulationStep(nullptr);
  }
};
