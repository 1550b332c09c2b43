#pragma once
// The sample lesson with its fault files read and the fault service
// started at 08:00: the fault on Березино's 4СП is scheduled for 08:01.
#include <gtest/gtest.h>

#include <string>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultMessage.h"
#include "Lgk/FaultService.h"
#include "Net/TeamFeature.h"
#include "Se/ElementEvents.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/GameClock.h"
#include "wl/testing.h"
#include "wl/window.h"
#include "sample_sink_fixture.h"

constexpr int32_t kStart = 8 * 3600;            // the lesson starts at 08:00
constexpr int32_t kFaultSecond = kStart + 60;  // its fault at 08:01

class SampleFaultTest : public SampleSinkFixture {
 protected:
  void SetUp() override {
    const std::string lesson = std::string(VEL_SAMPLE_DIR) + "/lesson/";
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n[вводные]\r\n" +
                                       "шаблоны_неисправности=" + lesson + "fault_templates.txt\r\n" +
                                       "неисправности=" + lesson + "faults.txt\r\n"));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    ClearRouteLists();
    TimedCommandQueue::Instance().Clear();
    GameClock::Instance().Set(kStart, 0);
    LastSimulatedSecond() = kStart;
    SimSecond() = kStart;
    StartFaultService();
    ASSERT_EQ(Faults().Count(), 1u);
    fault_ = Faults().At(0)->key;
  }
  void TearDown() override {
    // The crews' reports that the game posted to the GUI thread open their
    // message dialogs now; none of them outlives its game.
    wl::testing::Pump();
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (auto* d = dynamic_cast<FaultMessageDialog*>(w)) d->Destroy();
    wl::testing::Pump();
    SetExchangeMode(Exchange::Field);
    SampleSinkFixture::TearDown();
  }
  static FaultManagerFacade& Facade() { return *GetFaultManager(); }
  static Heaven& Faults() { return Facade().Manager(); }
  static void StepTo(int32_t second) {
    while (LastSimulatedSecond() < second) Step();
  }
  static bool EventSays(int32_t fault, const std::string& text) {
    for (const FaultEvent& e : Faults().EventsOf(fault, 255))
      if (e.message.find(text) != std::string::npos) return true;
    return false;
  }
  static void Press(const std::string& name) { SimExecuteCommand(nullptr, 0, name.c_str(), 1, 1, 1, 515); }

  int32_t fault_ = 0;
};
