// The real program on the sample with a physical layout, and the fake
// layout driver as its own process on the local socket between them: train
// 2, whose head stands at the joint to the bound section Ч3П at the start,
// waits there until the driver reports the section's entry piece; without
// the report, and with the driver gone, the wait is given up after 40 real
// seconds and said in the error log, and the program goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "qzlib/text_utils.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FakeLayoutRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // The game at ten times real speed.
    ASSERT_TRUE(testsupport::ReplaceSettingLine(sample_ / "ambrin-layout.ini", "\xC2\xF0\xE5\xEC\xFF=x1",
                                                "\xC2\xF0\xE5\xEC\xFF=x10"));
  }

  // Starts the driver on the sample's socket with the script's lines, then
  // the program for `seconds` s; `afterStart` runs while both run.
  template <typename F>
  void Run(const std::vector<std::string>& script, int seconds, F&& afterStart) {
    std::string text;
    for (const std::string& line : script) text += AnsiToUtf8(line) + "\n";
    testsupport::WriteFile(dir_ / "script.txt", text);
    const fs::path socket = sample_ / "fakelayout.sock";
    plat::CapturedProcess driver_;
    ASSERT_TRUE(driver_.Start({FAKELAYOUT_PROGRAM, "--socket=" + socket.string(),
                               "--script=" + (dir_ / "script.txt").string()}));
    for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket)) << "the driver listens";
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    plat::CapturedProcess vel;
    ASSERT_TRUE(vel.Start({(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin-layout.ini").string(),
                           "--run-seconds=" + std::to_string(seconds)},
                          options));
    afterStart(driver_);
    const plat::CapturedRun run = vel.Finish(180000);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
    if (driver_.Running()) driver_.Signal(SIGTERM);
    driver_out_ = driver_.Finish(10000).out;
    trace_ = WideToUtf8(AnsiToWide(testsupport::ReadFile(sample_ / "system.dbg")));
    errors_ = WideToUtf8(AnsiToWide(testsupport::ReadFile(dir_ / "bin" / "serious.err")));
  }

  // The game seconds of the trace lines "Макет: 2 #2 <what> в <s>".
  std::vector<long> Seconds(const std::string& what) const {
    std::vector<long> out;
    const std::regex line(AnsiToUtf8("Макет: 2 #2 ") + what + AnsiToUtf8(" в ") + "([0-9]+)");
    for (std::sregex_iterator i(trace_.begin(), trace_.end(), line), end; i != end; ++i)
      out.push_back(std::stol((*i)[1]));
    return out;
  }

  testsupport::TempFolder dir_{"fakelayout-run"};
  fs::path sample_ = dir_ / "sample";
  std::string driver_out_, trace_, errors_;
};

// The layout's train runs 20 s behind: the model's train 2 waits 20 game
// seconds at the joint, then enters Ч3П with the report and runs on with
// its speed sent to the layout's locomotive 1001.
TEST_F(FakeLayoutRun, TheTrainWaitsAtTheBoundSectionUntilTheLayoutReportsIt) {
  Run({"# the entry piece of Ч3П from Ч2П", "20 1 Ч3П 50..100 occupied"}, 12, [](plat::CapturedProcess&) {});
  EXPECT_TRUE(Has(driver_out_, "connected")) << driver_out_;
  EXPECT_TRUE(Has(driver_out_, AnsiToUtf8("at 20 sent: OCCUPIED 1 Ч3П 50 100"))) << driver_out_;
  EXPECT_TRUE(Has(driver_out_, "SPEED 1001 ")) << driver_out_;
  const std::vector<long> frozen = Seconds(AnsiToUtf8("ждёт занятия")), released = Seconds(AnsiToUtf8("дождалась"));
  ASSERT_EQ(frozen.size(), 1u) << trace_;
  ASSERT_EQ(released.size(), 1u) << trace_;
  // The driver hears the game second every tenth of a real second: at ten
  // times real speed the report may come a few game seconds after 20.
  EXPECT_GE(released[0] - frozen[0], 20) << "released by the report, not before it";
  EXPECT_LE(released[0] - frozen[0], 24);
  EXPECT_FALSE(Has(errors_, AnsiToUtf8("НЕ ДОЖДАЛИСЬ"))) << errors_;

  // The end of the run wrote the transit image beside the composition; the
  // next run starts from it instead of the lesson: train 2 stands where
  // the first run left it, so it waits for no joint. The image holds the
  // lesson's six units, the wagons of the dead-end run, the hump's
  // shunting unit and the recovery train still held behind В5П among them.
  ASSERT_TRUE(fs::exists(sample_ / "maket_transit.xml"));
  Run({"# nothing"}, 4, [](plat::CapturedProcess&) {});
  EXPECT_TRUE(Has(trace_, AnsiToUtf8("Образ макета maket_transit.xml загружен: ПЕ 6"))) << trace_;
  EXPECT_TRUE(Seconds(AnsiToUtf8("ждёт занятия")).empty()) << trace_;
}

// The driver goes away without a report: the program says the link is
// lost, keeps the train frozen, and gives the wait up after 40 real seconds
// (400 game seconds at ten times real speed) with the error line; it ends
// normally.
TEST_F(FakeLayoutRun, ALostDriverLeavesTheTrainFrozenUntilTheTimeOut) {
  Run({"# nothing is reported"}, 48, [](plat::CapturedProcess& driver) {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    driver.Signal(SIGTERM);
  });
  const std::vector<long> frozen = Seconds(AnsiToUtf8("ждёт занятия")), released = Seconds(AnsiToUtf8("дождалась"));
  ASSERT_EQ(frozen.size(), 1u) << trace_;
  ASSERT_EQ(released.size(), 1u) << trace_;
  EXPECT_EQ(released[0] - frozen[0], 400) << "the time-out of 40 real seconds";
  EXPECT_TRUE(Has(errors_, AnsiToUtf8("Макет: связь с драйвером макета потеряна"))) << errors_;
  EXPECT_TRUE(Has(errors_, AnsiToUtf8("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: Ч2П-->Ч3П"))) << errors_;
}

}  // namespace
