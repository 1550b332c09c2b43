// The real program in its exchange modes: the state of the main menu's
// items as the program leaves it in its debug trace at the end of an
// unattended run. The run goes through the program's own start-up from the
// sample settings; only the settings' mode lines differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/support.h"
#include "vel/CommandIds.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

// One item's state: enabled ('+' or '-').
using MenuState = std::map<unsigned, bool>;

class RealProgramMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    ASSERT_TRUE(testsupport::CopySample(dir_ / "sample"));
  }

  // Replaces a line of the sample settings (1251 bytes).
  void Setting(const std::string& from, const std::string& to) {
    const fs::path ini = dir_ / "sample" / "ambrin.ini";
    std::string text = ReadFile(ini);
    const size_t at = text.find(from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    testsupport::WriteFile(ini, text);
  }

  // Runs the program for two seconds; its exit status.
  int Run() {
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = testsupport::VelEnvironment(dir_.path());
    const plat::CapturedRun run =
        testsupport::RunTool({(dir_ / "bin" / "vel").string(), (dir_ / "sample" / "sample.mnc").string(),
                              "/I=" + (dir_ / "sample" / "ambrin.ini").string(), "--run-seconds=2"},
                             options);
    err_ = run.err;
    if (run.startError != 0 || run.end.state != plat::ProcessEnd::State::Exited) return -1;
    return run.end.exitCode;
  }

  // The menu's state from the debug trace beside the settings.
  MenuState TracedMenu() { return testsupport::TracedMainMenu(ReadFile(dir_ / "sample" / "system.dbg")); }

  std::string Err() { return err_; }

  testsupport::TempFolder dir_{"velmenu"};
  std::string err_;
};

// The items that depend on the simulation: saving the game, the train
// switch-on/off times, the server's network connections, the graph's
// thread editing (never enabled on a simulator). `present` lists
// items the workstation keeps, `gone` those its kind of workstation loses.
struct Expected {
  bool saveGame, onOffTime, netConnections, editThreads;
  std::vector<unsigned> present, gone;
};

void ExpectItems(const MenuState& menu, const Expected& e) {
  // The trace lists the whole menu, not a part of it.
  ASSERT_GT(menu.size(), 60u);
  for (auto [id, enabled] : {std::pair{kCmSaveGame, e.saveGame}, std::pair{kCmTrainOnOffTime, e.onOffTime},
                             std::pair{kCmNetConnections, e.netConnections}, std::pair{kCmEditThreads, e.editThreads}}) {
    ASSERT_TRUE(menu.count(id)) << id;
    EXPECT_EQ(menu.at(id), enabled) << id;
  }
  for (unsigned id : e.present) EXPECT_TRUE(menu.count(id)) << id;
  for (unsigned id : e.gone) EXPECT_FALSE(menu.count(id)) << id;
}

// What a simulator's menu loses: the protocol viewers, the channel and
// tract items and the telecontrol station menu (none is configured in the
// sample); it keeps the game's own items.
const std::vector<unsigned> kNotOnASimulator = {kCmProtocolEc, kCmProtocolTu, kCmChannelProtocol, kCmTractCheck,
                                                kCmStationTuMenu};
const std::vector<unsigned> kTheGamesItems = {kCmComputeForecast, kCmParticipants, kCmScenario, kCmFailures};

TEST_F(RealProgramMenu, LocalSimulation) {
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {true, true, false, false, kTheGamesItems, kNotOnASimulator});
}

TEST_F(RealProgramMenu, TeachersServerMode) {
  // The teacher's exchange mode "сервер" with the stand-alone team mode
  // ("сервер 0"): the server without the participants' manager, which the
  // team mode of a networked game needs.
  Setting("Имитация=вкл", "Имитация=сервер 0");
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {true, true, true, false, kTheGamesItems, kNotOnASimulator});
}

TEST_F(RealProgramMenu, FieldEquipmentIsNoSimulator) {
  // Field equipment keeps its channel protocol and loses the black box's
  // replay and marks.
  Setting("Режим=управление", "Режим=отображение");
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {false, false, false, false, {kCmChannelProtocol, kCmTractCheck}, {kCmStationTimetable, kCmMarks}});
}

TEST_F(RealProgramMenu, AStandAloneWorkstationHasNoSaveGameItem) {
  // Without a simulation the settings give team mode 0: there is no game
  // to save, and the item goes with the separator after it.
  Setting("Режим=управление", "Режим=отображение");
  Setting("Имитация=вкл", "Имитация=выкл");
  ASSERT_EQ(Run(), 0) << Err();
  const MenuState menu = TracedMenu();
  ASSERT_GT(menu.size(), 60u);
  EXPECT_FALSE(menu.count(kCmSaveGame));
  EXPECT_TRUE(menu.count(kCmChannelProtocol));
}

}  // namespace
