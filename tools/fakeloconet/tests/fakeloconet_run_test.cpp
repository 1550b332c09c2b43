// The real program on the sample with its layout over LocoNet: its channel
// ЛК_1 on COM3, which socat links to one end of a pseudo-terminal pair, and
// the fake command station on the other end. Березино's signal Ч and
// switch 1 are described in [команды1], IIП and Ч3П get two sensors each
// in [сенсоры1]; train 2, whose head stands at the joint to Ч3П at the
// start, waits there until the command station reports the entry sensor.
// The game runs at ten times real speed, and so does the station's script,
// from the power-on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "qzlib/text_utils.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FakeLocoNetRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::OnPath("socat")) GTEST_SKIP() << "no socat (scripts/deps)";
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    const fs::path settings = sample_ / "ambrin-layout.ini";
    // Ten times real speed; the sample's own layout description and
    // LocoNet channel.
    ASSERT_TRUE(testsupport::ReplaceSettingLine(settings, "Время=x1", "Время=x10"));
  }

  void Run(const std::string& script, int seconds) {
    testsupport::WriteFile(dir_ / "script.txt", script);
    plat::CapturedProcess socat;
    ASSERT_TRUE(socat.Start({"socat", "pty,raw,echo=0,link=" + (sample_ / "COM3").string(),
                             "pty,raw,echo=0,link=" + (sample_ / "COM3.station").string()}));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return fs::exists(sample_ / "COM3") && fs::exists(sample_ / "COM3.station"); },
        "socat's pseudo-terminal pair"));
    plat::CapturedProcess station;
    ASSERT_TRUE(station.Start({FAKELOCONET_PROGRAM, "--port=" + (sample_ / "COM3.station").string(),
                               "--script=" + (dir_ / "script.txt").string(), "--speed=10"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Has(station_out_ + Peek(station), "listening"); },
                                       "the command station to open its line"));
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    plat::CapturedProcess vel;
    ASSERT_TRUE(vel.Start({(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin-layout.ini").string(),
                           "--run-seconds=" + std::to_string(seconds)},
                          options));
    const plat::CapturedRun run = vel.Finish(180000);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
    station.Signal(SIGTERM);
    station_out_ = station.Finish(10000).out;
    socat.Signal(SIGTERM);
    socat.Finish(10000);
    trace_ = WideToUtf8(AnsiToWide(testsupport::ReadFile(sample_ / "system.dbg")));
    errors_ = WideToUtf8(AnsiToWide(testsupport::ReadFile(dir_ / "bin" / "serious.err")));
  }
  // The station's output so far is only known at its end; "listening" is
  // printed before anything else, so its line being open is waited for by
  // the link socat made.
  std::string Peek(plat::CapturedProcess&) { return fs::exists(sample_ / "COM3.station") ? "listening" : ""; }

  std::vector<long> Seconds(const std::string& what) const {
    std::vector<long> out;
    const std::regex line(AnsiToUtf8("Макет: 2 #2 ") + what + AnsiToUtf8(" в ") + "([0-9]+)");
    for (std::sregex_iterator i(trace_.begin(), trace_.end(), line), end; i != end; ++i)
      out.push_back(std::stol((*i)[1]));
    return out;
  }

  testsupport::TempFolder dir_{"fakeloconet-run"};
  fs::path sample_ = dir_ / "sample";
  std::string station_out_, trace_, errors_;
};

TEST_F(FakeLocoNetRun, ThePowerGoesOnFirstAndTheEntrySensorReleasesTheTrain) {
  ASSERT_NO_FATAL_FAILURE(Run("# the entry sensor of Ч3П from Ч2П, in game seconds\n30 1:4 occupied\n", 12));
  const size_t first = station_out_.find("received: ");
  ASSERT_NE(first, std::string::npos) << station_out_;
  EXPECT_EQ(station_out_.substr(first, 15), "received: 83 7C") << station_out_;
  EXPECT_TRUE(Has(station_out_, "received: 81 7E\nreceived: BB 7B 00 3F\n")) << station_out_;
  // Signal Ч closed at the start: address 40 closed, on then off.
  EXPECT_TRUE(Has(station_out_, "received: B0 27 30 58\nreceived: B0 27 20 48\n")) << station_out_;
  // The layout train of the sample's description (locomotive 1001 of
  // train 2) asks for its slot, which the station gives it.
  EXPECT_TRUE(Has(station_out_, "received: BF 07 69 2E\n")) << station_out_;
  EXPECT_TRUE(Has(station_out_, "(slot 1 of locomotive 1001)")) << station_out_;
  EXPECT_TRUE(Has(station_out_, "at 30 sent: B2 01 70 3C (sensor 1:4 occupied)")) << station_out_;
  EXPECT_TRUE(Has(station_out_, "received: 82 7D")) << "power off at the end: " << station_out_;
  const std::vector<long> frozen = Seconds(AnsiToUtf8("ждёт занятия")), released = Seconds(AnsiToUtf8("дождалась"));
  ASSERT_EQ(frozen.size(), 1u) << trace_;
  ASSERT_EQ(released.size(), 1u) << trace_ << station_out_;
  EXPECT_GE(released[0] - frozen[0], 10) << "released by the report, not before it";
  EXPECT_FALSE(Has(errors_, AnsiToUtf8("НЕ ДОЖДАЛИСЬ"))) << errors_;
  EXPECT_FALSE(Has(errors_, AnsiToUtf8("сосед направления"))) << errors_;
}

}  // namespace
