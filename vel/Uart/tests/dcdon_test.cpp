/*
 * Feeds line bytes to two converters and compares the frames they hand over. DC_TS_don waits for
 * 0xC1, takes out stuffed zero bits and ends a kind-2 frame by its length; DC_KB_don makes a
 * kind-3 frame of each byte. TsDonStuff and TsDonUnstuff are also run against each other without a
 * converter. Finished frames are taken from the IO_manager singleton, which gets its channel
 * before a test feeds anything.
 */
#include "Uart/DcDon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Uart/IoManager.h"
#include "platform/tick.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DcDonTest : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  // The frames handed to the model, oldest first.
  static std::vector<Bytes> Frames(uint8_t kind) {
    std::vector<Bytes> frames;
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->kind, kind);
      frames.emplace_back(b->data, b->data + b->length);
      IO_manager::Instance().Free(b);
    }
    return frames;
  }
  ChannelDescription d_;
};

class DcTsDonTest : public DcDonTest {};
class DcKbDonTest : public DcDonTest {};

TEST_F(DcTsDonTest, DropsTheStuffedBitAndKeepsTheRunAcrossBytes) {
  DC_TS_don c(d_);
  const uint8_t line[] = {0x42, 0xC1, 0xFB, 0xE0};
  // 0xFB is 11111 0 11: the zero after five ones is dropped, and the first bit of 0xE0 completes
  // 0xFF. The run 11 goes on into 111, again five ones, so the next zero is dropped too.
  c.Feed(sizeof line, line);
  ASSERT_NE(c.CurrentFrame(), nullptr) << "the bytes before 0xC1 are ignored";
  const IO_tstamp_buffer& f = *c.CurrentFrame();
  EXPECT_EQ(Bytes(f.data, f.data + f.length), (Bytes{0xC1, 0xFF}));
  EXPECT_EQ(c.BytesMissing(f), 2);
}

TEST_F(DcTsDonTest, FramesEndAtTheirLengthWhateverBitsAreLeft) {
  DC_TS_don c(d_);
  // A frame with three data bytes, stuffed as a sender does, then a byte
  // that belongs to no frame.
  const Bytes frame{0xC1, 0x5F, 0x03, 0x00, 0xF8, 0x1F, 0xAA};
  uint8_t stuffed[16] = {};
  // 0xC1 goes out unstuffed. In the rest 5F, F8 and 1F each bring a run of five ones, so 48 bits
  // become 51 and are padded to 7 bytes.
  const int n = TsDonStuff(frame.data() + 1, static_cast<int>(frame.size()) - 1, stuffed, sizeof stuffed);
  ASSERT_GT(n, 0);
  Bytes line{0xC1};
  line.insert(line.end(), stuffed, stuffed + n);
  line.push_back(0xFF);
  c.Feed(static_cast<int>(line.size()), line.data());
  EXPECT_EQ(Frames(2), (std::vector<Bytes>{frame}));
  // Neither the five padding bits nor the 0xFF may open a new frame.
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  uint32_t received = 0, sent = 0;
  int queued = 0;
  c.Counters(received, sent, queued);
  EXPECT_EQ(received, 1u);
}

TEST_F(DcTsDonTest, DropsAFrameWhoseGapRanOut) {
  DC_TS_don c(d_);
  c.perByteTimeout = 10;
  const uint8_t line[] = {0xC1, 0x00};
  c.Feed(2, line);
  ASSERT_NE(c.CurrentFrame(), nullptr);
  // The time is passed in, so a tick 1000 ms ahead ends the 10 ms gap without waiting.
  c.TimerTick(plat::GetTickCount() + 1000);
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_TRUE(Frames(2).empty());
}

TEST_F(DcTsDonTest, StuffingInsertsAZeroAfterFiveOnes) {
  struct {
    Bytes in, out;
  } cases[] = {
      {{0xFF}, {0xFB, 0x80}},              // 11111 0 111 -> 1111 1011 1000 0000
      {{0xF0}, {0xF0}},                    // four ones: nothing put in
      {{0xF8, 0x00}, {0xF8, 0x00, 0x00}},  // five ones, the zero put in, then eight zeros
  };
  for (auto& c : cases) {
    uint8_t out[8] = {};
    const int n = TsDonStuff(c.in.data(), static_cast<int>(c.in.size()), out, sizeof out);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(out, out + n), c.out);
    // And back again.
    TsDonState s;
    Bytes back;
    for (int i = 0; i < n; ++i) {
      s.input = out[i];
      s.inputBits = 8;
      // One input byte can complete an output byte and still have bits left, so the call is
      // repeated. The caller clears the output; the run of ones stays in s from byte to byte.
      while (s.inputBits && TsDonUnstuff(s)) {
        back.push_back(s.output);
        s.output = 0;
        s.outputBits = 0;
      }
    }
    back.resize(c.in.size());
    EXPECT_EQ(back, c.in);
  }
}

TEST_F(DcKbDonTest, EveryKeyboardByteIsAFrame) {
  DC_KB_don c(d_);
  const uint8_t keys[] = {0x31, 0x31, 0x0D};
  c.Feed(3, keys);
  EXPECT_EQ(Frames(3), (std::vector<Bytes>{{0x31}, {0x31}, {0x0D}}));
  EXPECT_EQ(c.Encode(0, 3, keys, 1), 1) << "a keyboard takes commands and does nothing";
}

}  // namespace
