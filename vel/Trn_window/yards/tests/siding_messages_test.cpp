// The siding messages on the sample's siding: the record's bytes, the lamps
// they set in the model memory, the client the questions go to, and what a
// received message must come from.
#include <gtest/gtest.h>

#include <cstring>

#include "Net/ClientRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/NetModelCalls.h"
#include "Net/PeerExchange.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "TrnYards/SidingMessages.h"
#include "qzlib/Exchange.h"
#include "yard_fixture.h"

namespace {

// Exercises siding messages from packing to delivery on the fixture's yard. A SidingMessage is
// packed to a fixed-size record, then read back directly or passed to the receiving side, where a
// SidingMessageLog opened under the siding's key shows whether it got through. Sending is judged
// by the lamp bytes in the model memory instead. The exchange mode and the client table are
// process-wide and decide who may send and who is asked, so the tests start from an empty table in
// stand-alone mode and build the rows they need.
class SidingMessages : public YardFixture {
 protected:
  void SetUp() override {
    InstallNetModel();
    // A fatal failure in the base SetUp only returns from that function; the macro stops here too,
    // before a test can use a null yard.
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
  }
  void TearDown() override {
    // SetUp does not set the mode, so a test that switched to Server or Pupil must be undone here,
    // or the next one would not start stand-alone.
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    YardFixture::TearDown();
  }
  // The lamp is a record address; its HARD_POS indexes the live model memory, and only the low
  // five bits of that byte are compared.
  static uint8_t LampState(int32_t lamp) {
    const o_base object(static_cast<recstore::DbAddr>(lamp));
    EXPECT_GT(static_cast<int32_t>(object.HARD_POS), 0);
    return ModelMemory::Instance().Live().at(static_cast<size_t>(object.HARD_POS)) & 0x1F;
  }
  // A client row with control of Березино's stations (station numbers 1
  // and 2 share no code: the sample's first station is Березино).
  static size_t AddClient(const std::string& name, uint32_t address, uint8_t rights) {
    ClientRecordView v;
    v.roleName = name;
    v.address = address;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    // Rights rows are matched to clients by index, so one is added per client, and both tables
    // must be cleared together or the row numbers drift apart.
    ClientTable::Instance().AddRightsRow(static_cast<size_t>(TheNetModel().StationCount()));
    ClientTable::Instance().SetRightsAt(row, 0, rights);
    return row;
  }
};

TEST_F(SidingMessages, TheRecordHoldsItsFieldsAtTheirOffsets) {
  SidingMessage message;
  message.kind = 6;
  message.value = -1;
  message.key = key;
  message.name = "Пост 1";
  const std::array<uint8_t, kSidingMessageSize> bytes = PackSidingMessage(message);
  int32_t value = 0;
  // Copied out rather than read through a cast pointer, which would break the aliasing rules.
  std::memcpy(&value, bytes.data() + 4, 4);
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8)), key);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), "Пост 1");
  const std::optional<SidingMessage> read = ReadSidingMessage(bytes.data(), bytes.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, 6u);
  EXPECT_EQ(read->value, -1);
  EXPECT_EQ(read->key, key);
  EXPECT_EQ(read->name, "Пост 1");
  EXPECT_FALSE(ReadSidingMessage(bytes.data(), bytes.size() - 1)) << "a short record";
  EXPECT_FALSE(ReadSidingMessage(nullptr, 0));

  // A key of 20 characters or more fills its field without a terminator
  // and still names its siding when received.
  message.key = std::string(25, 'K');
  // The key field spans bytes 8 to 27, so 20 of the 25 characters are kept and byte 28 already
  // belongs to the name.
  const std::array<uint8_t, kSidingMessageSize> full = PackSidingMessage(message);
  EXPECT_EQ(full[27], 'K');
  EXPECT_EQ(full[28], static_cast<uint8_t>(message.name[0])) << "the name follows at once";
  EXPECT_EQ(ReadSidingMessage(full.data(), full.size())->key, std::string(20, 'K'));
  const std::string before = yard->sidingKey;
  // The siding's own key is now 24 characters, so the received 20 can match only if the comparison
  // stops at the field's length.
  yard->sidingKey = std::string(20, 'K') + "tail";
  SidingMessageLog log(yard->sidingKey);
  ReceiveSidingMessage(full.data(), full.size(), 0, 0);
  // Restored before the assertion below, which would leave the test at once on failure.
  yard->sidingKey = before;
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].kind, 6);
}

TEST_F(SidingMessages, TheLampsFollowTheKindsAndValues) {
  struct Case {
    int32_t kind, value;
    uint8_t locomotive, wagons;  // the lamps after the message
  } cases[] = {
      {2, 1, 2, 0},  {2, 0, 2, 0},  {3, 0, 1, 0}, {6, 5, 1, 1},  {6, 0, 1, 0},  {5, 0, 2, 0},
      {2, -1, 0, 0}, {4, 1, 0, 0},  {7, -1, 0, 0}, {3, 0, 1, 0}, {5, -1, 2, 0}, {42, 1, 2, 0},
  };
  // The order matters, because lamps keep their state between cases: kind 6 with value 5 lights
  // the wagons lamp beside the locomotive lamp left at 1 by kind 3, and the unknown kind 42 leaves
  // the 2 set by kind 5.
  for (const Case& c : cases) {
    ASSERT_TRUE(SendSidingMessage(yard, c.kind, c.value));
    EXPECT_EQ(LampState(yard->locomotiveLamp), c.locomotive) << c.kind << " " << c.value;
    EXPECT_EQ(LampState(yard->wagonsLamp), c.wagons) << c.kind << " " << c.value;
  }
  EXPECT_FALSE(SendSidingMessage(nullptr, 3, 0));
}

TEST_F(SidingMessages, TheQuestionsGoToTheClientWithTheSmallestAddress) {
  EXPECT_FALSE(ChooseSidingOperator(*yard)) << "a stand-alone workstation addresses nobody";
  SetExchangeMode(Exchange::Server);
  struct Case {
    uint32_t first, second;
    const char* chosen;
  } cases[] = {{20, 10, "Б"}, {0, 50, "Б"}, {10, 0, "Б"}, {10, 20, "А"}};
  // With 20 and 10 the later, smaller address wins; with 10 and 20 the first one stays. A zero
  // address gives way to a client after it (0, 50) but displaces one before it (10, 0).
  for (const Case& c : cases) {
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    AddClient("Преподаватель", 0, 0x07);
    AddClient("А", c.first, 0x12);
    AddClient("Б", c.second, 0x12);
    const std::optional<std::string> chosen = ChooseSidingOperator(*yard);
    ASSERT_TRUE(chosen) << c.first << " " << c.second;
    EXPECT_EQ(*chosen, c.chosen) << c.first << " " << c.second;
  }
  // A client with the view right only, or of another station, is no
  // operator.
  ClientTable::Instance().Clear();
  ClientTable::Instance().ResetRights(0, 0);
  AddClient("Преподаватель", 0, 0x07);
  AddClient("А", 5, 0x01);
  const size_t other = AddClient("Б", 6, 0);
  // The same rights value that qualified a client above, stored for station index 1 while index 0
  // stays 0, so the station is what rules this client out.
  ClientTable::Instance().SetRightsAt(other, 1, 0x12);
  EXPECT_FALSE(ChooseSidingOperator(*yard));
}

TEST_F(SidingMessages, AReceivedMessageIsTakenOnlyFromTheModelsWorkstation) {
  SidingMessageLog log(key);
  SidingMessage message;
  message.kind = 7;
  message.value = -1;
  message.key = key;
  const std::array<uint8_t, kSidingMessageSize> bytes = PackSidingMessage(message);
  // Through the network dispatcher, as the GUI thread gets it.
  DispatchNetMessage(kNwSubCargoYard, bytes.data(), bytes.size(), 0, 0);
  EXPECT_EQ(log.messages.size(), 1u) << "this workstation's own";
  DispatchNetMessage(kNwSubCargoYard, bytes.data(), bytes.size(), 0x0100007F, 0x1234);
  EXPECT_EQ(log.messages.size(), 1u) << "a stand-alone workstation takes none from a peer";

  SetExchangeMode(Exchange::Pupil);
  AddClient("Ученик", 0x0200007F, 0x12);
  // AddClient sets no port, so row 0 is read back and rewritten with one; the sender's address and
  // port are compared with this row.
  ClientTable::Record server = ClientTable::Instance().Get(0);
  ClientRecordView view = ReadClientRecord(server);
  view.port = 0x4321;
  ClientTable::Instance().Set(0, MakeClientRecord(view));
  // The port is the server's and only the address differs, so a matching port alone is not enough.
  DispatchNetMessage(kNwSubCargoYard, bytes.data(), bytes.size(), 0x0100007F, 0x4321);
  EXPECT_EQ(log.messages.size(), 1u) << "a pupil takes none from another peer";
  DispatchNetMessage(kNwSubCargoYard, bytes.data(), bytes.size(), 0x0200007F, 0x4321);
  EXPECT_EQ(log.messages.size(), 2u) << "a pupil takes its server's";
  DispatchNetMessage(kNwSubCargoYard, bytes.data(), 100, 0x0200007F, 0x4321);
  // Only the key changes and the sender is the accepted one, so the refusal comes from the
  // siding's name.
  message.key = "ПНП9";
  const std::array<uint8_t, kSidingMessageSize> foreign = PackSidingMessage(message);
  DispatchNetMessage(kNwSubCargoYard, foreign.data(), foreign.size(), 0x0200007F, 0x4321);
  EXPECT_EQ(log.messages.size(), 2u) << "a short record or an unknown siding changes nothing";
}

TEST_F(SidingMessages, OnlyTheAddressedWorkstationIsOwn) {
  EXPECT_TRUE(IsOwnParticipant("")) << "stand-alone: every message is addressed here";
  SetExchangeMode(Exchange::Pupil);
  // Outside stand-alone mode an empty name addresses nobody here; a name must match a client row.
  EXPECT_FALSE(IsOwnParticipant(""));
  AddClient("Ученик", 0x0200007F, 0x12);
  EXPECT_TRUE(IsOwnParticipant("Ученик"));
  EXPECT_FALSE(IsOwnParticipant("Учитель"));
}

}  // namespace
