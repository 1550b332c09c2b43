// The telesignal image of a Neva channel for an outside trainer, over a
// small table of fields.
#include "Uart/TsImage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "Uart/DcNeva.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TableDouble : public TsImageTables {
 public:
  struct Table {
    int32_t bits = 0;
    std::vector<TsImageField> fields;
  };
  bool Fields(int subscriber, int32_t& bitCount, std::vector<TsImageField>& fields) override {
    asked.push_back(subscriber);
    auto it = tables.find(subscriber);
    if (it == tables.end()) return false;
    bitCount = it->second.bits;
    fields = it->second.fields;
    return true;
  }
  std::map<int, Table> tables;
  std::vector<int> asked;
};

class DcNevaImage : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  static ChannelDescription Described(const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_1", value, d, error)) << error;
    ApplyTimingDefaults(d, true, ChannelPauses{});
    return d;
  }
  // The image the converter sends, its last byte as it goes on the line.
  static Bytes Sent(DC_base& c) {
    // Past the pause after the image before.
    c.TimerTick(plat::GetTickCount() + 100000);
    c.PollSend();
    Bytes out(600);
    out.resize(static_cast<size_t>(c.ReadBytesToSend(static_cast<int>(out.size()), out.data())));
    return out;
  }
  static uint32_t Group(const Bytes& image, int block, int group) {
    const size_t at = static_cast<size_t>(block * 120 + group * 3);
    return image[at] | (image[at + 1] << 8) | (static_cast<uint32_t>(image[at + 2] & 0x7F) << 16);
  }
};

TEST_F(DcNevaImage, FieldsArePackedTwentyBitsToAGroupPerSubscriber) {
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1 abon0-5"), true);
  TableDouble t;
  // Subscriber 1: bits 0, 19, 20 and 59 set, bits 60-63 never sent, bit 64
  // opens the fourth group.
  t.tables[1] = {72, {{0, 255, 1}, {19, 255, 1}, {20, 254, 1}, {59, 255, 1}, {60, 255, 1}, {64, 255, 1}, {5, 255, 0}}};
  // Subscriber 3 (block 2): a field outside its table is not written.
  t.tables[3] = {8, {{1, 255, 1}, {8, 255, 1}, {-1, 255, 1}}};
  UartTsImageSend(c, t, 100000);
  EXPECT_EQ(t.asked, (std::vector<int>{1, 2, 3, 4})) << "at most four subscribers from the first";
  const Bytes image = Sent(c);
  ASSERT_EQ(image.size(), 480u);
  EXPECT_EQ(image.back() & 0x80, 0x80) << "the last byte marked on the line";
  EXPECT_EQ(Group(image, 0, 0), 2 * ((1u << 0) | (1u << 19)) + 0x200001u);
  EXPECT_EQ(Group(image, 0, 1), 2 * 1u + 0x200001u);
  EXPECT_EQ(Group(image, 0, 2), 2 * (1u << 19) + 0x200001u);
  EXPECT_EQ(Group(image, 0, 3), 2 * (1u << 0) + 0x200001u) << "bit 64 after the four unsent";
  // 72 bits in 9 + 10 bytes: steps at bytes 0 and 8 give six groups.
  EXPECT_EQ(Group(image, 0, 5), 0x200001u);
  EXPECT_EQ(Group(image, 0, 6), 0u);
  EXPECT_EQ(Group(image, 1, 0), 0u) << "no table, no groups";
  EXPECT_EQ(Group(image, 2, 0), 2 * (1u << 1) + 0x200001u);

  UartTsImageSend(c, t, 100000 + 2 * c.timing3 - 1);
  EXPECT_TRUE(Sent(c).empty()) << "twice the pause has not passed";
  UartTsImageSend(c, t, 100000 + 2 * c.timing3);
  EXPECT_EQ(Sent(c).size(), 480u);
}

TEST_F(DcNevaImage, EachImageTakesTheNextVariant) {
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1 abon2-2"), true);
  TableDouble t;
  // Variant 1 sets bit 1, variant 3 bit 3; bit 0 is common.
  t.tables[3] = {8, {{0, 255, 1}, {1, 1, 1}, {3, 3, 1}}};
  const uint32_t expected[] = {1, 2, 3, 1, 2};
  const uint32_t groupOf[] = {0x3, 0x1, 0x9, 0x3, 0x1};
  uint32_t now = 50000;
  for (size_t i = 0; i < std::size(expected); ++i) {
    UartTsImageSend(c, t, now);
    now += 2 * c.timing3;
    EXPECT_EQ(c.variantCounters[0], expected[i]) << i;
    const Bytes image = Sent(c);
    ASSERT_EQ(image.size(), 480u);
    EXPECT_EQ(Group(image, 0, 0), 2 * groupOf[i] + 0x200001u) << i;
  }
  // A table without variants leaves the counter at 255 after its first step.
  TableDouble plain;
  plain.tables[3] = {8, {{0, 255, 1}}};
  DC_Neva other(Described("COM3 9600 N 8 1 IRQ4 neva 1-1 abon2-2"), true);
  UartTsImageSend(other, plain, 1000);
  EXPECT_EQ(other.variantCounters[0], 255u);
}

TEST_F(DcNevaImage, TheGroupsDecodeBackIntoTheSameTelesignalWords) {
  // What the converter sends, fed back as a NetBIOS block, gives the words
  // of the groups it packed.
  DC_Neva c(Described("COM3 9600 N 8 1 IRQ4 neva 1-1 abon0-0"), true);
  TableDouble t;
  t.tables[1] = {40, {{0, 255, 1}, {21, 255, 1}}};
  UartTsImageSend(c, t, 100000);
  Bytes image = Sent(c);
  ASSERT_EQ(image.size(), 480u);
  image.back() &= 0x7F;
  DC_Neva words(Described("COM3 9600 N 8 1 IRQ4 neva 1-1"), false);
  UartNetbiosBlockToWords(words, image.data(), 120, 0);
  std::vector<uint32_t> got;
  while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
    got.push_back(b->data[0] | (b->data[1] << 8) | (b->data[2] << 16) | (static_cast<uint32_t>(b->data[3]) << 24));
    IO_manager::Instance().Free(b);
  }
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0] & 0xFFFFF, 1u);
  EXPECT_EQ(got[1] & 0xFFFFF, 2u) << "bit 21 is bit 1 of the second group";
}

}  // namespace
