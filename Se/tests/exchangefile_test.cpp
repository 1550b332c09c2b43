// The object exchange file on a slice of its own: the table, the state
// bytes, the heartbeat and the byte-range locks against a second process
// that reads the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Se/ExchangeFile.h"
#include "platform/byte_lock.h"
#include "testsupport/support.h"

namespace {

// Slice 100..149 with objects at 100, 120 and 149.
class ExchangeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>(i);
    entries_ = {{"ABCD", 2, 2, 100}, {"Ч1", 7, 3, 120}, {"ABCDEFGHIJKLM", 9, 1, 149}};
    ASSERT_TRUE(file_.Open(dir_.path(), 12350, 100, 150, entries_, "Озёрная"));
    ASSERT_EQ(Write(), 0);  // the whole slice
  }
  std::string Bytes() const { return dir_.Read("object.inf"); }
  uint8_t At(size_t offset) const { return static_cast<uint8_t>(Bytes().at(offset)); }
  int Write(bool active = false) { return file_.WriteStates(image_.data(), image_.size(), active); }

  testsupport::TempFolder dir_{"vel-exchange"};
  std::vector<uint8_t> image_ = std::vector<uint8_t>(200);
  std::vector<ExchangeEntry> entries_;
  ExchangeFile file_;
};

template <typename T>
T Read(const std::string& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST_F(ExchangeFileTest, TheTableTheStatesAndTheHeartbeatHaveTheirPlaces) {
  const std::string b = Bytes();
  ASSERT_EQ(b.size(), 110u);
  EXPECT_EQ(file_.HeaderSize(), 59);
  EXPECT_EQ(Read<int32_t>(b, 0), 12350);
  EXPECT_EQ(Read<int16_t>(b, 4), 3);
  EXPECT_EQ(Read<int16_t>(b, 6 + 3 * 17), 3);
  // A short name is blank-padded to 12 and zero-ended; 13 characters fill it.
  EXPECT_EQ(b.substr(6, 13), std::string("ABCD        \0", 13));
  EXPECT_EQ(b.substr(6 + 34, 13), "ABCDEFGHIJKLM");
  EXPECT_EQ(b.substr(6 + 17, 13), std::string("Ч1          \0", 13));
  EXPECT_EQ(At(6 + 17 + 13), 7);
  EXPECT_EQ(At(6 + 17 + 14), 3);
  EXPECT_EQ(Read<int16_t>(b, 6 + 17 + 15), 20);
  EXPECT_EQ(Read<int16_t>(b, 6 + 34 + 15), 49);
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(At(59 + i), 100 + i);
  EXPECT_EQ(At(109), 0);  // written inactive
  // The text twin lists the objects with their bytes' offsets.
  const std::string twin = dir_.Read("object.inf_txt");
  EXPECT_NE(twin.find("   2.  |  Ч1              |  7 ("), std::string::npos) << twin;
  EXPECT_NE(twin.find("|      3     |  20 (79) \r\n"), std::string::npos) << twin;
}

TEST_F(ExchangeFileTest, ChangesAreWrittenAsOneRangeAndOnlyInsideTheSlice) {
  for (auto& s : image_) s = 0xEE;
  file_.MarkChanged(130);
  file_.MarkChanged(105);
  file_.MarkChanged(99);   // outside the slice
  file_.MarkChanged(150);
  EXPECT_EQ(Write(), 0);
  for (size_t i = 100; i < 150; ++i)
    EXPECT_EQ(At(59 + i - 100), (i >= 105 && i <= 130) ? 0xEE : i) << i;
  // Nothing marked: nothing written.
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(At(59), 100);
}

TEST_F(ExchangeFileTest, TheHeartbeatCountsWhileTheStationIsActive) {
  for (int k = 1; k <= 3; ++k) {
    file_.MarkChanged(101);
    EXPECT_EQ(Write(true), 0);
    EXPECT_EQ(At(109), k);
  }
  file_.MarkChanged(101);
  EXPECT_EQ(Write(false), 0);
  EXPECT_EQ(At(109), 0);
}

TEST_F(ExchangeFileTest, AnIdleStationIsTouchedOnceEvery55000Writes) {
  image_[100] = 0x55;
  image_[101] = 0x66;
  for (uint32_t k = 1; k < ExchangeFile::kIdleRewrite; ++k) ASSERT_EQ(Write(true), 0);
  EXPECT_EQ(At(59), 100);
  EXPECT_EQ(At(109), 0);
  EXPECT_EQ(Write(true), 0);
  EXPECT_EQ(At(59), 0x55);
  EXPECT_EQ(At(60), 101);  // only the first byte
  EXPECT_EQ(At(109), 1);
}

// A second process takes the reader's lock on a range of the file and
// holds it until told to let go.
class Reader {
 public:
  Reader(const std::string& path, uint64_t offset, uint64_t length) {
    if (pipe(locked_) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(locked_[0]);
      close(release_[1]);
      const int fd = open(path.c_str(), O_RDONLY);
      const char ok = fd >= 0 && plat::ByteRangeLock::Lock(fd, offset, length, plat::LockKind::Shared) ? 'y' : 'n';
      if (write(locked_[1], &ok, 1) != 1) _exit(2);
      char c;
      while (read(release_[0], &c, 1) < 0 && errno == EINTR) {
      }
      _exit(ok == 'y' ? 0 : 1);
    }
    close(locked_[1]);
    close(release_[0]);
    char c = 0;
    if (read(locked_[0], &c, 1) == 1) holding_ = c == 'y';
  }
  bool Holding() const { return holding_; }
  // Lets go and ends; the exit status 0 when it held the lock.
  int Release() {
    const char c = 'r';
    if (write(release_[1], &c, 1) != 1) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    close(release_[1]);
    close(locked_[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int locked_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

TEST_F(ExchangeFileTest, ARangeLockedByTheReaderIsSkippedAndRetried) {
  image_[110] = 0xAB;
  image_[111] = 0xCD;
  file_.MarkChanged(110);
  {
    Reader reader(file_.Path().string(), 59 + 8, 5);  // indexes 108..112
    ASSERT_TRUE(reader.Holding());
    EXPECT_EQ(Write(true), EAGAIN);
    EXPECT_EQ(At(59 + 10), 110);
    EXPECT_EQ(At(109), 0);
    file_.MarkChanged(111);  // the kept range grows
    EXPECT_EQ(Write(true), EAGAIN);
    EXPECT_EQ(reader.Release(), 0);
  }
  EXPECT_EQ(Write(true), 0);
  EXPECT_EQ(At(59 + 10), 0xAB);
  EXPECT_EQ(At(59 + 11), 0xCD);
  EXPECT_EQ(At(109), 3);  // counted at every try
  // The heartbeat byte held by the reader: the states go, the beat waits.
  image_[140] = 0x77;
  file_.MarkChanged(140);
  Reader beat(file_.Path().string(), 109, 1);
  ASSERT_TRUE(beat.Holding());
  EXPECT_EQ(Write(true), EAGAIN);
  EXPECT_EQ(At(59 + 40), 0x77);
  EXPECT_EQ(At(109), 3);
  EXPECT_EQ(beat.Release(), 0);
}

TEST(ExchangeFileOpen, AnObjectOfAKindWithoutATypeWordIsListedWithoutOne) {
  testsupport::TempFolder dir{"vel-exchange"};
  ExchangeFile file;
  // A high signal (20) and a counter (25) are the model's own kinds.
  ASSERT_TRUE(file.Open(dir.path(), 1, 1, 3, {{"H1", 20, 1, 1}, {"C1", 25, 2, 2}}, "X"));
  const std::string twin = dir.Read("object.inf_txt");
  EXPECT_NE(twin.find("   1.  |  H1              | 20 (        ) |      1     |  0 (42) \r\n"), std::string::npos)
      << twin;
  EXPECT_NE(twin.find("   2.  |  C1              | 25 (        ) |"), std::string::npos) << twin;
}

TEST(ExchangeFileOpen, NoFileWithoutAFolderOrASlice) {
  testsupport::TempFolder dir{"vel-exchange"};
  ExchangeFile file;
  EXPECT_FALSE(file.Open(dir / "missing", 1, 100, 150, {}, "X"));
  EXPECT_FALSE(file.Open(dir.path(), 1, 100, 100, {}, "X"));
  EXPECT_FALSE(file.Open(dir.path(), 1, ExchangeFile::kNoFirst, ExchangeFile::kNoEnd + 1, {}, "X"));
  EXPECT_FALSE(dir.Exists("object.inf"));
  // Inert: marks are ignored and writes do nothing.
  file.MarkChanged(120);
  const uint8_t image[1] = {};
  EXPECT_EQ(file.WriteStates(image, 1, true), 0);
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
