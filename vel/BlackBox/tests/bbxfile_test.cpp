// The ring file on real files: the layout of a new file, appending and
// flushing at the block's edge, the wrap by the storage period and by the
// block limit, and the cut after records newer than the clock.
#include "BlackBox/BlackBoxFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Uart/ParcelLength.h"
#include "qzlib/crc.h"
#include "testsupport/support.h"

using namespace testsupport;

namespace {

int32_t Le32(const std::string& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A recorder on a clock the test moves.
struct Recorder {
  int32_t now = 1000000;
  std::vector<std::string> lines;
  BlackBox box;
  explicit Recorder(const char* text = "start text")
      : box(text, BlackBoxNotifications{{}, {}, [this](const std::string& s) { lines.push_back(s); }, {}},
            &ParcelLength, [this] { return now; }) {}
};

// A kind-7 parcel of `total` bytes in all (head included).
void AppendTextOfSize(BlackBox& box, int32_t stamp, int total) {
  std::string text(static_cast<size_t>(total - 6), 'a');
  box.Append(stamp, 7, reinterpret_cast<const uint8_t*>(text.c_str()), total - 5);
}

size_t BlockAt(int n) { return 33 + static_cast<size_t>(n) * 4096; }

TEST(BbxFile, NewFileHoldsTheHeaderAndOneStartBlock) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  {
    Recorder r("banner");
    ASSERT_TRUE(r.box.OpenForWriting(path));
    r.box.Header().period = 604800;
    r.box.Flush();  // nothing appended: only the flush time moves
    const uint8_t word[4] = {1, 2, 3, 4};
    r.box.Append(r.now, 4, word, 4);
    r.box.Flush();
  }
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), BlockAt(2));
  EXPECT_EQ(std::string(bytes.data(), 17), std::string("QZ BlackBox v2.1\0", 17));
  EXPECT_EQ(Le32(bytes, 17), 2);
  EXPECT_EQ(Le32(bytes, 25), ~2);
  EXPECT_EQ(Le32(bytes, 29), 604800);
  // Block 0: one text record with the start text, stamped now.
  const size_t b0 = BlockAt(0);
  EXPECT_EQ(Le32(bytes, b0 + 4), 1);
  EXPECT_EQ(Le32(bytes, b0 + 8), 5 + 7);
  EXPECT_EQ(Le32(bytes, b0 + 16), 1000000);
  EXPECT_EQ(bytes[b0 + 20], 7);
  EXPECT_STREQ(bytes.data() + b0 + 21, "banner");
  const uint32_t crc = Crc32(bytes.data() + b0 + 4, 4088);
  EXPECT_EQ(static_cast<uint32_t>(Le32(bytes, b0)), crc);
  EXPECT_EQ(static_cast<uint32_t>(Le32(bytes, b0 + 4092)), crc);
}

TEST(BbxFile, OldVersionIsContinuedAndItsHeaderRewritten) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  {
    Recorder r;
    r.box.OpenForWriting(path);
    AppendTextOfSize(r.box, r.now, 20);
    r.box.Flush();
  }
  std::string bytes = ReadFile(path);
  bytes.replace(0, 17, std::string("QZ BlackBox v2.0\0", 17));
  WriteFile(path, bytes);
  {
    Recorder r;
    r.box.OpenForWriting(path);
    EXPECT_EQ(r.box.WritePosition(), 2) << "continued at its ring head";
    AppendTextOfSize(r.box, r.now, 20);
    r.box.Flush();
  }
  bytes = ReadFile(path);
  EXPECT_EQ(std::string(bytes.data(), 17), std::string("QZ BlackBox v2.1\0", 17));
  EXPECT_EQ(Le32(bytes, 17), 3);
}

TEST(BbxFile, AnUnreadableHeaderMakesAFreshFile) {
  TempFolder dir;
  const std::string path = dir.Write("system.bbx", std::string(5000, 'x'));
  Recorder r;
  r.box.OpenForWriting(path);
  EXPECT_EQ(r.box.WritePosition(), 1);
  EXPECT_EQ(r.box.File().BlockCount(), 1);
  EXPECT_FALSE(r.box.TimeRange(nullptr, nullptr)) << "one block has no range";
}

TEST(BbxFile, RecordsFillTheBlockToItsEdgeAndNoFurther) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Recorder r;
  r.box.OpenForWriting(path);
  AppendTextOfSize(r.box, r.now, 100);
  // Exactly the rest of the area fits without a flush.
  AppendTextOfSize(r.box, r.now, 4076 - 100);
  EXPECT_EQ(r.box.File().BlockCount(), 1);
  EXPECT_EQ(r.box.WritePosition(), 1);
  // The next record flushes the full block first.
  AppendTextOfSize(r.box, r.now, 10);
  EXPECT_EQ(r.box.WritePosition(), 2);
  EXPECT_EQ(r.box.File().BlockCount(), 2);
  // With 10 bytes used, a record of 4067 bytes is one too many: flushed first.
  AppendTextOfSize(r.box, r.now, 4067);
  EXPECT_EQ(r.box.WritePosition(), 3);
  // One larger than the whole area is dropped, said in the error log only.
  const std::string huge(5000, 'b');
  r.box.Append(r.now, 7, reinterpret_cast<const uint8_t*>(huge.c_str()), 4072);
  EXPECT_EQ(r.box.WritePosition(), 4) << "flushed, then dropped";
  r.box.Flush();
  EXPECT_EQ(r.box.WritePosition(), 4) << "nothing of it was kept";
}

TEST(BbxFile, TheStoragePeriodWrapsTheRingToANewBlockZero) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Recorder r;
  r.box.OpenForWriting(path);
  r.box.Header().period = 86400;
  const int32_t start = r.now;
  for (int i = 0; i < 3; ++i) {
    AppendTextOfSize(r.box, start + 3600 * i, 20);
    r.box.Flush();
  }
  EXPECT_EQ(r.box.WritePosition(), 4);
  // A block whose first record is exactly the period after block 0's: no wrap.
  AppendTextOfSize(r.box, start + 86400, 20);
  r.box.Flush();
  EXPECT_EQ(r.box.WritePosition(), 5);
  // One second more: the file is cut after that block, a new block 0 holds
  // the start text and the ring goes on at block 1.
  r.now = start + 86401;
  AppendTextOfSize(r.box, start + 86401, 20);
  r.box.Flush();
  EXPECT_EQ(r.box.WritePosition(), 1);
  EXPECT_EQ(r.box.File().BlockCount(), 6);
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(Le32(bytes, 17), 1);
  EXPECT_EQ(Le32(bytes, BlockAt(0) + 16), start + 86401);
  EXPECT_STREQ(bytes.data() + BlockAt(0) + 21, "start text");
  AppendTextOfSize(r.box, start + 86402, 20);
  r.box.Flush();
  EXPECT_EQ(Le32(ReadFile(path), BlockAt(1) + 16), start + 86402);
}

TEST(BbxFile, TheBlockLimitRestartsTheRingAtBlockOne) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Recorder r;
  r.box.OpenForWriting(path);
  r.box.Header().period = 0x7FFFFFFF;
  AppendTextOfSize(r.box, r.now, 20);
  r.box.Flush();
  // A sparse file of the limit's size, its ring head at the last block the
  // limit allows (a volume that cannot hold files of 2 GiB).
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(BlockAt(kBbxBlockLimit))), 0);
  r.box.File().SetLimit(kBbxBlockLimit);
  r.box.SetWritePosition(kBbxBlockLimit);
  AppendTextOfSize(r.box, r.now + 5, 20);
  r.box.Flush();
  EXPECT_EQ(r.box.WritePosition(), 2);
  EXPECT_EQ(r.box.File().BlockCount(), kBbxBlockLimit) << "cut at the failing position";
  std::string head(BlockAt(2), '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
  std::fclose(f);
  EXPECT_EQ(Le32(head, 17), 2);
  EXPECT_EQ(Le32(head, BlockAt(0) + 16), r.now + 5) << "block 0 stamped with the block's first stamp";
  EXPECT_EQ(Le32(head, BlockAt(1) + 16), r.now + 5) << "the block written again at index 1";
}

TEST(BbxFile, CutToTheFirstBlockGoesOnAtBlockOne) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Recorder r;
  r.box.OpenForWriting(path);
  r.box.Header().period = 86400;
  for (int i = 0; i < 4; ++i) {
    AppendTextOfSize(r.box, r.now + i, 20);
    r.box.Flush();
  }
  r.box.CutToFirstBlock();
  EXPECT_EQ(r.box.File().BlockCount(), 1);
  AppendTextOfSize(r.box, r.now + 10, 20);
  r.box.Flush();
  // No gap of blank blocks: the record lands in block 1.
  EXPECT_EQ(r.box.File().BlockCount(), 2);
  int32_t oldest = 0, newest = 0;
  ASSERT_TRUE(r.box.TimeRange(&oldest, &newest));
  EXPECT_EQ(newest, r.now + 10);
}

TEST(BbxFile, TheStartTextIsCutToWhatOneBlockHolds) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  const std::string text(5000, 't');
  Recorder r(text.c_str());
  r.box.OpenForWriting(path);
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(Le32(bytes, BlockAt(0) + 8), 4076) << "4070 text bytes, the terminator and the head";
  EXPECT_EQ(bytes[BlockAt(0) + 16 + 4075], '\0');
}

}  // namespace
