// The LocoNet message format and the kind-13 converter between a port's
// byte stream and the received list.
#include "Uart/DcLoconet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const LocoNetMessage& m) { return Bytes(m.data, m.data + m.length); }

// The checksum makes the XOR of the whole message 0xFF: 0x83 ^ 0x7C = 0xFF. Data bytes not given
// are filled with 0, so BB 7B becomes BB 7B 00 3F, since BB ^ 7B ^ 00 = C0 and C0 ^ 3F = FF.
TEST(LocoNetMessage, BuildGivesEachOpcodeItsLengthAndChecksum) {
  const struct {
    Bytes given, built;
  } cases[] = {
      {{0x83}, {0x83, 0x7C}},
      {{0xBB, 0x7B}, {0xBB, 0x7B, 0x00, 0x3F}},
      {{0xBF, 0x02, 0x2C}, {0xBF, 0x02, 0x2C, 0x6E}},
      // Bytes beyond the opcode's length are not taken.
      {{0x82, 0x11, 0x22}, {0x82, 0x7D}},
      // No opcode, or a variable length below 7: nothing.
      {{0x05}, {}},
      {{0xE7, 0x05}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    const LocoNetMessage m = LocoNetMessage::Build(c.given.data(), static_cast<int>(c.given.size()));
    EXPECT_EQ(Of(m), c.built);
    if (!c.built.empty()) {
      EXPECT_TRUE(m.IsValid());
    }
  }
  const LocoNetMessage slot = LocoNetMessage::Build({0xE7, 0x0E, 0x05});
  // Byte 1 gives the length of an 0xE7 message: 0x0E is 14, so bytes 3 to 12 are zeros and byte 13
  // is the checksum.
  EXPECT_EQ(slot.length, 14);
  EXPECT_TRUE(slot.IsValid());
}

// Opcodes 0x80-0x9F have 2 bytes, 0xA0-0xBF 4, 0xC0-0xDF 6, and from 0xE0 on byte 1 holds the
// length. While that byte is not in, the longest length, 127, is expected; 0 means that what is
// held can become no message.
TEST(LocoNetMessage, TheExpectedLengthFollowsTheOpcodeAndByteOne) {
  const struct {
    Bytes held;
    int expected;
  } cases[] = {
      {{0x7F}, 0}, {{0x85}, 2}, {{0xA0}, 4}, {{0xC0}, 6}, {{0xE7, 14}, 14},
      {{0xE7, 5}, 0}, {{0xE7}, 127}, {{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.held));
    LocoNetMessage m;
    // Copied in by hand, as Build would set length and checksum itself and hide what is tested.
    std::copy(c.held.begin(), c.held.end(), m.data);
    m.length = static_cast<int32_t>(c.held.size());
    EXPECT_EQ(m.ExpectedLength(), c.expected);
  }
}

// In B2 85 71 B9 and 90 6F the XOR is 0xFF, so they fail on the set bit 7 and on the opcode, not
// on the checksum.
TEST(LocoNetMessage, OnlyAWholeCheckedMessageOfAKnownOpcodeIsValid) {
  const struct {
    const char* what;
    Bytes bytes;
    bool valid;
  } cases[] = {
      {"power on", {0x83, 0x7C}, true},
      {"sensor report", {0xB2, 0x05, 0x71, 0x39}, true},
      {"bad checksum", {0xB2, 0x05, 0x71, 0x38}, false},
      {"bit 7 inside", {0xB2, 0x85, 0x71, 0xB9}, false},
      {"unknown opcode", {0x90, 0x6F}, false},
      {"too short", {0xB2, 0x05, 0x71}, false},
      {"opcode alone", {0x83}, false},
      {"variable length below 7", {0xE7, 0x05}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LocoNetMessage m;
    std::copy(c.bytes.begin(), c.bytes.end(), m.data);
    m.length = static_cast<int32_t>(c.bytes.size());
    EXPECT_EQ(m.IsValid(), c.valid);
  }
}

class DcLoconetTest : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  // Parsed from a channel line and then given its default timings, because the tests look at the
  // time-out in timerA and the pause in timerB.
  static ChannelDescription Described() {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_1", "COM3 9600 N 8 1 IRQ4 loconet", d, error)) << error;
    ApplyTimingDefaults(d, false, ChannelPauses{});
    return d;
  }
  // The messages handed to the received list, oldest first.
  static std::vector<Bytes> Received() {
    std::vector<Bytes> out;
    // Taking empties the list, so a second call returns only what came since.
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->kind, kLocoNetProtocol);
      EXPECT_EQ(b->channel, 0);
      out.emplace_back(b->data, b->data + b->length);
      IO_manager::Instance().Free(b);
    }
    return out;
  }
  static void Put(DC_loconet& c, const Bytes& bytes) {
    for (uint8_t b : bytes) c.PutByte(b);
  }
};

TEST_F(DcLoconetTest, ReceivedBytesAreCutIntoMessagesAndOnlySoundOnesHandedOn) {
  DC_loconet c(Described());
  // Received() expects channel 0 on each buffer, so the number is set before bytes go in.
  c.channelNumber = 0;
  // Noise before the first opcode is dropped.
  Put(c, {0x01, 0x7F});
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  Put(c, {0xB2, 0x05, 0x71, 0x39});
  EXPECT_EQ(Received(), (std::vector<Bytes>{{0xB2, 0x05, 0x71, 0x39}})) << "handed on once, when complete";
  EXPECT_EQ(c.framesReceived, 1u);
  EXPECT_EQ(c.timerA, kNoDeadline);

  // 0x90 is no opcode: it joins the message being collected, which is then
  // dropped at the next opcode.
  Put(c, {0xB2, 0x05, 0x90});
  EXPECT_NE(c.timerA, kNoDeadline) << "the per-byte time-out runs while a message is incomplete";
  Put(c, {0x83, 0x7C});
  // 0x83 begins a message of its own, so the three bytes held are thrown away and only the new
  // pair arrives.
  EXPECT_EQ(Received(), (std::vector<Bytes>{{0x83, 0x7C}}));

  // A variable-length message whose byte 1 is below 7 is complete after two
  // bytes; it goes on and fails at dispatch.
  Put(c, {0xE7, 0x05});
  const std::vector<Bytes> short_slot = Received();
  ASSERT_EQ(short_slot.size(), 1u);
  LocoNetMessage m;
  std::copy(short_slot[0].begin(), short_slot[0].end(), m.data);
  m.length = 2;
  EXPECT_FALSE(m.IsValid());

  // A long message is collected to its length.
  Bytes slot(14, 0);
  slot[0] = 0xE7;
  slot[1] = 14;
  // The checksum covers the 13 bytes before it: FF ^ E7 ^ 0E = 16 in hex.
  slot[13] = LocoNetChecksum(slot.data(), 13);
  Put(c, slot);
  EXPECT_EQ(Received(), (std::vector<Bytes>{slot}));
}

TEST_F(DcLoconetTest, AnAbortDropsTheMessageBeingReceivedAndRewindsTheOneBeingSent) {
  DC_loconet c(Described());
  Put(c, {0xB2, 0x05});
  const uint8_t power[2] = {0x83, 0x7C};
  ASSERT_EQ(c.Encode(0, kLocoNetProtocol, power, 2), 1);
  uint8_t out[8] = {};
  // One byte of two is taken, so the abort comes in the middle of sending.
  ASSERT_EQ(c.ReadBytesToSend(1, out), 1);
  c.Abort();
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_EQ(c.timerA, kNoDeadline);
  ASSERT_EQ(c.ReadBytesToSend(8, out), 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x83, 0x7C})) << "sent again from its first byte";
  EXPECT_TRUE(Received().empty());
}

TEST_F(DcLoconetTest, MessagesGoOutWholeOneAfterTheOtherWithThePauseBetween) {
  DC_loconet c(Described());
  const LocoNetMessage on = LocoNetMessage::Build({0xB0, 0x7F, 0x3F});
  const LocoNetMessage off = LocoNetMessage::Build({0xB0, 0x7F, 0x2F});
  ASSERT_EQ(c.Encode(0, kLocoNetProtocol, on.data, on.length), 1);
  // Here a count of 0 is allowed: opcode 0xB0 gives 4 bytes. With station 0 the same count is
  // refused, as BadArgumentsQueueNothing shows.
  ASSERT_EQ(c.Encode(kRawFrameStation, kLocoNetProtocol, off.data, 0), 1) << "a raw frame by its own length";
  uint8_t out[16] = {};
  // 16 bytes would hold both messages, but a read ends with the message: B0 7F 3F 0F now, B0 7F 2F
  // 1F after the pause.
  ASSERT_EQ(c.ReadBytesToSend(16, out), 4);
  EXPECT_EQ(Bytes(out, out + 4), Of(on));
  EXPECT_NE(c.timerB, kNoDeadline);
  c.PollSend();
  EXPECT_EQ(c.ReadBytesToSend(16, out), 0) << "the pause after sending holds the next";
  // A tick 100 ms ahead ends the pause without waiting for it.
  c.TimerTick(plat::GetTickCount() + 100);
  ASSERT_EQ(c.ReadBytesToSend(16, out), 4);
  EXPECT_EQ(Bytes(out, out + 4), Of(off));
  EXPECT_EQ(c.framesSent, 2u);
}

TEST_F(DcLoconetTest, BadArgumentsQueueNothing) {
  DC_loconet c(Described());
  const uint8_t power[2] = {0x83, 0x7C};
  const uint8_t noOpcode[2] = {0x05, 0x05};
  // The array's other bytes are 0; 200 is past the 127 a LocoNet message can have.
  const uint8_t big[200] = {0xE5};
  EXPECT_EQ(c.Encode(0, 4, power, 2), 0) << "another kind";
  EXPECT_EQ(c.Encode(0, kLocoNetProtocol, power, 0), 0) << "count 0";
  EXPECT_EQ(c.Encode(0, kLocoNetProtocol, power, -3), 0);
  EXPECT_EQ(c.Encode(0, kLocoNetProtocol, big, 200), 0) << "longer than LocoNet allows";
  EXPECT_EQ(c.Encode(kRawFrameStation, kLocoNetProtocol, noOpcode, 0), 0) << "a raw frame with no opcode";
  EXPECT_EQ(c.Encode(0, kLocoNetProtocol, nullptr, 2), 0);
  uint32_t received = 0, sent = 0;
  // Starts at -1, so the 0 expected below has to come from Counters.
  int queued = -1;
  c.Counters(received, sent, queued);
  EXPECT_EQ(queued, 0);
}

}  // namespace
