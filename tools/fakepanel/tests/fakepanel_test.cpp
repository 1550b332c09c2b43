// The fake panel modules on a real pseudo-terminal: the test is the
// program's end of the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Uart/DcPult.h"
#include "platform/process.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Build adds the closing check byte, so three bytes give a frame of 4 and nineteen a frame of 20.
// The second byte counts what follows it: 2 or 18.
Bytes Frame(Bytes bytes) {
  const PanelFrame f = PanelFrame::Build(bytes.data(), static_cast<int>(bytes.size()));
  return Bytes(f.data, f.data + f.length);
}

// A full 16-byte image whose first byte is given and whose other fifteen are 0xFF, that is, with
// no button pressed.
Bytes Image(uint8_t address, uint8_t type, uint8_t byte0) {
  Bytes b{address, 18, type, byte0};
  b.resize(19, 0xFF);
  return Frame(b);
}

class FakePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slaveName_ = name;
    termios tio{};
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    // Raw mode keeps the terminal from echoing the test's frames back into heard_ or translating
    // bytes of the binary images.
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &tio), 0);
    // Lets the read loop in Take end when the line is empty, so its time limit works.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  void Say(const Bytes& b) { ASSERT_EQ(write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Takes count bytes from the front of heard_ and leaves the rest, so an answer nobody expected
  // shifts the next comparison and is noticed.
  Bytes Take(size_t count) {
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          uint8_t buffer[256];
          for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) heard_.insert(heard_.end(), buffer, buffer + n);
          return heard_.size() >= count;
        },
        std::to_string(count) + " bytes from the modules", [&] { return std::to_string(heard_.size()); }));
    Bytes out(heard_.begin(), heard_.begin() + static_cast<long>(std::min(count, heard_.size())));
    heard_.erase(heard_.begin(), heard_.begin() + static_cast<long>(out.size()));
    return out;
  }
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
  Bytes heard_;
  testsupport::TempFolder dir_;
};

// The order matters: the first valid frame starts the script's clock, so the lamp image makes the
// press due before any poll is sent.
TEST_F(FakePanelTest, ItAnswersEveryRequestPrintsTheImagesAndPressesItsButtons) {
  const std::string script =
      dir_.Write("script.txt", "# the highlighting button\n0 20 0.3 pressed\n0 20 0.3 released\n");
  plat::CapturedProcess modules;
  ASSERT_TRUE(modules.Start({FAKEPANEL_PROGRAM, "--port=" + slaveName_, "--script=" + script}));
  // An output module's lamp image, then a damaged frame that is not
  // answered, then the blink image: each answered with type 0.
  Say(Image(8, kPanelLampBits, 0xFE));
  EXPECT_EQ(Take(4), Frame({8, 2, kPanelAnswer}));
  Say({8, 2, 4, 0x00});
  Say(Image(8, kPanelBlinkBits, 0xFF));
  // Were the damaged frame answered too, four extra bytes would stay in heard_ and spoil the
  // 20-byte poll answer compared next.
  EXPECT_EQ(Take(4), Frame({8, 2, kPanelAnswer}));
  // The poll of input module 16 (number 20): the script's press is bit 3.
  Say(Frame({16, 2, kPanelPoll}));
  // A pressed button's bit is 0: 0xFF without bit 3 (0x08) is 0xF7.
  EXPECT_EQ(Take(20), Image(16, kPanelAnswer, 0xF7));
  // The release, due at once too, waited for that poll.
  Say(Frame({16, 2, kPanelPoll}));
  // Answering the first poll lets the script go on to the release, which sets bit 3 again: 0xF7
  // becomes 0xFF.
  const Bytes next = Take(20);
  if (next != Image(16, kPanelAnswer, 0xFF)) {
    // The release may come one poll later, never before the press was seen.
    EXPECT_EQ(next, Image(16, kPanelAnswer, 0xF7));
    Say(Frame({16, 2, kPanelPoll}));
    EXPECT_EQ(Take(20), Image(16, kPanelAnswer, 0xFF));
  }
  modules.Signal(SIGTERM);
  const plat::CapturedRun run = modules.Finish(30000);
  EXPECT_NE(run.out.find("module 8 lamps FE FF FF"), std::string::npos) << run.out;
  // The blink image sent was all 0xFF, which is also what the modules assume before the first one
  // arrives, so nothing changed.
  EXPECT_EQ(run.out.find("module 8 blink"), std::string::npos) << "an unchanged image is not printed\n" << run.out;
  EXPECT_NE(run.out.find("invalid: 08 02 04 00"), std::string::npos) << run.out;
  // A missing press gives npos, the largest value, and fails here. A missing release would pass,
  // so the next check looks for it.
  EXPECT_LT(run.out.find("module 20 0.3 pressed"), run.out.find("module 20 0.3 released")) << run.out;
  EXPECT_NE(run.out.find("module 20 0.3 released"), std::string::npos) << run.out;
}

// The faults are a module that is no input module (10 and 14), byte 16, bit 8, a second that is no
// number, an unknown state and a place without a dot. The script is read before the port is
// opened, so /dev/null is not reached; a port that fails to open would give exit code 1, not 2.
TEST(FakePanel, ADamagedScriptIsRefusedByLine) {
  testsupport::TempFolder dir;
  for (const char* line : {"5 10 0.0 pressed\n", "5 20 16.0 pressed\n", "5 20 0.8 released\n", "x 20 0.0 pressed\n",
                           "5 20 0.0 held\n", "5 20 0 pressed\n", "5 14 0.0 pressed\n"}) {
    const plat::CapturedRun run =
        plat::RunCaptured({FAKEPANEL_PROGRAM, "--port=/dev/null", "--script=" + dir.Write("s.txt", line)}, {}, 30000);
    EXPECT_EQ(run.end.exitCode, 2) << line;
    EXPECT_NE(run.err.find("s.txt:1: expected"), std::string::npos) << run.err;
  }
}

}  // namespace
