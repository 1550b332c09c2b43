// The frames of the recording channel: what a reader takes off the bytes
// received so far.
#include <gtest/gtest.h>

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

}  // namespace
