// The sound device sink on ALSA's "null" device, which takes the samples of
// a machine without sound hardware, as fast as they come, and plays them
// nowhere: refused files, a short wave that plays to its end, a cut-off
// one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "test_support.h"
#include "testsupport/wait.h"

namespace {

// The head of a mono 16-bit wave at 8000 Hz whose samples take `data` bytes.
std::string WaveHead(uint32_t data) {
  std::string w;
  auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&w](uint16_t v) { w.push_back(static_cast<char>(v)); w.push_back(static_cast<char>(v >> 8)); };
  w += "RIFF";
  u32(36 + data);
  w += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  w += "data";
  u32(data);
  return w;
}

// A mono 16-bit wave of `frames` silent frames at 8000 Hz.
std::string SilentWave(size_t frames) {
  const uint32_t data = static_cast<uint32_t>(frames * 2);
  return WaveHead(data) + std::string(data, '\0');
}

// A wave without an end until the feed stops: a pipe at `path` whose writer
// gives the head of a wave of some three days and then silence, until it is
// told to stop or its reader has gone.
class EndlessWave {
 public:
  explicit EndlessWave(std::string path) : path_(std::move(path)) {
    ready_ = mkfifo(path_.c_str(), 0600) == 0;
    if (ready_) writer_ = std::thread([this] { Feed(); });
  }
  ~EndlessWave() {
    stop_ = true;
    // A writer still waiting for its reader (the sink never opened the
    // pipe) is let go by a reader of our own; one that has its reader ends
    // at its next write, or when the reader has gone.
    const int unblock = opened_ ? -1 : open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (writer_.joinable()) writer_.join();
    if (unblock >= 0) close(unblock);
  }
  bool Ready() const { return ready_; }
  const std::string& Path() const { return path_; }
  void Stop() { stop_ = true; }

 private:
  void Feed() {
    // A write after the reader has gone fails instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int fd = open(path_.c_str(), O_WRONLY);
    if (fd < 0) return;
    opened_ = true;
    const std::string head = WaveHead(0x7FFFFF00u), silence(2048, '\0');
    bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    while (ok && !stop_) ok = write(fd, silence.data(), silence.size()) > 0;
    close(fd);
  }

  std::string path_;
  bool ready_ = false;
  std::atomic<bool> stop_{false}, opened_{false};
  std::thread writer_;
};

TEST(SoundDevice, RefusesWhatItCannotPlayAndReportsTheEndOfAWave) {
  std::string why;
  std::unique_ptr<plat::SoundSink> device = plat::OpenSoundDevice(&why, "null");
  ASSERT_TRUE(device) << why;
  EXPECT_EQ(device->Describe(), "sound device \"null\"");
  EXPECT_FALSE(plat::OpenSoundDevice(&why, "no-such-device"));
  EXPECT_FALSE(why.empty()) << "a device that cannot be opened says why";
  plat_test::ScratchFolder folder;
  const std::string wave = folder.Write("silence.wav", SilentWave(800));  // 0.1 s
  const std::string junk = folder.Write("junk.wav", "not a wave");
  std::atomic<int> ends{0};
  EXPECT_FALSE(device->Start(junk, [&ends] { ++ends; }));
  EXPECT_FALSE(device->Start(folder.path().string() + "/none.wav", [&ends] { ++ends; }));
  ASSERT_TRUE(device->Start(wave, [&ends] { ++ends; }));
  testsupport::WaitUntil([&] { return ends != 0; }, "the end of the wave");
  EXPECT_EQ(ends, 1);
  // A wave cut off by Stop reports no end. The device takes the samples as
  // fast as they come, so the wave cut off is one whose end comes only
  // after the stop.
  EndlessWave endless((folder.path() / "endless.wav").string());
  ASSERT_TRUE(endless.Ready());
  ASSERT_TRUE(device->Start(endless.Path(), [&ends] { ++ends; }));
  device->Stop();
  endless.Stop();
  EXPECT_EQ(ends, 1);
}

}  // namespace
