// Pack files on real files: the bytes written, the round trip, split reads
// and writes, saved positions and damaged input.
#include "qzpack/pack_stream.h"

#include "platform/files.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each helper opens its own descriptor and lends it to a stream. Detach returns it for closing,
// because the stream never closes it.
class PackTest : public ::testing::Test {
 protected:
  // Writes the pieces through one stream and returns the file's bytes.
  std::string Packed(const std::vector<std::string>& pieces) {
    const fs::path path = dir_ / "p.bin";
    // A test may call this many times on the same path, so O_TRUNC keeps the tail of a longer
    // earlier file out of the result.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    PackStream s;
    s.Attach(fd);
    // One call per piece, so the last unit must carry over between calls. An empty piece would
    // fail here, since a count of 0 gives -1.
    for (const std::string& p : pieces)
      EXPECT_EQ(QZPackWrite(s, p.data(), static_cast<int32_t>(p.size())), static_cast<int32_t>(p.size()));
    ::close(s.Detach());
    std::string bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
  }

  // Reads the file back in pieces of `chunk` bytes.
  std::string Unpacked(const std::string& fileBytes, int32_t chunk = 4096) {
    const fs::path path = dir_ / "r.bin";
    EXPECT_TRUE(plat::WriteFileAtomic(path, fileBytes));
    const int fd = ::open(path.c_str(), O_RDONLY);
    PackStream s;
    s.Attach(fd);
    std::string out;
    std::vector<char> buf(chunk);
    // The loop ends on 0 and on -1 alike; the check after it tells the data's end from a failure.
    int32_t got;
    while ((got = QZPackRead(s, buf.data(), chunk)) > 0) out.append(buf.data(), got);
    EXPECT_EQ(got, 0);
    ::close(s.Detach());
    return out;
  }

  testsupport::TempFolder dir_{"vel-pack"};
};

// The explicit length keeps the closing zero byte, at which a plain C string would stop.
const std::string kHeader("QZPack\0", 7);

TEST_F(PackTest, WritesTheDocumentedUnits) {
  // A run closes at 255 copies: 300 gives 255 and 45 (0x2d), while 256 leaves one literal. In the
  // split cases the second write steps back 1 byte over a literal or 3 over a run, except that a
  // full run of 255 stays closed.
  const struct {
    std::vector<std::string> pieces;
    std::string expected;  // after the header
  } cases[] = {
      {{"AAAB"}, "AA\3B"},
      {{std::string(256, 'x')}, std::string("xx\xff", 3) + "x"},
      {{std::string(300, 'x')}, std::string("xx\xff", 3) + "xx\x2d"},
      {{"A", "A"}, "AA\2"},
      {{"AA", "A"}, "AA\3"},
      {{"AB"}, "AB"},
      {{std::string(255, 'x'), "x"}, std::string("xx\xff", 3) + "x"},
  };
  for (const auto& c : cases) {
    const std::string bytes = Packed(c.pieces);
    EXPECT_EQ(bytes, kHeader + c.expected) << c.pieces[0].substr(0, 8);
  }
  // 7 header bytes, 3 for the run of A and 1 for the literal B.
  EXPECT_EQ(Packed({"AAAB"}).size(), 11u);
}

TEST_F(PackTest, SplitWritesMakeTheSameFileAndReadBack) {
  std::mt19937 rng(7);
  std::string data;
  // Stretches of up to 600 equal bytes pass the limit of 255, and with only three letters
  // neighbouring stretches can merge.
  for (int i = 0; i < 3000; ++i) data.append(rng() % 7 == 0 ? 1 + rng() % 600 : 1, static_cast<char>('a' + rng() % 3));
  const std::string whole = Packed({data});
  for (size_t piece : {1u, 2u, 3u, 255u, 1000u, 4097u}) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < data.size(); at += piece) pieces.push_back(data.substr(at, piece));
    EXPECT_EQ(Packed(pieces), whole) << piece;
  }
  // Small chunks stop inside runs, so the copies still owed must survive from call to call.
  for (int32_t chunk : {1, 2, 3, 1000, 10240, 100000}) EXPECT_EQ(Unpacked(whole, chunk), data) << chunk;
}

TEST_F(PackTest, ReadsPlainFilesAsTheyStand) {
  // Too short for the header, empty, wrong only in the seventh byte, and holding a zero byte of
  // its own.
  for (const std::string& plain : {std::string("QZPac"), std::string(""), std::string("QZPackX and more"),
                                  std::string("just some bytes\0\1", 17)})
    EXPECT_EQ(Unpacked(plain), plain);
}

TEST_F(PackTest, RunsSpanReadsAndSavedPositionsReturn) {
  const fs::path path = dir_ / "r.bin";
  ASSERT_TRUE(plat::WriteFileAtomic(path, kHeader + "aa\5b" + "cd"));
  const int fd = ::open(path.c_str(), O_RDONLY);
  PackStream s;
  s.Attach(fd);
  char c = 0;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(QZPackRead(s, &c, 1), 1);
    EXPECT_EQ(c, 'a');
  }
  // The copy holds 3 copies of 'a' still to deliver and position 10, just behind the run's count
  // byte.
  const PackStream saved = s;  // inside the run
  char rest[16] = {};
  ASSERT_EQ(QZPackRead(s, rest, 16), 6);
  EXPECT_EQ(std::string(rest, 6), "aaabcd");  // two different last bytes are literals
  // The later read moved the shared descriptor, but every read first seeks to the stream's own
  // position, so assigning the copy is enough.
  s = saved;
  ASSERT_EQ(QZPackRead(s, rest, 4), 4);
  EXPECT_EQ(std::string(rest, 4), "aaab");
  EXPECT_EQ(QZPackRead(s, rest, 0), 0);
  ::close(s.Detach());
}

TEST_F(PackTest, RefusesDamagedDataAndBadCounts) {
  for (const std::string& damaged : {std::string("aa\0z", 4), std::string("aa\1z", 4)}) {
    const fs::path path = dir_ / "d.bin";
    ASSERT_TRUE(plat::WriteFileAtomic(path, kHeader + "xy" + damaged));
    const int fd = ::open(path.c_str(), O_RDONLY);
    PackStream s;
    s.Attach(fd);
    char buf[16];
    // The sound literals x and y before the bad run are not reported: the whole call gives -1.
    EXPECT_EQ(QZPackRead(s, buf, 16), -1);
    EXPECT_EQ(s.error, PackError::Damaged);
    ::close(s.Detach());
  }
  PackStream s;
  const int fd = ::open((dir_ / "w.bin").c_str(), O_RDWR | O_CREAT, 0644);
  s.Attach(fd);
  EXPECT_EQ(QZPackWrite(s, "x", 0), -1);
  EXPECT_EQ(QZPackWrite(s, "x", -1), -1);
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 0) << "nothing is written";
  ::close(s.Detach());
  // A descriptor open for reading only takes no bytes.
  const int ro = ::open((dir_ / "w.bin").c_str(), O_RDONLY);
  s.Attach(ro);
  // The ten bytes fit in the writer's buffer, so the error only appears at the final flush.
  EXPECT_EQ(QZPackWrite(s, "abc", 3), -1);
  EXPECT_EQ(s.error, PackError::Io);
  ::close(s.Detach());
}

// A packed file cut at every length reads as a prefix of its data, and one
// with a byte changed anywhere either reads or is refused as damaged.
TEST_F(PackTest, CutAndFlippedFilesReadAPrefixOrFail) {
  std::mt19937 rng(11);
  std::string data;
  for (int i = 0; i < 400; ++i) data.append(rng() % 5 == 0 ? 2 + rng() % 300 : 1, static_cast<char>('a' + rng() % 3));
  const std::string whole = Packed({data});
  const fs::path path = dir_ / "c.bin";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    ASSERT_TRUE(plat::WriteFileAtomic(path, whole.substr(0, cut)));
    const int fd = ::open(path.c_str(), O_RDONLY);
    PackStream s;
    s.Attach(fd);
    std::string out;
    char buf[97];
    int32_t got;
    while ((got = QZPackRead(s, buf, sizeof buf)) > 0) out.append(buf, got);
    ::close(s.Detach());
    // A cut is never damage: a run that lost its count byte reads as two literals, still a prefix
    // of the data.
    ASSERT_EQ(got, 0) << cut;
    if (cut < kHeader.size()) {
      EXPECT_EQ(out, whole.substr(0, cut)) << "a short file is plain";
    } else {
      EXPECT_EQ(out, data.substr(0, out.size())) << cut;
    }
  }
  for (int round = 0; round < 200; ++round) {
    std::string flipped = whole;
    // The header is spared so the file stays packed, and XOR with 1 to 255 always changes the
    // byte.
    flipped[kHeader.size() + rng() % (whole.size() - kHeader.size())] ^= static_cast<char>(1 + rng() % 255);
    ASSERT_TRUE(plat::WriteFileAtomic(path, flipped));
    const int fd = ::open(path.c_str(), O_RDONLY);
    PackStream s;
    s.Attach(fd);
    char buf[4096];
    int32_t got;
    size_t total = 0;
    while ((got = QZPackRead(s, buf, sizeof buf)) > 0) total += static_cast<size_t>(got);
    ::close(s.Detach());
    EXPECT_TRUE(got == 0 || s.error == PackError::Damaged);
    // A unit takes at least one byte and delivers at most 255.
    EXPECT_LE(total, flipped.size() * 255);
  }
}

}  // namespace
