// The real program on the sample with a Neva channel on a pseudo-terminal
// whose other end the test plays: from an outside trainer the code word of
// Березино's entry route Ч sets the route in the simulating workstation.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "qzlib/EventPro.h"
#include "testsupport/protocol.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReplaceSettingLine;

// The field end of the station's line: the master of a pseudo-terminal whose
// slave the program opens by the link "COM3". It keeps what the program
// sends and, once the program has the line open, sends the bytes it was
// given (what comes before the opening is purged by it).
class LinePeer {
 public:
  explicit LinePeer(const fs::path& link, std::string toSend = {}) : toSend_(std::move(toSend)) {
    int slave = -1;
    char name[128] = {};
    EXPECT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    // Only the program holds the slave: until it opens it, the master reads
    // as hung up.
    ::close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fs::create_symlink(name, link);
    thread_ = std::thread([this] { Run(); });
  }
  ~LinePeer() {
    done_ = true;
    thread_.join();
    ::close(master_);
  }
  std::string Seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }
  bool Sent() const { return sent_; }

 private:
  void Run() {
    char buffer[256];
    auto openedAt = std::chrono::steady_clock::time_point{};
    bool opened = false;
    while (!done_) {
      pollfd p{master_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      const bool hungUp = ready == 1 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
      if (hungUp) {
        opened = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      if (!opened) {
        opened = true;
        openedAt = std::chrono::steady_clock::now();
      }
      if (ready == 1 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard<std::mutex> hold(lock_);
          seen_.append(buffer, static_cast<size_t>(n));
        }
      }
      // The program purges its line as it opens it: the bytes go a second
      // after the opening was seen.
      if (!sent_ && !toSend_.empty() && std::chrono::steady_clock::now() - openedAt > std::chrono::seconds(1)) {
        sent_ = ::write(master_, toSend_.data(), toSend_.size()) == static_cast<ssize_t>(toSend_.size());
      }
    }
  }

  int master_ = -1;
  std::string toSend_;
  std::atomic<bool> done_{false};
  std::atomic<bool> sent_{false};
  std::mutex lock_;
  std::string seen_;
  std::thread thread_;
};

class TelecontrolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // [настройка] "Время" = "x10": the game runs ten times real speed.
    ASSERT_TRUE(ReplaceSettingLine(sample_ / "ambrin.ini", "\xC2\xF0\xE5\xEC\xFF=x1", "\xC2\xF0\xE5\xEC\xFF=x10"));
  }

  // Runs vel for `seconds` on the sample.
  void Run(int seconds) {
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    const plat::CapturedRun run = testsupport::RunTool(
        {(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin.ini").string(),
         "--run-seconds=" + std::to_string(seconds)},
        options, 180000);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
  }

  // The sections of Березино occupied in the protocol ("Занят путь", 41).
  std::set<uint32_t> OccupiedSections() const {
    std::set<uint32_t> out;
    DiskLoop protocol;
    if (protocol.Open((sample_ / "protocols" / "system.pro").string(), "QZ SystemPro", 48 * 3600) != 0) return out;
    for (const EventRecord& r : testsupport::ProtocolRecords(protocol))
      if (r.body.kind == kEventStateChange && r.body.code == 41 && r.body.station == 1 && (r.body.flags & 1))
        out.insert(qz::Value(r.body.object));
    protocol.Close();
    return out;
  }

  testsupport::TempFolder dir_{"telecontrol-run"};
  fs::path sample_ = dir_ / "sample";
};

// The station's Neva line on COM3 and the outside trainer's mode: the words
// that come on the line are commands.
void AddTrainerLine(const fs::path& ini) {
  ASSERT_TRUE(ReplaceSettingLine(ini, "[настройка]",
                                 "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 neva 1-1\r\nЛК.ВнешнийТренажер=да"));
}
// The outside trainer's frame: in its mode a Neva line carries 480-byte
// frames, whose first four bytes are the code word (the route Ч's, the low
// byte first); the last byte is sent with bit 7 set.
std::string RouteFrame() {
  std::string frame(480, '\0');
  frame.replace(0, 4, std::string("\xC7\x02\x00\x00", 4));
  frame.back() = '\x80';
  return frame;
}

// Without a route the through train waits at the closed entry signal Ч
// with the placed sections and Ч3П occupied, four in all
// (SampleRun.TheThroughTrainRunsBlockByBlockUpToTheClosedEntrySignal). The
// outside trainer's word sets the route and opens Ч: the train runs on into
// the station, so at least its first section, 4СП, is occupied too.
TEST_F(TelecontrolRun, TheTrainersCodeWordSetsTheEntryRoute) {
  ASSERT_NO_FATAL_FAILURE(AddTrainerLine(sample_ / "ambrin.ini"));
  {
    LinePeer peer(sample_ / "COM3", RouteFrame());
    Run(15);
    EXPECT_TRUE(peer.Sent()) << "the program never opened its line";
    // The trainer's step plays the field side: the model's telesignal image.
    EXPECT_GE(peer.Seen().size(), 480u);
  }
  EXPECT_GE(OccupiedSections().size(), 5u);
  // The executed command is logged once with its channel.
  const std::string log = testsupport::ReadFile(dir_ / "bin" / "serious.err");
  EXPECT_NE(log.find("PCCMD: \xEA\xE0\xED\xE0\xEB "), std::string::npos) << log;
  EXPECT_NE(log.find("\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0 \xEA\xEE\xEC\xE0\xED\xE4\xE0 2C7"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(sample_ / "protocols" / "tu.pro")) << "a simulated command is not recorded";
}

}  // namespace
