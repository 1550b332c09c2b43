/*
 * Exercises the Neva and Chdc converters without a serial port. Bytes go in through Feed or
 * UartNetbiosBlockToWords, finished words or images are taken from the IO_manager singleton, and
 * frames going out are queued with Encode and read back with ReadBytesToSend. Time is passed in by
 * TimerTick, so a pause or a gap can end without a wait. The position code checks at the end are
 * plain functions and need no converter.
 */
#include "Uart/DcNeva.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"

namespace {

// The manager outlives a test, so it is shut down after each one; otherwise words left in its
// queue would show up in the next test's Words().
class DcNevaTest : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  static ChannelDescription Described(const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_1", value, d, error)) << error;
    ApplyTimingDefaults(d, false, ChannelPauses{});
    return d;
  }
  // The words the converter handed to the model, oldest first.
  static std::vector<uint32_t> Words() {
    std::vector<uint32_t> words;
    // Taking a buffer makes the caller its owner, so each one is given back with Free once its
    // word is copied out.
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->length, 4);
      uint32_t w = 0;
      std::memcpy(&w, b->data, 4);
      words.push_back(w);
      IO_manager::Instance().Free(b);
    }
    return words;
  }
};

TEST_F(DcNevaTest, ACommandGoesOutWithItsLastBitMarkedThenThePauseHoldsTheNext) {
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1"), false);
  EXPECT_EQ(c.timing3, 5000u) << "Пауза_Минск";
  const uint8_t command[4] = {0xC7, 0x02, 0x00, 0x00};
  ASSERT_EQ(c.Encode(1, 4, command, 4), 1);
  ASSERT_EQ(c.Encode(1, 4, command, 0), 1) << "size 0: the length of its kind";
  EXPECT_EQ(c.Encode(1, 5, command, 4), 0) << "a Chdc word on a Neva channel";
  c.PollSend();
  uint8_t out[16] = {};
  ASSERT_EQ(c.ReadBytesToSend(16, out), 4);
  // The mark is the top bit of the fourth byte: 0x00 goes out as 0x80.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xC7, 0x02, 0x00, 0x80}));
  EXPECT_NE(c.timerB, kNoDeadline);
  c.PollSend();
  EXPECT_EQ(c.ReadBytesToSend(16, out), 0) << "the pause holds the second frame";
  // The pause's end, on the converter's clock.
  c.TimerTick(plat::GetTickCount() + 6000);
  // No PollSend comes between the tick and this read, so the tick alone is enough to release the
  // second frame; 6000 is past the 5000 of timing3.
  ASSERT_EQ(c.ReadBytesToSend(16, out), 4);
  EXPECT_EQ(out[3], 0x80);
  uint32_t received = 0, sent = 0;
  int queued = -1;
  c.Counters(received, sent, queued);
  EXPECT_EQ(sent, 2u);
  EXPECT_EQ(queued, 0);
}

TEST_F(DcNevaTest, ReceivedWordsAreDeliveredAndALostByteShiftsNothing) {
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1"), false);
  c.perByteTimeout = 32;
  const uint8_t bytes[] = {0x01, 0x00, 0x10, 0x00, 0x05, 0x06, 0x07};
  c.Feed(4, bytes);
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0x00100001}));
  // Three bytes of a word whose fourth was lost on the line.
  c.Feed(3, bytes + 4);
  EXPECT_EQ(c.BytesMissing(*c.CurrentFrame()), 1);
  c.TimerTick(plat::GetTickCount() + 100);
  EXPECT_EQ(c.CurrentFrame(), nullptr) << "dropped when the gap ran out";
  // Had 05 06 07 been kept, the first byte fed here would have completed the wrong word 0x01070605
  // and shifted all that follows.
  c.Feed(4, bytes);
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0x00100001}));
  uint32_t received = 0, sent = 0;
  int queued = 0;
  c.Counters(received, sent, queued);
  // The dropped three bytes are not counted as a received word.
  EXPECT_EQ(received, 2u);
}

TEST_F(DcNevaTest, ImageModeCarriesWholeImages) {
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1"), true);
  ASSERT_TRUE(c.ImageMode());
  std::vector<uint8_t> image(480, 0x21);
  c.Feed(479, image.data());
  ASSERT_NE(c.CurrentFrame(), nullptr);
  EXPECT_EQ(c.BytesMissing(*c.CurrentFrame()), 1);
  c.Feed(1, image.data());
  IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->length, 480);
  IO_manager::Instance().Free(b);
  DC_Chdc chdc(Described("COM3 9600 N 8 1 IRQ4 chdc 1-1"));
  EXPECT_FALSE(chdc.ImageMode());
}

TEST_F(DcNevaTest, NetbiosBlocksBecomeWords) {
  DC_Neva neva(Described("COM3 9600 N 8 1 IRQ4 neva 1-1"), false);
  // Group 1 0x000003, group 2 zero (skipped, counted), group 3 0x000010.
  const uint8_t block[] = {0x03, 0, 0, 0, 0, 0, 0x10, 0, 0};
  UartNetbiosBlockToWords(neva, block, sizeof block, 0);
  // A word is ((group | base << 8) << 20) | (value >> 1). Block 0 has base 1, so group 1 with
  // value 3 gives 0x10100000 | 1, and group 3 with 0x10 gives 0x10300000 | 8.
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0x10100001, 0x10300008}));
  // A whole block of 40 groups: only groups 1..24 are words; block 1 has
  // base 5, whose XOR term is 0.
  std::vector<uint8_t> whole(40 * 3);
  for (int g = 0; g < 40; ++g) whole[3 * g] = 2;
  UartNetbiosBlockToWords(neva, whole.data(), static_cast<int>(whole.size()), 1);
  const std::vector<uint32_t> words = Words();
  ASSERT_EQ(words.size(), 24u);
  EXPECT_EQ(words.front(), 0x50100001u);
  EXPECT_EQ(words.back(), ((24u | (5u << 8)) << 20) | 1u);
  // Base 17 (block 4): the XOR term ((2 x 17) & 0xE0) << 20 is 0x02000000.
  UartNetbiosBlockToWords(neva, block, 3, 4);
  // Base 17 shifted by 20 overflows 32 bits, which leaves 0x10100001, the same word as group 1 of
  // block 0. The XOR term tells them apart: the result is 0x12100001.
  EXPECT_EQ(Words(), (std::vector<uint32_t>{((1u | (17u << 8)) << 20 | 1u) ^ 0x02000000u}));
  UartNetbiosBlockToWords(neva, block, 2, 0);
  EXPECT_TRUE(Words().empty()) << "less than a group";

  DC_Chdc chdc(Described("COM3 9600 N 8 1 IRQ4 chdc 1-1"));
  const uint8_t third[] = {0, 0, 0, 0, 0, 0, 0x02, 0, 0};
  UartNetbiosBlockToWords(chdc, third, sizeof third, 0);
  // Group 3 has index 2, and its position code 0x027 stands in the low bits of 0x227.
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0x00000227}));
  UartNetbiosBlockToWords(chdc, third, sizeof third, 1);
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0x00400227}));
}

TEST(DcChdc, PositionCodesHaveFourBitsInOrder) {
  // The order is by bit positions, not by value: bits 0, 1, 2 stay while the fourth runs from 3 to
  // 8, then comes 0, 1, 3, 4 (0x01B). Four bits out of nine give 126 codes, hence indexes 0 to
  // 125.
  const uint16_t first[] = {0x00F, 0x017, 0x027, 0x047, 0x087, 0x107, 0x01B};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ChdcPositionCode(i), first[i]) << i;
  EXPECT_EQ(ChdcPositionCode(123), 0x1B0);
  EXPECT_EQ(ChdcPositionCode(124), 0x1D0);
  EXPECT_EQ(ChdcPositionCode(125), 0x1E0);
  for (int i = 0; i <= 125; ++i) {
    EXPECT_EQ(ChdcPositionIndex(ChdcPositionCode(i)), i);
    if (i > 0) EXPECT_GT(ChdcPositionCode(i), 0);
  }
  // Three bits, five bits, none, a bit above the ninth, and all sixteen.
  for (uint16_t code : {0x007, 0x01F, 0x000, 0x20F, 0xFFFF}) EXPECT_EQ(ChdcPositionIndex(code), -1) << code;
}

}  // namespace
