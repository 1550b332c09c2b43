// The program's start in the teacher's and the local trainer's team modes
// against the model interface's endpoint, in a network namespace of the
// test's own: a taken port ends the unattended start after the server's
// tries, with the reason and a status that is not a success; a free one
// lets the start go on to its next step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "Net/ModelServer.h"
#include "raw_connection.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class VelEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    fs::copy(VEL_SAMPLE_DIR, dir_ / "sample", fs::copy_options::recursive);
    // These modes end before the composition is read: an empty one will do.
    testsupport::WriteFile(dir_ / "sample" / "sample.mnc", "");
  }

  // Runs the program to its end: exit status, standard error.
  int Run(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), (dir_ / "bin" / "vel").string());
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = testsupport::VelEnvironment(dir_.path());
    const plat::CapturedRun run = testsupport::RunTool(args, options);
    err = run.err;
    if (run.startError != 0 || run.end.state != plat::ProcessEnd::State::Exited) return -1;
    return run.end.exitCode;
  }

  testsupport::TempFolder dir_{"velendpoint"};
};

// Another process's socket listening on the endpoint.
class PortHolder {
 public:
  explicit PortHolder(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Ipv4Address(INADDR_ANY, port);
    listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
  }
  ~PortHolder() { close(fd_); }
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

const std::vector<std::vector<std::string>> kServingModes = {
    {"/teacher", "--run-seconds=60"},
    {"/client", "/db=127.0.0.1", "--run-seconds=60"},  // the local trainer
};

TEST_F(VelEndpoint, ATakenEndpointEndsTheUnattendedStartWithItsReasonAfterFiveTries) {
  PortHolder holder(kModelEndpoint);
  ASSERT_TRUE(holder.Listening());
  for (const auto& args : kServingModes) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    fs::remove(dir_ / "bin" / "serious.err");
    const auto start = Clock::now();
    std::string err;
    EXPECT_EQ(Run(args, err), kNotStartedStatus) << err;
    // Four waits of 100 ms between the tries.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
    const std::string reason = U8(u8"Программа уже запущена! (TCP-порт 1254 сервера модели занят)");
    EXPECT_NE(err.find("vel: " + reason), std::string::npos) << err;
    EXPECT_NE(plat::ToUtf8(testsupport::ReadFile(dir_ / "bin" / "serious.err")).find(reason), std::string::npos);
    // The start got as far as the reports object and stopped before the
    // participant manager.
    EXPECT_NE(err.find(U8(u8"ReportsDBManager::Ошибка при регистрации COM")), std::string::npos) << err;
    EXPECT_EQ(err.find("Orchestrix"), std::string::npos) << err;
  }
}

TEST_F(VelEndpoint, AFreeEndpointLetsTheStartGoOnToTheParticipantManager) {
  for (const auto& args : kServingModes) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::string err;
    EXPECT_EQ(Run(args, err), 2) << err;
    EXPECT_NE(err.find(U8(u8"Ошибка при регистрации компоненты Orchestrix")), std::string::npos) << err;
  }
}

}  // namespace
