#include "TsClient.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A TS frame of number 3, station 12340, with the given data; `breakAt`
// (when set) spoils one byte after the sums are taken.
Bytes Frame(const Bytes& data, int breakAt = -1) {
  Bytes f{'T', 'S', 3, 0, 0, 0, 0x34, 0x30, 0, 0, 31, 12, 0xEA, 0x07, 8, 0, 5, 0, 0};
  f.push_back(static_cast<uint8_t>(data.size()));
  f.push_back(static_cast<uint8_t>(data.size() >> 8));
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f.push_back(sum);
  sum = 0;
  for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(sum);
  if (breakAt >= 0) f[static_cast<size_t>(breakAt)] ^= 0x10;
  return f;
}

TEST(FieldpeerTsClient, TakesFramesCheckingBothSums) {
  struct Case {
    const char* what;
    Bytes input;
    bool sumsRight;
    Bytes data;
    size_t left;
  } cases[] = {
      {"a good frame after noise", [] { Bytes b{0x00, 'T', 'x'}; Bytes f = Frame({0x14, 0xF2}); b.insert(b.end(), f.begin(), f.end()); return b; }(),
       true, {0x14, 0xF2}, 0},
      {"a wrong data sum", Frame({0x14, 0xF2}, 23), false, {0x14, 0xE2}, 0},
      // The length under a wrong header sum is not trusted: two bytes go.
      {"a wrong header sum", Frame({0x14, 0xF2}, 12), false, {}, Frame({0x14, 0xF2}).size() - 2},
  };
  for (const Case& c : cases) {
    Bytes input = c.input;
    TsFrame frame;
    ASSERT_TRUE(TakeTsFrame(input, frame)) << c.what;
    EXPECT_EQ(frame.number, 3u) << c.what;
    EXPECT_EQ(frame.station, 12340) << c.what;
    EXPECT_EQ(frame.sumsRight, c.sumsRight) << c.what;
    EXPECT_EQ(frame.data, c.data) << c.what;
    EXPECT_EQ(input.size(), c.left) << c.what;
  }
}

TEST(FieldpeerTsClient, WaitsForTheWholeFrame) {
  const Bytes whole = Frame({1, 2, 3});
  for (size_t size : {size_t{1}, size_t{21}, whole.size() - 1}) {
    Bytes input(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    TsFrame frame;
    EXPECT_FALSE(TakeTsFrame(input, frame)) << size;
    EXPECT_EQ(input.size(), size) << "nothing of a frame start is dropped";
  }
  EXPECT_EQ(TkReceipt(0x01020304), (Bytes{'T', 'K', 4, 3, 2, 1, 0, 0, 0, 0}));
}

}  // namespace
