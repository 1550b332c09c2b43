// The fake command station on a real pseudo-terminal: the test is the
// program's end of the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Uart/DcLoconet.h"
#include "platform/process.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Build appends the check byte that brings the XOR of the whole message to 0xFF, so callers pass
// the message without it: {0x81} becomes 81 7E.
Bytes Msg(std::initializer_list<uint8_t> bytes) {
  const LocoNetMessage m = LocoNetMessage::Build(bytes);
  return Bytes(m.data, m.data + m.length);
}

class FakeLocoNetTest : public ::testing::Test {
 protected:
  // The test keeps its own slave end open, so the raw mode lasts and what is said before the
  // station opens the line waits there. Without a slave end open, reads on the master would fail.
  void SetUp() override {
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slaveName_ = name;
    // Raw from the start: no echo of what the test says before the station
    // has opened its end.
    termios tio{};
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &tio), 0);
    // Take reads until nothing is left; on a blocking master that last read would hang and its
    // time limit could not act.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  void Say(const Bytes& b) { ASSERT_EQ(write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Waits until at least count bytes are in heard_, then cuts them from its front. Surplus bytes
  // stay for the next call; after a timeout the result is shorter than count.
  Bytes Take(size_t count) {
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          uint8_t buffer[256];
          for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) heard_.insert(heard_.end(), buffer, buffer + n);
          return heard_.size() >= count;
        },
        std::to_string(count) + " bytes from the command station", [&] { return std::to_string(heard_.size()); }));
    Bytes out(heard_.begin(), heard_.begin() + static_cast<long>(std::min(count, heard_.size())));
    heard_.erase(heard_.begin(), heard_.begin() + static_cast<long>(out.size()));
    return out;
  }
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
  Bytes heard_;
  testsupport::TempFolder dir_;
};

TEST_F(FakeLocoNetTest, ItPlaysItsSensorsFromThePowerOnAndAnswersAddressRequests) {
  const std::string script = dir_.Write("script.txt", "# sensors\n0 1:1 occupied\n0 17:12 free  # board 17\n");
  plat::CapturedProcess station;
  ASSERT_TRUE(station.Start({FAKELOCONET_PROGRAM, "--port=" + slaveName_, "--script=" + script}));
  // Nothing is played before the power is on.
  Say(Msg({0x81}));
  Say(Msg({0x83}));
  EXPECT_EQ(Take(8), [] {
    Bytes b = Msg({0xB2, 0x00, 0x50});
    // Sensor 17:12 has index 16 * 16 + 11 = 267. Its lowest bit goes into 0x20 of the last byte,
    // and the remaining 133 splits into 5 (low seven bits) and 1 (high bits): 0x40 + 0x20 + 1 =
    // 0x61. An occupied sensor would add 0x10.
    const Bytes second = Msg({0xB2, 0x05, 0x61});
    b.insert(b.end(), second.begin(), second.end());
    return b;
  }());
  Say(Msg({0xBF, 0x02, 0x2C}));  // locomotive 300
  const Bytes read = Take(14);
  LocoNetMessage m;
  std::copy(read.begin(), read.end(), m.data);
  m.length = static_cast<int32_t>(read.size());
  EXPECT_TRUE(m.IsValid());
  EXPECT_EQ(m.data[0], 0xE7);
  EXPECT_EQ(m.data[2], 1) << "its first slot";
  // The address comes back in seven-bit halves, high half in byte 9 and low half in byte 4: 2 *
  // 128 + 44 = 300.
  EXPECT_EQ(m.data[9] * 128 + m.data[4], 300);
  EXPECT_EQ(m.data[3] & 0x30, 0x20) << "idle";
  station.Signal(SIGTERM);
  const plat::CapturedRun run = station.Finish(30000);
  EXPECT_NE(run.out.find("received: 81 7E\nreceived: 83 7C\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(sensor 17:12 free)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("received: BF 02 2C 6E"), std::string::npos) << run.out;
}

// Every script has one fault in its only line: sensor 17 of a board, board 0, a second that is no
// number, an unknown state, a missing colon. Exit code 2 and the "s.txt:1:" prefix are both
// required, so a failure for another reason does not pass.
TEST(FakeLocoNet, ADamagedScriptIsRefusedByLine) {
  testsupport::TempFolder dir;
  for (const char* line : {"5 1:17 occupied\n", "5 0:1 free\n", "x 1:1 free\n", "5 1:1 busy\n", "5 11 free\n"}) {
    const plat::CapturedRun run =
        plat::RunCaptured({FAKELOCONET_PROGRAM, "--port=/dev/null", "--script=" + dir.Write("s.txt", line)}, {}, 30000);
    EXPECT_EQ(run.end.exitCode, 2) << line;
    EXPECT_NE(run.err.find("s.txt:1: expected"), std::string::npos) << run.err;
  }
}

}  // namespace
