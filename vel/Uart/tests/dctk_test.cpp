/*
 * Checks the tk and skps converters and the checksum helpers they share, with the test acting as
 * the peer. Frames are queued with Encode, taken with PollSend and ReadBytesToSend, and answered
 * by putting single bytes or moving the clock. Received frames are fed in and then looked for both
 * in the IO_manager queue and in the reply the converter sends. A tk frame is held until it is
 * accepted or its sends run out, while skps commands go out without such a wait.
 */
#include "Uart/DcTk.h"

#include <gtest/gtest.h>

#include <vector>

#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DcTk, FramesCarryTheirLengthsAndChecksums) {
  uint8_t variable[5] = {12, 3, 0x45, 9, 0};
  EXPECT_EQ(TkFrameLength(variable), 5);
  // The checksum makes the whole frame add up to 0 modulo 256: 12 + 3 + 0x45 + 9 = 93, and 256 -
  // 93 = 163 = 0xA3.
  EXPECT_EQ(TkFrameChecksum(variable), 0xA3);
  TkFrameSetChecksum(variable);
  EXPECT_EQ(variable[4], 0xA3);
  EXPECT_EQ(TkFrameSum(variable), 0);
  uint8_t fixed[20] = {1, 7, 2};
  EXPECT_EQ(TkFrameLength(fixed), 20);
  TkFrameSetChecksum(fixed);
  EXPECT_EQ(fixed[19], static_cast<uint8_t>(256 - 10));
  const uint8_t container[3] = {12, 255, 0xE6};
  const uint8_t relayPiece[3] = {12, 254, 0xD4};
  EXPECT_TRUE(TkIsContainer(container));
  EXPECT_FALSE(TkIsContainer(relayPiece));
}

class DcTkTest : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  // What the thread sends now, as it takes the bytes.
  static Bytes Sent(DC_tk& c) {
    // PollSend has to come first: it makes the next frame or repeat ready, and ReadBytesToSend
    // then takes it.
    c.PollSend();
    uint8_t out[100] = {};
    const int n = c.ReadBytesToSend(sizeof out, out);
    return Bytes(out, out + n);
  }
  static uint32_t FramesSent(DC_tk& c) {
    uint32_t received = 0, sent = 0;
    int queued = 0;
    c.Counters(received, sent, queued);
    return sent;
  }
  // Past the wait for the answer, on the converter's clock.
  static void AnswerWaitEnds(DC_tk& c) { c.TimerTick(plat::GetTickCount() + 2000); }
  // Left at its defaults, as these tests need no parsed line settings.
  ChannelDescription d_;
};

// The skps converter is a tk converter with its own framing and answers.
class DcSkpsTest : public DcTkTest {};

TEST_F(DcTkTest, AFrameRefusedFourTimesIsSentFiveTimesAndCountedOnce) {
  DC_tk c(d_);
  const uint8_t command[20] = {1, 4, 7};
  ASSERT_EQ(c.Encode(1, 1, command, 20), 1);
  for (int send = 1; send <= 5; ++send) {
    const Bytes out = Sent(c);
    ASSERT_EQ(out.size(), 20u) << "send " << send;
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(TkFrameSum(out.data()), 0) << "its checksum set";
    // 6 refuses a frame and 5 accepts it, so the first four sends are refused and the fifth ends
    // the exchange.
    c.PutByte(send < 5 ? 6 : 5);
  }
  EXPECT_EQ(c.ErrorCount(kErrNegativeAck), 4u);
  EXPECT_EQ(FramesSent(c), 1u);
  EXPECT_TRUE(Sent(c).empty()) << "nothing more queued";
}

TEST_F(DcTkTest, ASilentPeerGetsFiveSendsThenTheNextFrameStarts) {
  DC_tk c(d_);
  const uint8_t first[20] = {1, 4, 1};
  const uint8_t second[20] = {1, 4, 2};
  ASSERT_EQ(c.Encode(1, 1, first, 20), 1);
  ASSERT_EQ(c.Encode(1, 1, second, 20), 1);
  for (int send = 1; send <= 5; ++send) {
    const Bytes out = Sent(c);
    ASSERT_EQ(out.size(), 20u) << "send " << send;
    EXPECT_EQ(out[2], 1) << "send " << send;
    // A second poll yields nothing: only a refusal or the end of the wait brings the repeat.
    EXPECT_TRUE(Sent(c).empty()) << "the answer is waited for";
    AnswerWaitEnds(c);
  }
  // The error is counted once for the frame given up, not once for each silent send.
  EXPECT_EQ(c.ErrorCount(kErrRetriesOut), 1u);
  for (int send = 1; send <= 2; ++send) {
    const Bytes out = Sent(c);
    ASSERT_EQ(out.size(), 20u) << "second frame, send " << send;
    EXPECT_EQ(out[2], 2);
    // The wait ends only after the first send, so the second is still open when the 5 arrives.
    if (send == 1) AnswerWaitEnds(c);
  }
  EXPECT_EQ(c.ErrorCount(kErrRetriesOut), 1u) << "the second frame has its own five sends";
  c.PutByte(5);
  // Only the accepted frame counts as sent; the one given up does not.
  EXPECT_EQ(FramesSent(c), 1u);
}

TEST_F(DcTkTest, AReceivedFrameIsAnsweredByItsChecksum) {
  DC_tk c(d_);
  uint8_t frame[20] = {2, 9, 3, 0x11};
  TkFrameSetChecksum(frame);
  c.Feed(20, frame);
  // The same two codes serve in this direction: 5 for a frame whose bytes add up to 0, 6 for one
  // that fails.
  EXPECT_EQ(Sent(c), (Bytes{5}));
  IO_tstamp_buffer* got = IO_manager::Instance().TakeReceived();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Bytes(got->data, got->data + got->length), Bytes(frame, frame + 20));
  IO_manager::Instance().Free(got);

  frame[5] = 0x55;  // the checksum no longer holds
  c.Feed(20, frame);
  EXPECT_EQ(Sent(c), (Bytes{6}));
  EXPECT_EQ(c.ErrorCount(kErrReceiveChecksum), 1u);
  EXPECT_EQ(IO_manager::Instance().TakeReceived(), nullptr);
}

TEST_F(DcTkTest, AFrameWhoseGapRanOutIsDropped) {
  DC_tk c(d_);
  c.perByteTimeout = 10;
  const uint8_t part[6] = {2, 9, 3, 0x11, 0, 0};
  c.Feed(6, part);
  ASSERT_NE(c.CurrentFrame(), nullptr);
  // Six of the 20 bytes are there. At 10 ms a byte the missing 14 make 140 ms, and the tick goes
  // 1000 ahead.
  EXPECT_EQ(c.BytesMissing(*c.CurrentFrame()), 14);
  c.TimerTick(plat::GetTickCount() + 1000);
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_EQ(IO_manager::Instance().TakeReceived(), nullptr);
}

TEST_F(DcSkpsTest, FramesStartAtTwelveAndAreAcknowledged) {
  DC_skps c(d_);
  uint8_t frame[5] = {12, 3, 0x45, 9, 0};
  TkFrameSetChecksum(frame);
  ASSERT_EQ(frame[4], 0xA3);
  Bytes line{0x55};
  line.insert(line.end(), frame, frame + 5);
  c.Feed(static_cast<int>(line.size()), line.data());
  IO_tstamp_buffer* got = IO_manager::Instance().TakeReceived();
  ASSERT_NE(got, nullptr) << "the 0x55 before it is dropped";
  EXPECT_EQ(Bytes(got->data, got->data + got->length), Bytes(frame, frame + 5));
  EXPECT_EQ(got->kind, 6);
  IO_manager::Instance().Free(got);
  // The acknowledgement's fourth byte equals the checksum of the frame received, 0xA3, and its
  // last makes its own sum 0: 12 + 3 + 0xE5 + 0xA3 + 0x69 = 512.
  EXPECT_EQ(Sent(c), (Bytes{0x0C, 0x03, 0xE5, 0xA3, 0x69}));

  frame[3] = 10;  // a wrong checksum: dropped without an answer
  c.Feed(5, frame);
  EXPECT_EQ(IO_manager::Instance().TakeReceived(), nullptr);
  // Unlike the tk converter, which replies 6, this one stays silent on a bad checksum.
  EXPECT_TRUE(Sent(c).empty());
}

TEST_F(DcSkpsTest, CommandsGoOutWhole) {
  DC_skps c(d_);
  uint8_t command[20] = {12, 5, 0x54, 1, 2, 3};  // sub-type 2, 20 bytes
  ASSERT_EQ(c.Encode(1, 6, command, 20), 1);
  EXPECT_EQ(c.Encode(1, 1, command, 20), 0) << "kind 6 only";
  const uint8_t other[20] = {1, 5};
  EXPECT_EQ(c.Encode(1, 6, other, 20), 0) << "only frames that begin with 12";
  const Bytes out = Sent(c);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(TkFrameSum(out.data()), 0);
  // No answer was put after the command, yet the request goes out on the next poll.
  ASSERT_EQ(c.Request(7), 1);
  // The argument 7 becomes the second byte, and the last brings the sum to 0: 12 + 7 + 0xC5 = 216,
  // so it is 40.
  EXPECT_EQ(Sent(c), (Bytes{12, 7, 0xC5, 0, static_cast<uint8_t>(-(12 + 7 + 0xC5))}));
  EXPECT_EQ(FramesSent(c), 2u);
}

}  // namespace
