// The sample polygon through the simulation's command sink: a switch button
// and a route button reach the interpreter with their kinds (its trace
// lines), and the control-mode buttons change the station's mode and title.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationStep.h"
#include "interlocking/Buttons.h"
#include "interlocking/ControlModes.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "Se/composition/StationLoading.h"
// after the headers it uses
#include "sample_fixture.h"

namespace {

// Both tests share this fixture, which switches process-wide settings (exchange mode, command
// sink) on for a test and back afterwards, so one test's setup doesn't leak into the next.
class SampleButtonsTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n"));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
  }
  // gtest runs this even when SetUp stopped at a failed sample read, so the settings are put back
  // on that path too.
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static void Send(const std::string& name, int press, int source) {
    SimExecuteCommand(nullptr, 0, name.c_str(), press, 1, 1, source);
  }
  // The flush comes first because the file is read through a separate stream. A file that can't be
  // opened gives an empty string, not an error.
  std::string Trace() {
    FlushTraces();
    std::ifstream in(dir_ / "system.dbg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Title(int station) {
    char title[200] = {};
    StationTitle(station, title, sizeof title);
    return title;
  }
};

TEST_F(SampleButtonsTest, CommandsReachTheInterpreterByKind) {
  const std::string plus = std::string("+1") + '\x01', route = std::string("=Н1") + '\x01';
  Send(plus, 1, 515);
  Send(route, 1, 515);
  Send(std::string("НЕТ_ТАКОЙ") + '\x01', 1, 515);
  const std::string trace = Trace();
  EXPECT_NE(trace.find(ButtonCommandTraceLine(plus, ButtonKind::SwitchThrow, 1)), std::string::npos) << trace;
  EXPECT_NE(trace.find(ButtonCommandTraceLine(route, ButtonKind::SignalRoute, 1)), std::string::npos) << "route-button mode 2";
  // An empty trace would pass this check too; the two finds above show that the trace was written.
  EXPECT_EQ(trace.find("НЕТ_ТАКОЙ"), std::string::npos) << "no such button: dropped by the sink";
}

TEST_F(SampleButtonsTest, ControlModeButtonsChangeTheTitle) {
  const std::string su = std::string("___СУ_") + '\x01', ru = std::string("РУ_") + '\x01';
  InitStationControlModes(true);
  EXPECT_NE(Title(1).find("[ДУ]"), std::string::npos) << Title(1);
  // Source 0x201 only requests the mode; the press with 0x2 then moves it from 3 to 1.
  Send(su, 1, 0x201);
  EXPECT_EQ(StationControlModeOf(1), 3) << "a request changes no mode yet";
  Send(su, 1, 0x2);
  EXPECT_EQ(StationControlModeOf(1), 1);
  EXPECT_NE(Title(1).find("[СУ]"), std::string::npos) << Title(1);
  // The same press repeated in mode 1 goes back to mode 3, whose title is "[ДУ]".
  Send(su, 1, 0x2);
  EXPECT_NE(Title(1).find("[ДУ]"), std::string::npos) << Title(1);
  // 515 is 0x203, the bits of 0x201 and 0x2 together, and here one press is enough to reach mode
  // 2.
  Send(ru, 1, 515);
  EXPECT_EQ(StationControlModeOf(1), 2);
  EXPECT_NE(Title(1).find("[" + ControlModeText(2, SeGlobal().Station(1)->ControlFlags) + "]"), std::string::npos)
      << Title(1);
  // Unlike the other button, which toggles on presses, this one drops back to mode 3 on its
  // release.
  Send(ru, 0, 515);
  EXPECT_EQ(StationControlModeOf(1), 3);
}

}  // namespace
