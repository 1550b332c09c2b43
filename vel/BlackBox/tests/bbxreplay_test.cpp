// The replay reader on files a recorder wrote: records due by the clock,
// the jump when the clock runs far ahead, the end of the recording, the
// block search, a viewer overtaken by the writer, and damaged blocks and
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BlackBox/BlackBoxFile.h"
#include "Uart/ParcelLength.h"
#include "testsupport/support.h"

using namespace testsupport;

namespace {

struct Box {
  int32_t now = 0;
  std::vector<std::string> lines;
  std::vector<std::string> boxes;
  int ends = 0;
  BlackBox box;
  Box()
      : box("start", BlackBoxNotifications{[this] { ++ends; }, {}, [this](const std::string& s) { lines.push_back(s); },
                                           [this](const std::string& text, const std::string&) { boxes.push_back(text); }},
            &ParcelLength, [this] { return now; }) {}
};

// A 4-byte parcel (kind 4) whose bytes carry the stamp.
void AppendWord(BlackBox& box, int32_t stamp) {
  uint8_t word[4];
  std::memcpy(word, &stamp, 4);
  box.Append(stamp, 4, word, 4);
}

constexpr int32_t kStart = 1700000000;

// Blocks 1.. hold `perBlock` records each, `step` seconds apart, from
// kStart + step on; block 0 holds the start text at kStart.
std::string WriteRing(const TempFolder& dir, int blocks, int perBlock, int32_t step) {
  const std::string path = (dir / "system.bbx").string();
  Box w;
  w.now = kStart;
  w.box.OpenForWriting(path);
  w.box.Header().period = 0x7FFFFFFF;
  int32_t t = kStart;
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < perBlock; ++i) AppendWord(w.box, t += step);
    w.box.Flush();
  }
  return path;
}

std::vector<int32_t> Drain(Box& r, int32_t now, int calls) {
  std::vector<int32_t> got;
  BbxRecord record{};
  for (int i = 0; i < calls; ++i)
    if (r.box.NextDue(record, now)) got.push_back(record.stamp);
  return got;
}

TEST(BbxReplay, DeliversWhatIsDueAndNothingLater) {
  TempFolder dir;
  const std::string path = WriteRing(dir, 1, 3, 10);
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  // The start record first, then the parcels as the clock reaches them.
  EXPECT_EQ(Drain(r, kStart, 5), std::vector<int32_t>{kStart});
  EXPECT_EQ(Drain(r, kStart + 9, 5), std::vector<int32_t>{});
  EXPECT_EQ(Drain(r, kStart + 10, 5), std::vector<int32_t>{kStart + 10});
  EXPECT_EQ(Drain(r, kStart + 25, 5), std::vector<int32_t>{kStart + 20});
  BbxRecord record{};
  ASSERT_TRUE(r.box.NextDue(record, kStart + 30));
  int32_t inPayload;
  std::memcpy(&inPayload, record.payload, 4);
  EXPECT_EQ(record.kind, 4);
  EXPECT_EQ(inPayload, kStart + 30) << "the payload as recorded";
}

TEST(BbxReplay, TheEndIsToldOnceAfterTheLastBlockWhole) {
  TempFolder dir;
  const std::string path = WriteRing(dir, 2, 4, 1);
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  EXPECT_EQ(Drain(r, kStart + 100, 20).size(), 1u + 8u) << "every record of every block";
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.lines.size(), 1u);
  Drain(r, kStart + 200, 20);
  EXPECT_EQ(r.ends, 1) << "later calls are silent";
  EXPECT_EQ(r.boxes.size(), 1u);
}

TEST(BbxReplay, AClockFarAheadJumpsToTenMinutesBeforeIt) {
  TempFolder dir;
  // 3 hours: 36 blocks of 10 records 30 s apart.
  const std::string path = WriteRing(dir, 36, 10, 30);
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  const int32_t now = kStart + 2 * 3600;
  std::vector<int32_t> got = Drain(r, now, 200);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], kStart) << "the block in hand first";
  got.erase(got.begin());
  // From the block that holds now - 600 on, one record per call, up to now.
  EXPECT_LE(got.front(), now - 600);
  EXPECT_GT(got.front(), now - 600 - 300) << "not from the start of the ring";
  EXPECT_EQ(got.back(), now);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i] - got[i - 1], 30);
}

TEST(BbxReplay, FindBlockAnswersByTheStampsOfItsEnds) {
  TempFolder dir;
  // Blocks 1..20, block b holding kStart + 100 (b - 1) + 10 .. + 100.
  const std::string path = WriteRing(dir, 20, 10, 10);
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  int32_t index = -1;
  // At lo's first stamp with start: lo, without reading hi (an index past
  // the file would fail).
  EXPECT_EQ(r.box.FindBlock(3, 999, kStart + 210, true, index), 0);
  EXPECT_EQ(index, 3);
  // At hi's last stamp and not start: hi.
  EXPECT_EQ(r.box.FindBlock(1, 7, kStart + 700, false, index), 0);
  EXPECT_EQ(index, 7);
  struct Case {
    int32_t lo, hi, t;
    bool start;
    int code, index;
  };
  const Case cases[] = {
      {1, 20, kStart + 5, true, 3, -1},        // before lo's first record
      {1, 20, kStart + 2001, true, 4, -1},     // after hi's last record
      {5, 5, kStart + 450, true, 0, 5},        // lo = hi, inside
      {1, 20, kStart + 1234, true, 0, 13},     // inside block 13
      {1, 20, kStart + 1234, false, 0, 13},
      {1, 20, kStart + 1300, false, 0, 13},    // the last record of 13
      {1, 20, kStart + 1300, true, 0, 13},
      {1, 20, kStart + 1305, true, 0, 14},     // between blocks: the later one
      {1, 20, kStart + 1305, false, 0, 13},    // ... or the earlier one
      {0, 20, kStart + 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    index = -1;
    EXPECT_EQ(r.box.FindBlock(c.lo, c.hi, c.t, c.start, index), c.code) << c.t - kStart << " " << c.start;
    EXPECT_EQ(index, c.index) << c.t - kStart << " " << c.start;
  }
}

TEST(BbxReplay, AViewerOvertakenByTheWriterSaysSoOnceAndStops) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Box w;
  w.now = kStart;
  w.box.OpenForWriting(path);
  w.box.Header().period = 0x7FFFFFFF;
  int32_t t = kStart;
  for (int b = 0; b < 5; ++b) {
    for (int i = 0; i < 3; ++i) AppendWord(w.box, t += 1);
    w.box.Flush();
  }
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  EXPECT_EQ(Drain(r, kStart + 3, 5).size(), 1u + 3u) << "blocks 0 and 1";
  // The writer wraps: its ring head moves onto the blocks ahead of the viewer.
  w.box.Header().period = 1;
  w.now = t + 100;
  for (int i = 1; i <= 3; ++i) {
    AppendWord(w.box, t + 100 * i);
    w.box.Flush();
    w.box.Header().period = 0x7FFFFFFF;  // one wrap only
  }
  EXPECT_EQ(w.box.WritePosition(), 3) << "the head went round past the viewer's block 2";
  // The viewer holds block 2 (waiting for its first record): its next move
  // finds the head between it and its newest block.
  Drain(r, t + 300, 20);
  EXPECT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.ends, 0) << "not the end of the recording";
  EXPECT_TRUE(Drain(r, t + 400, 20).empty());
  EXPECT_EQ(r.boxes.size(), 1u);
}

TEST(BbxReplay, DamagedBlocksAndOversizedRecordsAreSkippedWhole) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  {
    Box w;
    w.now = kStart;
    w.box.OpenForWriting(path);
    w.box.Header().period = 0x7FFFFFFF;
    AppendWord(w.box, kStart + 1);
    w.box.Flush();
    AppendWord(w.box, kStart + 2);  // block 2: damaged below
    w.box.Flush();
    // Block 3: a text longer than the replay's record, between two words.
    AppendWord(w.box, kStart + 3);
    const std::string text(3500, 'z');
    w.box.Append(kStart + 4, 7, reinterpret_cast<const uint8_t*>(text.c_str()), 3501);
    AppendWord(w.box, kStart + 5);
    w.box.Flush();
  }
  std::string bytes = ReadFile(path);
  bytes[33 + 2 * 4096 + 20] ^= 0x01;  // the kind of block 2's record
  WriteFile(path, bytes);
  Box r;
  ASSERT_TRUE(r.box.OpenForReading(path));
  EXPECT_EQ(Drain(r, kStart + 10, 20), (std::vector<int32_t>{kStart, kStart + 1, kStart + 3, kStart + 5}));
}

TEST(BbxReplay, TimeRangeAndRingBoundsOfAWrappedRing) {
  TempFolder dir;
  const std::string path = (dir / "system.bbx").string();
  Box w;
  w.now = kStart;
  w.box.OpenForWriting(path);
  w.box.Header().period = 250;
  int32_t t = kStart;
  for (int b = 0; b < 8; ++b) {
    w.now = t + 100;
    AppendWord(w.box, t += 100);
    w.box.Flush();
  }
  // Blocks 1..3 made the first lap (block 3 first at +300 > 250 wrapped it).
  int32_t lo = -1, hi = -1, oldest = 0, newest = 0;
  ASSERT_TRUE(w.box.RingBounds(lo, hi));
  const int32_t n = w.box.File().BlockCount();
  EXPECT_EQ(n, 4);
  EXPECT_EQ(lo, w.box.WritePosition() % n);
  EXPECT_EQ(hi, (w.box.WritePosition() + n - 1) % n);
  ASSERT_TRUE(w.box.TimeRange(&oldest, &newest));
  EXPECT_EQ(newest, t);
  EXPECT_LT(oldest, newest);
}

}  // namespace
