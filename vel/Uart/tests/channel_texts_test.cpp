// The telesignal texts: subscribers and contacts by protocol kind, and the
// connection text of an object's telesignals as the telesignal tables bind
// them.
#include "Uart/ChannelTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "Uart/DcTrakt.h"
#include "Uart/SubscriberTables.h"
#include "Uart/Telesignals.h"
#include "Uart/TraktFrames.h"
#include "Uart/TsTable.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

uint32_t Entry(uint16_t subscriber, uint16_t bit) { return static_cast<uint32_t>(bit) << 16 | subscriber; }

class ChannelTextsTest : public ::testing::Test {
 protected:
  // [Тракт]: line point 1 at 0x0001 and line point 2 at 0x0002.
  void SetUp() override {
    UartTsReset();
    TraktFramesReset();
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n[Тракт]\r\nадресКП_1=0x0100\r\n"
                                                        "Адрес_ЛП_1=0x0001\r\nАдрес_ЛП_2=0x0002\r\n")
                                   .c_str()));
    TraktLoadAddresses();
  }
  void TearDown() override {
    TraktFramesReset();
    UartTsReset();
    ProfileSetFile("");
  }
  testsupport::TempFolder dir_{"channel-texts"};
};

// The suites share the fixture: the Trakt addresses the texts name.
using SubscriberText = ChannelTextsTest;
using BitAddressSplit = ChannelTextsTest;
using ProtocolText = ChannelTextsTest;

TEST_F(SubscriberText, IsWrittenByProtocolKind) {
  const struct {
    int kind;
    int32_t n;
    std::string text;
  } cases[] = {
      {1, 26, "26 (0x1A)"},
      {4, 3, "3"},
      {4, 5, "5   ( канал 1; add 4 )"},
      {5, 17, "ЧДЦ"},
      {5, 20, "ЧДЦ(3)"},
      {9, 1, "0x2"},
      {9, 7, "неизв."},
      {6, 1, "к.?"},
  };
  for (const auto& c : cases) EXPECT_EQ(UartSubscriberText(c.kind, c.n), c.text) << c.kind << " " << c.n;
}

TEST_F(BitAddressSplit, GivesGroupAndContactByProtocolKind) {
  const struct {
    int kind;
    uint16_t address;
    int32_t group, contact;
  } cases[] = {
      {1, 130, 3, 3},  {4, 130, 7, 3},   {4, 63, 4, 4},  {5, 33, -3, 11},
      {6, 100, 3, 5},  {9, 0xFFFF, 4096, 16}, {2, 17, 2, 2},
  };
  for (const auto& c : cases) {
    const ContactPlace p = UartBitAddressSplit(c.kind, c.address);
    EXPECT_EQ(p.group, c.group) << c.kind << " " << c.address;
    EXPECT_EQ(p.contact, c.contact) << c.kind << " " << c.address;
  }
}

// One subscriber: its text on a line of its own and the contacts after it,
// four to a line; several: each contact with its subscriber, three to a
// line; no entries: nothing.
TEST_F(ProtocolText, NamesTheSubscribersAndContacts) {
  std::string text = "x";
  const uint32_t one[] = {Entry(1, 0), Entry(1, 65)};
  UartProtocolText(text, 1, " \nИмпульсы (ish)", 2, one);
  EXPECT_EQ(text, "x \nИмпульсы (ish) в виде <tk> :\n абонент=0 (0x0)\n контакты=1:1, 2:2\n");

  text.clear();
  const uint32_t five[] = {Entry(2, 0), Entry(2, 1), Entry(2, 2), Entry(2, 3), Entry(2, 4)};
  UartProtocolText(text, 7, "p", 5, five);
  EXPECT_EQ(text, "p в виде <?> :\n абонент=к.?\n контакты=1:1, 1:2, 1:3, 1:4, \n1:5\n");

  text.clear();
  const uint32_t mixed[] = {Entry(1, 0), Entry(2, 16), Entry(3, 32), Entry(2, 48)};
  UartProtocolText(text, 9, "p", 4, mixed);
  EXPECT_EQ(text, "p в виде <trakt> :\n контакты=0x1:1:1, 0x2:2:1, неизв.:3:1, \n0x2:4:1\n");

  text.clear();
  UartProtocolText(text, 1, "p", 1, one);
  EXPECT_EQ(text, "p в виде <tk> :\n абонент=0 (0x0)\n контакт=1:1\n");
  for (const int count : {0, -1}) {
    UartProtocolText(text, 1, "p", count, one);
    EXPECT_EQ(text, "p в виде <tk> :\n абонент=0 (0x0)\n контакт=1:1\n") << count;
  }
}

// The entries the telesignal tables bind to a model position, as the object
// reference lists them.
TEST_F(ProtocolText, OfAPositionComesFromTheTablesEntries) {
  TsTable& t = UartTs().Open(2);
  ASSERT_TRUE(t.AddInterval(16, 18));
  for (TsInterval& i : t.intervals)
    for (int32_t bit : {16, 17})
      if (i.Contains(bit)) i.Binding(bit)->object = 42;
  uint32_t entries[20] = {};
  const int n = PulseEntriesIsh(42, 20, entries);
  ASSERT_EQ(n, 2);
  std::string text;
  UartProtocolText(text, 9, "ish", n, entries);
  EXPECT_EQ(text, "ish в виде <trakt> :\n абонент=0x2\n контакты=2:1, 2:2\n");
}

}  // namespace
