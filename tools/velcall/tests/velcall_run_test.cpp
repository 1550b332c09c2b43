// tools/velcall against the real program on the sample, whose settings open
// the model's endpoint on the loopback, in a network namespace of the
// test's own (the endpoint is the fixed port 1254): the calls of a pupil
// get the units' records and snapshots, and the endpoint is not reached at
// another address of the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "raw_connection.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// Runs velcall with these arguments: exit status and standard output.
struct Called {
  int status = -1;
  std::string out, err;
};
Called VelCall(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELCALL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const plat::CapturedRun run = testsupport::RunTool(argv, {}, 60000);
  Called c;
  if (run.startError == 0 && run.end.state == plat::ProcessEnd::State::Exited) c.status = run.end.exitCode;
  c.out = run.out;
  c.err = run.err;
  return c;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VelCallUsage, BadArgumentsAreRefusedBeforeAnyCall) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                  // no procedure
      {"one"},                             // not a number
      {"81"},                              // a procedure only the server calls
      {"1", "2"},                          // in-out arguments missing
      {"1", "2", "944", "-", "", "extra"}, // one too many
      {"--snapshots", "1", "2", "944", "-", ""},  // texts without the settings they are made with
      {"--server=:1254", "1", "2", "944", "-", ""},
      {"--bogus", "1"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    const Called c = VelCall(args);
    EXPECT_EQ(c.status, 2) << shown << c.err;
    EXPECT_EQ(c.out, "") << shown;
  }
}

class VelCallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // [настройка]: the game at ten times real speed, and
    // "Адрес_Сервера_RPC" = the loopback (port 1254).
    std::string ini = testsupport::ReadFile(sample_ / "ambrin.ini");
    const std::string speed = "\xC2\xF0\xE5\xEC\xFF=x1\r\n";
    const size_t at = ini.find(speed);
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, speed.size(), "\xC2\xF0\xE5\xEC\xFF=x10\r\n");
    const std::string section = "[\xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0]\r\n";
    const size_t s = ini.find(section);
    ASSERT_NE(s, std::string::npos);
    ini.insert(s + section.size(),
               "\xC0\xE4\xF0\xE5\xF1_\xD1\xE5\xF0\xE2\xE5\xF0\xE0_RPC=127.0.0.1\r\n");
    testsupport::WriteFile(sample_ / "ambrin.ini", ini);
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    ASSERT_TRUE(vel_.Start({(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin.ini").string(),
                            "--run-seconds=20"},
                           options));
  }
  void TearDown() override {
    if (!started_) return;
    const plat::CapturedRun run = vel_.Finish(120000);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
  }

  // Calls until the endpoint answers (the program is loaded), within a
  // bounded number of tries.
  Called FirstAnswer(const std::vector<std::string>& args) {
    started_ = true;
    Called c;
    for (int i = 0; i < 200; ++i) {
      c = VelCall(args);
      if (c.status == 0) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return c;
  }

  std::string Settings() const { return "--settings=" + (sample_ / "ambrin.ini").string(); }

  testsupport::TempFolder dir_{"velcall-run"};
  fs::path sample_ = dir_ / "sample";
  plat::CapturedProcess vel_;
  bool started_ = false;
};

TEST_F(VelCallRun, APupilsCallsGetTheUnitsRecordsAndSnapshots) {
  // Procedure 1 with size 944: the snapshot of train 2.
  const Called whole = FirstAnswer({"--snapshots", Settings(), "1", "2", "944", "-", ""});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(Has(whole.out, "result: 1\np2: 944\np3: 944 bytes\n    unit 2 (kind 0): ")) << whole.out;
  // With size 191 the record alone, which begins with NOMER_PE.
  const Called record = VelCall({"1", "2", "191", "-", ""});
  EXPECT_TRUE(Has(record.out, "result: 1\np2: 191\np3: 191 bytes\n    02 00 00 00")) << record.out;
  // A unit that does not exist: size 0.
  const Called none = VelCall({"1", "9999", "944", "-", ""});
  EXPECT_EQ(none.out, "result: 0\np2: 0\np3: 0 bytes\n");
  // Procedure 128 at Березино: size 0 asks for the count alone; room for
  // one snapshot gets the first by number and nothing past it.
  const Called count = VelCall({"128", "12340", "0", "1", ""});
  EXPECT_EQ(count.out, "result: 3\np3: 0 bytes\n");
  const Called one = VelCall({"--snapshots", Settings(), "128", "12340", "944", "1", ""});
  EXPECT_TRUE(Has(one.out, "result: 3\np3: 944 bytes\n    unit 2 (kind 0): ")) << one.out;
  EXPECT_FALSE(Has(one.out, "unit 51")) << one.out;
  const Called all = VelCall({"--snapshots", Settings(), "128", "12340", "2832", "1", ""});
  EXPECT_TRUE(Has(all.out, "unit 2 (kind 0)") && Has(all.out, "unit 51 (kind 1)") && Has(all.out, "unit 2001 (kind 0)"))
      << all.out;
}

// Procedure 65 from a pupil: a scenario input may concern a unit of the
// station (its address from procedure 0), never an address that is none.
TEST_F(VelCallRun, TheScenarioCheckAnswersFromTheModel) {
  const Called list = FirstAnswer({"0", "12340", "4", "-", "1", ""});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string head = "p3: 4 longs\n    ";
  const size_t at = list.out.find(head);
  ASSERT_NE(at, std::string::npos) << list.out;
  const std::string unit = std::to_string(std::stol(list.out.substr(at + head.size())));
  EXPECT_EQ(VelCall({"65", unit, ""}).out, "result: 1\n") << unit;
  EXPECT_EQ(VelCall({"65", "0", ""}).out, "result: 0\n");
  EXPECT_EQ(VelCall({"65", "12345", ""}).out, "result: 0\n") << "an address that is no unit";
}

TEST_F(VelCallRun, TheEndpointIsOnTheLoopbackAddressOnly) {
  ASSERT_EQ(FirstAnswer({"128", "12340", "0", "1", ""}).status, 0);
  const Called other = VelCall({"--server=127.0.0.2", "128", "12340", "0", "1", ""});
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(Has(other.err, "server unavailable")) << other.err;
}

}  // namespace
