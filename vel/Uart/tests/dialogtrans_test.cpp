// The train-information sender: its circles from the settings, the send
// step's period, the packet of the tracked units, and Dialog frames of a
// circle turned into telesignals.
#include "Uart/DialogTrans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelSet.h"
#include "fieldpartners_fixture.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/testing.h"

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class DialogTransTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    DialogTransSender::Shutdown();
    SetErrorFolder(dir_.path().string());
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    DialogTransSender::Shutdown();
    UartTsReset();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  void Settings(const std::string& section) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n[Диалог-Транс]\r\n" + section).c_str()));
  }
  testsupport::TempFolder dir_;
  RecordedPartners partners_;
  PartnersInstalled installed_{partners_};
};

TEST_F(DialogTransTest, CirclesAreReadFromTheirKeysAndBadOnesAreShownAndSkipped) {
  Settings("Круг_1=3,5,name\r\nкруг_2=7,9,Второй,100,200\r\nКруг_3=0,5,x\r\nКруг_4=4,6\r\nДругой=1,1,y\r\n");
  EXPECT_TRUE(DialogTransConfigured());
  const DialogTransSender& s = DialogTransSender::Instance();
  ASSERT_EQ(s.Circles().size(), 2u);
  const DialogTransCircle& a = s.Circles()[0];
  EXPECT_EQ(qz::Value(a.key), 3);
  EXPECT_EQ(qz::Value(a.subscriberBase), 5);
  EXPECT_STREQ(a.name, "name");
  EXPECT_EQ(qz::Value(a.startCode), 0);
  EXPECT_EQ(qz::Value(a.endCode), 0);
  EXPECT_EQ(qz::Value(s.Circles()[1].key), 7) << "the lower-case prefix is read too";
  EXPECT_EQ(qz::Value(s.Circles()[1].endCode), 200);
  const std::vector<wl::testing::BoxRecord>& boxes = wl::testing::BoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  // The box log holds UTF-8.
  EXPECT_EQ(boxes[0].caption, Utf8(u8"Предупреждение"));
  EXPECT_EQ(boxes[0].text, Utf8(u8"Не удалось разобрать параметр\n[Диалог-Транс]\nКруг_3=0,5,x\nПараметр игнорируется."));
  EXPECT_NE(boxes[1].text.find(Utf8(u8"Круг_4=4,6")), std::string::npos) << "fewer than three fields";
  int32_t base = 0;
  EXPECT_TRUE(s.DialogTransFindCircle(7, base));
  EXPECT_EQ(base, 9);
  EXPECT_FALSE(s.DialogTransFindCircle(1, base));
}

TEST_F(DialogTransTest, ALongNameIsCutAndAnEmptySectionConfiguresNothing) {
  Settings("Круг_1=3,5," + std::string(150, 'x') + "\r\n");
  EXPECT_EQ(std::strlen(DialogTransSender::Instance().Circles().at(0).name), 99u);
  DialogTransSender::Shutdown();
  Settings("");
  EXPECT_FALSE(DialogTransConfigured());
  Settings("ПоездныеПосылки=ЛК_3\r\n");
  EXPECT_TRUE(DialogTransConfigured());
  EXPECT_EQ(DialogTransSender::Instance().ChannelName(), "ЛК_3");
}

// The train-information packet's sending and its entries.
class TrainInfoTest : public DialogTransTest {};

TEST_F(TrainInfoTest, ThePacketGoesEveryFiveSecondsAndAtOnceAfterTheTickWraps) {
  Settings("Круг_1=3,5,name\r\n");
  DialogTransSender& s = DialogTransSender::Instance();
  DialogTrainUnit u;
  u.headSection = 10;
  u.stationCode = 1234;
  partners_.units = {u};
  EXPECT_EQ(s.DialogTransSendStep(10000), 0) << "built; no channel of that name";
  EXPECT_EQ(s.Entries().size(), 1u);
  partners_.units.push_back(u);
  EXPECT_EQ(s.DialogTransSendStep(14000), -1) << "4 s later: not yet";
  EXPECT_EQ(s.Entries().size(), 1u);
  EXPECT_EQ(s.DialogTransSendStep(15001), 0);
  EXPECT_EQ(s.Entries().size(), 2u);
  EXPECT_EQ(s.DialogTransSendStep(100), 0) << "a wrapped tick sends at once";
}

TEST_F(TrainInfoTest, EntriesCarryTheUnitsPositionsAndThePacketAtMost83) {
  struct {
    uint16_t subscriber, bit;
    int32_t signal;
  } cases[] = {{2, 70, 67}, {1, 0, -459}, {5, 64, -399}, {0, 5, -914}, {3, 0xF0F9, 0}};
  for (auto& c : cases) EXPECT_EQ(DialogOccupancySignal(c.subscriber, c.bit), c.signal) << c.subscriber << "/" << c.bit;

  DialogTrainUnit u;
  u.id = 77;
  u.address = 0x1234;
  u.parity = 1;
  u.trainNumber = 0x12345;
  u.stationCode = 1234;
  u.sectionKind = 1;
  u.sectionName = "ЧП2345";
  DialogTransEntry e = DialogTransEntryOf(u);
  EXPECT_EQ(qz::Value(e.systemNumber), 0x2469) << "address x 2, + 1 for a parity other than 2";
  EXPECT_EQ(qz::Value(e.actualNumber), 0x2345);
  EXPECT_EQ(qz::Value(e.occupancy), 0) << "no telesignal address";
  EXPECT_EQ(qz::Value(e.objectType), 3);
  u.hasRecord20000 = true;
  EXPECT_EQ(qz::Value(DialogTransEntryOf(u).objectType), 1);
  u.hasRecord20000 = false;
  u.sectionSubKind = 1;
  EXPECT_EQ(qz::Value(DialogTransEntryOf(u).objectType), 4);
  u.sectionKind = 2;
  EXPECT_EQ(qz::Value(DialogTransEntryOf(u).objectType), 0);

  Settings("Круг_1=3,5,name,11,22\r\n");
  u.headSection = 10;
  partners_.units.assign(84, u);
  DialogTrainUnit away = u;
  away.stationCode = 0;  // a head section of no station is not sent
  partners_.units.push_back(away);
  DialogTransSender& s = DialogTransSender::Instance();
  s.DialogTransRefresh();
  EXPECT_EQ(s.Entries().size(), 84u);
  const std::vector<uint8_t> p = s.Packet();
  ASSERT_EQ(p.size(), 3042u) << "54 + 83 x 36";
  EXPECT_EQ(p[0], 0x01);
  EXPECT_EQ(p[1], 0xFE);
  EXPECT_EQ(p[4], 11) << "the first circle's start code";
  EXPECT_EQ(p[8], 22);
  EXPECT_EQ(p[52] | p[53] << 8, 83);
}

TEST_F(DialogTransTest, DialogFramesOfACircleBecomeTelesignals) {
  Settings("Круг_1=3,5,name\r\n");
  DialogTransSender::Instance();
  // Bit 0 of subscriber 6 (base 5 + 1) drives object 1; bits 80 and 95
  // (word 5 of a type-2 frame) objects 2 and 3.
  for (auto [bit, object] : {std::pair{0, 1}, {80, 2}, {95, 3}}) {
    TsTable& t = UartTs().Open(6);
    ASSERT_TRUE(t.AddInterval(bit, bit + 1));
    for (TsInterval& i : t.intervals)
      if (i.Contains(bit)) {
        TsBinding& b = *i.Binding(bit);
        b.object = static_cast<uint16_t>(object);
        b.mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        b.rotation = static_cast<uint8_t>((24 - bit % 8 - 1) % 8);
      }
  }
  std::vector<uint8_t> memory(8, 0);
  uint8_t m[80] = {};
  m[2] = 1;  // one word
  m[3] = 4;
  m[68] = 3;  // circle key 3
  const uint32_t word = 0x80000F00;  // the Neva word 0x50100001
  std::memcpy(m + 72, &word, 4);
  IO_tstamp_buffer b;
  b.fill(10, m, 76, 0);
  EXPECT_EQ(DialogFrameHandler(b, UartImage(memory)), 1);
  EXPECT_NE(memory[1], 0);

  // Type 2: words from offset 72, the first five skipped; word 5 holds bits
  // 80..95 (each byte bit-reversed).
  uint8_t t2[90] = {};
  t2[2] = 6;
  t2[3] = 2;
  t2[68] = 3;
  t2[72 + 10] = 0x01;
  t2[72 + 11] = 0x80;
  b.fill(10, t2, 84, 0);
  EXPECT_EQ(DialogFrameHandler(b, UartImage(memory)), 1);
  EXPECT_NE(memory[2], 0);
  EXPECT_NE(memory[3], 0);

  // A word count past the message reads nothing past it.
  t2[2] = 200;
  b.fill(10, t2, 84, 0);
  EXPECT_EQ(DialogFrameHandler(b, UartImage(memory)), 1);

  // Another key: no circle, nothing changed.
  std::vector<uint8_t> before = memory;
  m[68] = 4;
  b.fill(10, m, 76, 0);
  EXPECT_EQ(DialogFrameHandler(b, UartImage(memory)), 0);
  EXPECT_EQ(memory, before);
}

}  // namespace
