#pragma once
// The movement tests' fixture: the sample polygon read as a simulating
// workstation reads it (exchange mode 1 with the simulation parameters the
// loading pass sets, its record store in the test's folder), an empty movement-event queue and the current second 1000.
#include <gtest/gtest.h>

#include <string>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Se/composition/StationLoading.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "testsupport/support.h"

class SampleUnitsFixture : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    SeGlobal().SetExchangeMode(Exchange::Local, true);
    InitSimulationParameters(false, false);  // as the loading pass sets them
    MovementEventQueue::Instance().Clear();
    SimSecond() = 1000;
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    SeGlobal().SetExchangeMode(Exchange::Field, false);
    recstore::Close();
    SampleFixture::TearDown();
  }

  // An object of the first station, Березино, by its name.
  static recstore::DbAddr A(const std::string& base) { return o_base(base + '\x01', true).Address(); }
  static uint8_t& Live(recstore::DbAddr object) {
    return ModelMemory::Instance().Live()[static_cast<size_t>(o_base(object).HARD_POS)];
  }
  static recstore::DbAddr Create(const recstore::PeRec& pe) {
    EXPECT_EQ(recstore::CreateRecord(pe), 0);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  std::string Serious() { return testsupport::ReadFile(dir_ / "serious.err"); }
};
