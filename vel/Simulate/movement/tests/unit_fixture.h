#pragma once
// The movement tests' fixture: the sample polygon read as a simulating
// workstation reads it (exchange mode 1 with the simulation parameters the
// loading pass sets, its record store in the test's folder), an empty movement-event queue and the current second 1000.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/GameClock.h"
#include "Se/composition/StationLoading.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/testing.h"
#include "wl/window.h"

class SampleUnitsFixture : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);  // as the loading pass sets them
    MovementEventQueue::Instance().Clear();
    SimSecond() = 1000;
  }
  void TearDown() override {
    // A dialog the model opened on this workstation's own road (a waiting
    // train's departure note through procedure 88 run locally, a unit's
    // message box) closes with the test, as the user closes it: whether it
    // opens depends on what earlier tests of the program left behind.
    // What the test posted for the screen is shown first, then closed.
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    for (wl::TWindow* window : wl::TopLevelWindows())
      if (dynamic_cast<wl::TDialog*>(window) != nullptr) window->PostMessage(wl::WM_CLOSE);
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    MovementEventQueue::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }

  // The game clock and the current second at the sample lesson's start,
  // 02.09.2024 08:00:00 local time as its settings give it: the lesson's
  // units that enter later name moments after it. Answers that second.
  static int32_t StartLessonClock() {
    std::tm start{};
    start.tm_mday = 2, start.tm_mon = 8, start.tm_year = 124, start.tm_hour = 8, start.tm_isdst = -1;
    const auto second = static_cast<int32_t>(std::mktime(&start));
    GameClock::Instance().Set(second, 0);
    SimSecond() = second;
    return second;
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
  // A shunting unit of the members ('L' locomotive, 'W' wagon), head and
  // tail on the section; the wagons are bound for the tracks of `targets`
  // and numbered from `wagonNumbers`, in turn.
  static recstore::DbAddr UnitOfMembers(int32_t number, const std::string& kinds, recstore::DbAddr on,
                                        const std::vector<int32_t>& targets = {},
                                        const std::vector<int32_t>& wagonNumbers = {}) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    pe.TIP_PE = 1;
    pe.KODF_PE = 40;
    pe.LEN_PE = static_cast<int16_t>(20 * kinds.size());
    pe.G_PE = pe.H_PE = on;
    pe.DISTANCEG_TO_JOINT = 10;
    pe.DISTANCEH_TO_JOINT = 30;
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    recstore::DbAddr unit = 0;
    recstore::GetCurrentRecord(&unit);
    size_t wagon = 0;
    for (char k : kinds) {
      if (k == 'L') {
        recstore::LokRec lok{};
        lok.NOMER_LOK = number;
        lok.STATUS_TO_LOK = 0;
        lok.POINT_TO_LOK = 5;
        EXPECT_EQ(recstore::CreateRecord(lok), recstore::kOk);
      } else {
        recstore::WagRec w{};
        w.LEN_WAG = 20;
        if (wagon < targets.size()) w.WAY_DEST_WAG = static_cast<recstore::DbAddr>(targets[wagon]);
        if (wagon < wagonNumbers.size()) w.NOMER_WAG = wagonNumbers[wagon];
        ++wagon;
        EXPECT_EQ(recstore::CreateRecord(w), recstore::kOk);
      }
      recstore::DbAddr member = 0;
      recstore::GetCurrentRecord(&member);
      EXPECT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
      recstore::LastMember(recstore::WL_SET);
      recstore::SetCurrentRecord(member);
      EXPECT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
    }
    return unit;
  }
  std::string Serious() { return testsupport::ReadFile(dir_ / "serious.err"); }
};
