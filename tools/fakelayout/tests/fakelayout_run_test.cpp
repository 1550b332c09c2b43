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
#include "testsupport/wait.h"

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
    // The driver's own binding of the two sections, without the sample's
    // LocoNet channel and sensors.
    ASSERT_TRUE(testsupport::ReplaceSettingLine(sample_ / "ambrin-layout.ini", "ЛК_1=COM3 57600 N 8 1 IRQ4 loconet", ""));
    testsupport::WriteFile(sample_ / "layout.ini", "[ДрайверМакета]\r\nсокет=fakelayout.sock\r\nлокомотивы=1001\r\n"
                                                   "[Секции1]\r\nIIП=50\r\nЧ3П=50\r\n");
  }

  // Starts the driver on the sample's socket with the script's lines, then
  // the program for `seconds` s; `afterStart` runs while both run.
  template <typename F>
  void Run(const std::vector<std::string>& script, int seconds, F&& afterStart) {
    std::string text;
    for (const std::string& line : script) text += AnsiToUtf8(line) + "\n";
    testsupport::WriteFile(dir_ / "script.txt", text);
    RunWith(dir_ / "script.txt", seconds, false, afterStart);
  }
  // The same with a script file; `operated`: on a private virtual display,
  // with Березино's operator clicking the through train's routes
  // (scripts/operate-sample), as scripts/run does without a display.
  template <typename F>
  void RunWith(const fs::path& script, int seconds, bool operated, F&& afterStart) {
    const fs::path socket = sample_ / "fakelayout.sock";
    plat::CapturedProcess driver_;
    ASSERT_TRUE(driver_.Start({FAKELAYOUT_PROGRAM, "--socket=" + socket.string(), "--script=" + script.string()}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(socket); }, "the driver to listen on " + socket.string()));
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    std::vector<std::string> argv;
    if (operated) argv = {testsupport::VirtualDisplayTool(), VEL_OPERATE_SAMPLE};
    for (const std::string& a : {(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin-layout.ini").string(),
                                 "--run-seconds=" + std::to_string(seconds)})
      argv.push_back(a);
    plat::CapturedProcess vel;
    ASSERT_TRUE(vel.Start(argv, options));
    afterStart(driver_);
    const plat::CapturedRun run = vel.Finish(180000);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
    out_ = run.out;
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
  std::string driver_out_, trace_, errors_, out_;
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
  // lesson's eight units, the wagons of the dead-end run, the hump's
  // shunting unit, the siding's shunting unit on В8П, the recovery train
  // still held behind В5П and the freight train 2004 on its approach
  // among them.
  ASSERT_TRUE(fs::exists(sample_ / "maket_transit.xml"));
  Run({"# nothing"}, 4, [](plat::CapturedProcess&) {});
  EXPECT_TRUE(Has(trace_, AnsiToUtf8("Образ макета maket_transit.xml загружен: ПЕ 8"))) << trace_;
  EXPECT_TRUE(Seconds(AnsiToUtf8("ждёт занятия")).empty()) << trace_;
}

// The driver goes away without a report, once the program has connected
// to it: the program says the link is lost, keeps the train frozen, and
// gives the wait up after 40 real seconds (400 game seconds at ten times
// real speed) with the error line; it ends normally. The run's 56 s leave
// a loaded machine's start-up room before the time-out.
TEST_F(FakeLayoutRun, ALostDriverLeavesTheTrainFrozenUntilTheTimeOut) {
  Run({"# nothing is reported"}, 56, [](plat::CapturedProcess& driver) {
    testsupport::WaitUntil([&] { return Has(driver.OutputSoFar(), "\nconnected\n"); },
                           "the program to connect to the driver");
    driver.Signal(SIGTERM);
  });
  const std::vector<long> frozen = Seconds(AnsiToUtf8("ждёт занятия")), released = Seconds(AnsiToUtf8("дождалась"));
  ASSERT_EQ(frozen.size(), 1u) << trace_;
  ASSERT_EQ(released.size(), 1u) << trace_;
  EXPECT_EQ(released[0] - frozen[0], 400) << "the time-out of 40 real seconds";
  EXPECT_TRUE(Has(errors_, AnsiToUtf8("Макет: связь с драйвером макета потеряна"))) << errors_;
  EXPECT_TRUE(Has(errors_, AnsiToUtf8("НЕ ДОЖДАЛИСЬ ЗАНЯТИЯ СЕКЦИЙ: Ч2П-->Ч3П"))) << errors_;
}

// The sample's layout script with the operator's clicks: route Ч2 lets
// train 2 go on from Ч3П, and at the entry of IIП, whose layout train lags
// 20 s there, the model's train waits for the layout's report of IIП's
// entry piece, then runs on; every report finds its unit.
TEST_F(FakeLayoutRun, WithTheOperatorsRouteTrain2WaitsAtIIPForTheLayout) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is missing; scripts/deps installs it";
  testsupport::WriteSampleWindowState(sample_);
  // The lesson's false occupation of 4СП at 08:01 would refuse route Ч2
  // when the clicks come late on a loaded machine: it is put after the run.
  const fs::path faults = sample_ / "lesson" / "faults.txt";
  std::string lesson = testsupport::ReadFile(faults);
  const size_t at = lesson.find("08:01");
  ASSERT_NE(at, std::string::npos);
  lesson.replace(at, 5, "09:00");
  testsupport::WriteFile(faults, lesson);
  // The driver reports the two sections' pieces as the layout's sensors
  // would, 20 s behind the model at Ч3П and at IIП (the sample's own
  // sensors report over LocoNet instead).
  testsupport::WriteFile(dir_ / "driver.txt", AnsiToUtf8("20 1 Ч3П 50..100 occupied\n45 1 Ч3П 0..50 occupied\n"
                                                         "100 1 Ч3П 50..100 free\n261 1 IIП 50..100 occupied\n"
                                                         "280 1 Ч3П 0..50 free\n290 1 IIП 0..50 occupied\n"
                                                         "300 1 IIП 50..100 free\n330 1 IIП 0..50 free\n"));
  RunWith(dir_ / "driver.txt", 40, true, [](plat::CapturedProcess&) {});
  ASSERT_TRUE(Has(out_, "the code keys of the route")) << out_;
  // The trace's lines of train 2's waits, in their order.
  std::vector<std::string> waits;
  const std::string head = AnsiToUtf8("Макет: 2 #2 ");
  for (size_t p = trace_.find(head); p != std::string::npos; p = trace_.find(head, p + 1))
    waits.push_back(trace_.substr(p + head.size(), trace_.find('\n', p) - p - head.size()));
  auto waitAt = [&](const std::string& joint) {
    for (size_t i = 0; i < waits.size(); ++i)
      if (Has(waits[i], AnsiToUtf8("ждёт занятия")) && Has(waits[i], AnsiToUtf8("(голова ") + joint)) return i;
    return waits.size();
  };
  std::string all;
  for (const std::string& w : waits) all += w + "\n";
  // The head's waits at the entries of Ч3П (from the game's first second)
  // and of IIП, in this order; the latter ends with the layout's report of
  // IIП's entry piece at second 261 of the script.
  const size_t atCh3 = waitAt(AnsiToUtf8("Ч2П-->Ч3П")), atII = waitAt(AnsiToUtf8("4СП-->IIП"));
  ASSERT_LT(atCh3, waits.size()) << all;
  ASSERT_LT(atII, waits.size()) << all;
  EXPECT_LT(atCh3, atII) << all;
  const std::vector<long> frozen = Seconds(AnsiToUtf8("ждёт занятия")), released = Seconds(AnsiToUtf8("дождалась"));
  ASSERT_EQ(frozen.size(), 2u) << all;
  ASSERT_GE(released.size(), 2u) << all;
  // Every wait, the tail's for the releases as well, ends with a report.
  for (size_t i = 0; i < waits.size(); i += 2) {
    EXPECT_TRUE(Has(waits[i], AnsiToUtf8("ждёт "))) << all;
    ASSERT_LT(i + 1, waits.size()) << all;
    EXPECT_TRUE(Has(waits[i + 1], AnsiToUtf8("дождалась"))) << all;
  }
  EXPECT_GE(released[1] - frozen[0], 261) << all;
  EXPECT_FALSE(Has(trace_, AnsiToUtf8("без ПЕ"))) << trace_;
  EXPECT_FALSE(Has(errors_, AnsiToUtf8("НЕ ДОЖДАЛИСЬ"))) << errors_;
}

}  // namespace
