// The frames of the recording channel: what a reader takes off the bytes
// received so far.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Uart/RecordingChannel.h"

namespace {

std::string Frame(int32_t station, const std::string& block) {
  return RecordingChannelFrame(station, reinterpret_cast<const uint8_t*>(block.data()), int(block.size()));
}

TEST(RecordingChannel, FramesAreTakenOneByOneAndDamagedLengthsTakeNothing) {
  const std::string word = Frame(3, std::string("\xC7\x02\x00\x00", 4));
  const std::string poll = Frame(2, std::string(20, '\x01'));
  ASSERT_EQ(word.size(), 10u);
  struct Case {
    std::string bytes;
    RecordingFrame result;
    int32_t station;
    uint32_t word;
    size_t left;
  } cases[] = {
      {"", RecordingFrame::NeedMore, 0, 0, 0},
      {"\x08", RecordingFrame::NeedMore, 0, 0, 1},
      {word.substr(0, 9), RecordingFrame::NeedMore, 0, 0, 9},
      {word + "x", RecordingFrame::CodeWord, 3, 0x2C7, 1},
      {poll + word, RecordingFrame::NotCodeWord, 2, 0, word.size()},
      {std::string("\x03\x00", 2) + "abc", RecordingFrame::Damaged, 0, 0, 5},
      {std::string("\x41\x00", 2), RecordingFrame::Damaged, 0, 0, 2},
  };
  for (const Case& c : cases) {
    std::string pending = c.bytes;
    int32_t station = 0;
    uint32_t w = 0;
    EXPECT_EQ(TakeRecordingFrame(pending, station, w), c.result) << c.bytes.size();
    EXPECT_EQ(station, c.station) << c.bytes.size();
    EXPECT_EQ(w, c.word) << c.bytes.size();
    EXPECT_EQ(pending.size(), c.left) << c.bytes.size();
  }
  EXPECT_TRUE(RecordingChannelFrame(1, nullptr, 61).empty());
  EXPECT_EQ(RecordingChannelFrame(1, nullptr, 0).size(), 6u);
}

// A recorder whose queue of connections is full (it serves another
// program and takes no second one) leaves the caller going: no code word,
// and no wait for the recorder. The call runs in a child process, which an
// alarm ends should the connection stand still.
TEST(RecordingChannel, ARecorderThatTakesNoConnectionDoesNotStopTheCaller) {
  char folder[] = "/tmp/vel-recording-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/channel.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Connections nobody accepts, until the queue takes no more.
  std::vector<int> waiting;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    full = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EAGAIN;
    waiting.push_back(fd);
  }
  ASSERT_TRUE(full);
  ::setenv("VEL_RECORDING_CHANNEL", path.c_str(), 1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ReceivedCodeWord word;
    ::_exit(UartReceiveCodeWord(word) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::unsetenv("VEL_RECORDING_CHANNEL");
  for (int fd : waiting) ::close(fd);
  ::close(listener);
  ::unlink(path.c_str());
  ::rmdir(folder);
  ASSERT_TRUE(WIFEXITED(status)) << "the call stood still until the alarm ended it";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
