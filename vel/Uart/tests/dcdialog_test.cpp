/*
 * Checks how the kind-10 converter sizes, receives, sends and dumps its packets. The length comes
 * from the header by way of DialogMessageLength, and the same lengths return when Feed cuts a byte
 * stream into received buffers and when Encode is given no byte count. Received buffers are taken
 * from the IO_manager singleton, so the fixture adds a channel before each test and shuts the
 * manager down after it.
 */
#include "Uart/DcDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The head is 54 bytes with the count in bytes 52-53, low byte first, and a record is 36, so
// Packet(2) has 126. A negative count adds no records but is still written, -1 as FF FF.
Bytes Packet(int count) {
  Bytes p(static_cast<size_t>(54 + 36 * (count > 0 ? count : 0)), 0);
  p[0] = 0x01;
  p[1] = 0xFE;
  p[52] = static_cast<uint8_t>(count);
  p[53] = static_cast<uint8_t>(count >> 8);
  return p;
}

TEST(DcDialog, MessagesAreAsLongAsTheirHeadersSay) {
  // The 112 expected once 72 bytes are held is 72 + 4 * 10, from bytes 2 and 3. With 60 held the
  // answer is just the 72-byte head.
  Bytes two(120, 0);
  two[0] = 2;
  two[2] = 4;
  two[3] = 10;
  Bytes other(60, 0x33);
  struct {
    const char* name;
    Bytes message;
    int held, length;
  } cases[] = {
      {"head not in", Packet(0), 10, 54},
      {"empty packet", Packet(0), 54, 54},
      {"83 records", Packet(83), 54, 3042},
      {"84 records pass a buffer", Packet(84), 54, -1},
      {"negative count", Packet(-1), 54, -1},
      {"kind 2 before its head", two, 60, 72},
      {"kind 2 with its records", two, 72, 112},
      {"unknown first value", other, 54, 0},
  };
  // 83 records make 54 + 36 * 83 = 3042 bytes and still fit, 84 would make 3078. The result -1
  // means impossible, 0 a head that gives no length.
  for (auto& c : cases) EXPECT_EQ(DialogMessageLength(c.message.data(), c.held), c.length) << c.name;
}

class DcDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { IO_manager::Instance().AddChannels(1); }
  void TearDown() override { IO_manager::ShutDown(); }
  static std::vector<int> Lengths() {
    std::vector<int> lengths;
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      lengths.push_back(b->length);
      IO_manager::Instance().Free(b);
    }
    return lengths;
  }
  ChannelDescription d_;
};

TEST_F(DcDialogTest, ReceivedMessagesAreFramedByTheirHeaders) {
  DC_Dialog c(d_);
  Bytes other(60, 0x33);
  c.Feed(static_cast<int>(other.size()), other.data());
  EXPECT_EQ(Lengths(), (std::vector<int>{54})) << "delivered at its 54th byte";
  ASSERT_NE(c.CurrentFrame(), nullptr);
  EXPECT_EQ(c.CurrentFrame()->length, 6) << "the rest starts the next message";
  // Without this the next packet's head would be joined to the 6 bytes left over.
  c.DropFrame();

  const Bytes packet = Packet(2);
  c.Feed(static_cast<int>(packet.size()) - 1, packet.data());
  EXPECT_EQ(c.BytesMissing(*c.CurrentFrame()), 1);
  c.Feed(1, packet.data() + packet.size() - 1);
  EXPECT_EQ(Lengths(), (std::vector<int>{126}));

  // A count past a buffer is dropped at once, never waited for.
  const Bytes lying = Packet(84);
  c.Feed(54, lying.data());
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_EQ(c.ErrorCount(kErrReceiveChecksum), 1u);
  EXPECT_TRUE(Lengths().empty());
}

TEST_F(DcDialogTest, APacketGoesOutWholeThenThePause) {
  ChannelDescription d = d_;
  d.gapMs = 100;
  DC_Dialog c(d);
  Bytes packet = Packet(1);
  packet[54] = 0x77;
  // With a byte count of 0 the length is the packet's own, 54 + 36 = 90.
  ASSERT_EQ(c.Encode(0, 10, packet.data(), 0), 1);
  const Bytes unknown(60, 0x33);
  EXPECT_EQ(c.Encode(0, 10, unknown.data(), 60), 0) << "no length of its own";
  // Only the bytes the caller gave are read: a packet whose records run
  // past them, or whose head is not among them, is refused.
  const Bytes cut(packet.begin(), packet.begin() + 60);
  EXPECT_EQ(c.Encode(0, 10, cut.data(), static_cast<int>(cut.size())), 0) << "records past the bytes given";
  EXPECT_EQ(c.Encode(kRawFrameStation, 10, cut.data(), 40), 0) << "head past the bytes given";
  EXPECT_EQ(c.ErrorCount(kErrFillFailed), 3u);
  EXPECT_EQ(c.Encode(kRawFrameStation, 10, packet.data(), 0), 1);
  EXPECT_EQ(c.rawSend, 1);
  c.PollSend();
  uint8_t out[200] = {};
  ASSERT_EQ(c.ReadBytesToSend(200, out), 90);
  EXPECT_EQ(Bytes(out, out + 90), packet) << "unchanged";
  EXPECT_NE(c.timerB, kNoDeadline);
  // The raw packet is still queued, but the pause holds it back.
  EXPECT_EQ(c.ReadBytesToSend(200, out), 0);
}

TEST(DcDialog, APacketIsDumpedFieldByField) {
  Bytes p = Packet(1);
  p[4] = 0x2C;  // start 300
  p[5] = 0x01;
  p[8] = 0x90;  // end 400
  p[9] = 0x01;
  uint8_t* r = p.data() + 54;
  r[0] = 7;
  r[2] = 0x0A;
  r[3] = 0x02;  // 522
  r[6] = 0x39;
  r[7] = 0x30;  // 12345
  r[10] = 1;
  r[20] = 3;
  std::memcpy(r + 22, "1СП", 4);
  // The time is seconds of a day: 25 h 1 min 1 s wraps to 01:01:01.
  const std::vector<std::string> lines = DialogPacketDump(p.data(), static_cast<int>(p.size()), 3600 * 25 + 61);
  const std::vector<std::string> expected = {
      "---",
      "01:01:01 Посылка для Диалога",
      "300-400 код станции начала-конца участка",
      "1 количество структур поездной информации",
      "[0] 7 Системный номер",
      "[0] 522 Фактический номер",
      "[0] 12345 ЕСР станции",
      "[0] 1 Сигнал занятия",
      "[0] 3 Тип ж.д.Объекта",
      "[0] 1СП Имя ж.д.Объекта",
  };
  EXPECT_EQ(lines, expected);
  // A count beyond the bytes held dumps only the records there are.
  p[52] = 50;
  // 90 bytes hold (90 - 54) / 36 = 1 record: four head lines and six for the record.
  EXPECT_EQ(DialogPacketDump(p.data(), static_cast<int>(p.size()), 0).size(), expected.size());
}

}  // namespace
