// The station rights, the client information, the pupils' commands, the
// station slices and the game time of a networked game on the sample
// polygon (Березино = station 1, ESR 12340; Озёрная = station 2, ESR 12350).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <fstream>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CommandRoad.h"
#include "qzlib/error.h"
#include "Net/ClientMessages.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/CheckUp.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"
#include "testsupport/PrivateNetwork.h"
#include "Net/FaultEventNotice.h"
#include "Se/ModelMemory.h"
#include "Net/MsgBlocks.h"
#include "Net/MsgDelivery.h"
#include "Net/NetMessages.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "vel/CommandIds.h"
#include "frame/ReceivedMessages.h"
#include "wl/testing.h"
#include "Net/ClientRights.h"
#include "Net/StationModeReport.h"
#include "Net/CommandRights.h"
#include "Net/NetShell.h"
#include "Net/StationRights.h"
#include "Net/NetCommandRoute.h"
#include "Net/NetModel.h"
#include "Net/NxConn.h"
#include "Net/PeerExchange.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "Trn_window/StationHeirs.h"
#include "interlocking/BellLists.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "rpc/Client.h"
#include "rpc/Marshal.h"
#include "rpc/Server.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

constexpr int32_t kBerezino = 12340, kOzernaya = 12350;
constexpr uint32_t kPupilAddress = 0x0200007F;  // 127.0.0.2
constexpr uint16_t kPupilPort = 0x3412;

class StationExchange : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    InitStationControlModes(true);
    // Березино under its duty officer, Озёрная under the dispatcher.
    TheNetModel().SetControlMode(1, 2);
    TheNetModel().SetControlMode(2, 3);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    ProfileWriteString("ДСП_1", "Просмотр", "12340");
    ProfileWriteString("ДСП_1", "УправлениеПрямое", "12340");
    ProfileWriteString("ДСП_1", "тип_роли", "2");
    SetExchangeMode(Exchange::Server);
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    SampleSinkFixture::TearDown();
  }
  static int32_t Station(int32_t code) { return TheNetModel().StationOfIdentity(code, 0); }
  // A row of the server's table for a role, with its rights from the
  // settings.
  static size_t AddRow(const std::string& role, int32_t roleType, uint32_t address, uint16_t port) {
    ClientRecordView v;
    v.roleName = role;
    v.roleType = roleType;
    v.address = address;
    v.port = port;
    v.connected = address != 0;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    EXPECT_TRUE(LoadClientRights(row, role));
    return row;
  }
  static std::vector<uint8_t> Row(size_t row) {
    std::vector<uint8_t> out;
    for (int32_t s = 1; s <= TheNetModel().StationCount(); ++s)
      out.push_back(ClientTable::Instance().RightsAt(row, static_cast<size_t>(s - 1)));
    return out;
  }
  // The server's own row 0 and the pupil of "ДСП_1" in row 1.
  // The server's game road, as its start-up chooses it, with a pupil's row.
  static void ServerWithPupil() {
    GameCommandRoad() = CommandRoad(RoadMode::LocalModel, &ServerCommandSink);
    AddServerOwnRecord();
    ApplyClientInfo(OwnClientInfo("ДСП_1", "Иванов", 7, 2), kPupilAddress, kPupilPort);
  }
};

TEST_F(StationExchange, RightsComeFromTheRolesSections) {
  ASSERT_EQ(TheNetModel().StationCount(), 2);
  ASSERT_EQ(Station(kBerezino), 1);
  ProfileWriteString("обзор", "Просмотр", "12340, 12350;99999");
  ProfileWriteString("номера", "Просмотр", "2");
  ProfileWriteString("чужой_режим", "УправлениеПрямое", "12340");
  ProfileWriteString("днц", "УправлениеДНЦ", "12350");
  ProfileWriteString("Преподаватель", "Просмотр", "");
  struct Case {
    const char* role;
    int32_t roleType;
    std::vector<uint8_t> rights;
  } cases[] = {
      {"ДСП_1", 2, {0x13, 0x00}},
      {"обзор", 0, {0x01, 0x01}},        // an unknown code is skipped
      {"номера", 0, {0x00, 0x01}},       // numbers below 256 are station numbers
      {"чужой_режим", 1, {0x11, 0x00}},  // the role type does not fit the duty officer's mode
      {"днц", 2, {0x00, 0x11}},          // nor the dispatcher's
      {"днц", 0x200, {0x00, 0x15}},
      {"Преподаватель", 0, {0x07, 0x07}},
  };
  for (const Case& c : cases) {
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    AddRow(c.role, c.roleType, 0, 0);
    EXPECT_EQ(Row(0), c.rights) << c.role;
  }
}

TEST_F(StationExchange, HandedOverControlLeavesTheViewBitOnly) {
  const size_t row = AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  ClientTable::Instance().SetRightsAt(row, 0, 0x33);
  EXPECT_TRUE(HasStationRights(kPupilAddress, kPupilPort, kBerezino, 0x01));
  EXPECT_FALSE(HasStationRights(kPupilAddress, kPupilPort, kBerezino, 0x02));
  ClientTable::Instance().SetRightsAt(row, 0, 0x13);
  EXPECT_TRUE(HasStationRights(kPupilAddress, kPupilPort, kBerezino, 0x02));
  EXPECT_EQ(RightsByte(0, kPupilAddress, kPupilPort), 0) << "station 0";
  EXPECT_EQ(RightsByte(54321, kPupilAddress, kPupilPort), 0) << "a code of no station";
}

TEST_F(StationExchange, MessagesReachTheRowsWhoseRightsFitTheMask) {
  AddServerOwnRecord();
  const size_t row = AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  const char text[] = "Стрелка 4";
  struct Case {
    uint8_t rights;
    int32_t code, mask;
    bool taken;  // by a row; else the caller shows it here
  } cases[] = {
      {0x13, kBerezino, 6, true},  {0x33, kBerezino, 6, false},  // handed over: the view bit only
      {0x33, kBerezino, 1, true},  {0x13, kOzernaya, 6, false},  // no row may see Озёрная
      {0x13, 54321, 1, false},                                   // no station
  };
  for (const Case& c : cases) {
    ClientTable::Instance().SetRightsAt(row, 0, c.rights);
    EXPECT_EQ(SendToClientsWithRights(text, sizeof text, 'd', c.code, c.mask), c.taken)
        << int(c.rights) << " " << c.code << " " << c.mask;
  }
}

TEST_F(StationExchange, AStationsControlModeMovesItsWorkstationsRights) {
  AddServerOwnRecord();
  const size_t officer = AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  const size_t dispatcher = AddRow("ДНЦ", 1, 0x0300007F, 4000);
  ClientTable::Instance().SetRightsAt(dispatcher, 0, 0x10);
  struct Case {
    int32_t mode;
    uint8_t officer, dispatcher;
  } cases[] = {{3, 0x11, 0x17}, {1, 0x13, 0x11}, {2, 0x13, 0x11}, {4, 0x13, 0x11}};
  for (const Case& c : cases) {
    ReportStationMode(1, c.mode);
    EXPECT_EQ(ClientTable::Instance().RightsAt(officer, 0), c.officer) << c.mode;
    EXPECT_EQ(ClientTable::Instance().RightsAt(dispatcher, 0), c.dispatcher) << c.mode;
  }
  // A hand-over stays.
  ClientTable::Instance().SetRightsAt(officer, 0, 0x33);
  ReportStationMode(1, 3);
  EXPECT_EQ(ClientTable::Instance().RightsAt(officer, 0), 0x31);
}

TEST_F(StationExchange, ViewOnlyFollowsTheOwnRowInANetworkedGameOnly) {
  AddRow("ДСП_1", 2, 0, 0);  // row 0: this workstation
  struct Case {
    Exchange mode;
    uint8_t rights;
    bool viewOnly;
  } cases[] = {
      {Exchange::Local, 0x00, false}, {Exchange::Field, 0x01, false}, {Exchange::Pupil, 0x01, true},
      {Exchange::Pupil, 0x13, false}, {Exchange::Server, 0x33, true}, {Exchange::Server, 0x11, false},
  };
  for (const Case& c : cases) {
    SetExchangeMode(c.mode);
    ClientTable::Instance().SetRightsAt(0, 0, c.rights);
    EXPECT_EQ(IsStationViewOnly(kBerezino), c.viewOnly) << int(c.mode) << " " << int(c.rights);
  }
  // The control role alone asks for the control and nothing else.
  SetExchangeMode(Exchange::Pupil);
  ClientTable::Instance().SetRightsAt(0, 0, 0x11);
  EXPECT_TRUE(IsStationCommandBlocked(1, "=Ч\x01"));
  EXPECT_FALSE(IsStationCommandBlocked(1, "РУ_\x01"));
  ClientTable::Instance().SetRightsAt(0, 0, 0x13);
  EXPECT_FALSE(IsStationCommandBlocked(1, "=Ч\x01"));
}

TEST_F(StationExchange, ClientInformationIsReadWithinItsBytes) {
  const ClientInfo own = OwnClientInfo("ДСП_1", "Иванов", 7, 2);
  ASSERT_EQ(own.entries.size(), 2u);
  const std::vector<uint8_t> packed = PackClientInfo(own);
  ASSERT_EQ(packed.size(), kClientInfoHead + 2 * kClientInfoEntry);
  ClientInfo read;
  ASSERT_TRUE(ReadClientInfo(packed.data(), packed.size(), read));
  EXPECT_EQ(read.roleName, "ДСП_1");
  EXPECT_EQ(read.userName, "Иванов");
  EXPECT_EQ(read.participantId, 7);
  EXPECT_EQ(read.roleType, 2);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].code, kOzernaya);
  EXPECT_EQ(read.entries[1].rights, 0xFF);

  // Fewer bytes than the head and one entry: refused; a count above what
  // the payload holds: cut to it; names without their zero: cut before the
  // field's last byte.
  EXPECT_FALSE(ReadClientInfo(packed.data(), kClientInfoHead + kClientInfoEntry - 1, read));
  std::vector<uint8_t> claims = packed;
  const uint32_t many = 100000;
  std::memcpy(claims.data() + 1092, &many, 4);
  std::memset(claims.data(), 'x', 1024);
  std::memset(claims.data() + 1024, 'y', 60);
  ASSERT_TRUE(ReadClientInfo(claims.data(), claims.size() - 3, read));
  EXPECT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.roleName, std::string(1023, 'x'));
  EXPECT_EQ(read.userName, std::string(59, 'y'));
}

TEST_F(StationExchange, TheServerTakesAPupilInOnce) {
  ServerWithPupil();
  ASSERT_EQ(ClientTable::Instance().Count(), 2u);
  EXPECT_EQ(OwnWorkstationNumber(), kServerWorkstationNumber);
  EXPECT_EQ(ClientRowOfPeer(kPupilAddress, kPupilPort), 1);
  EXPECT_EQ(Row(1), (std::vector<uint8_t>{0x13, 0x00}));
  EXPECT_EQ(Row(0)[0] & kRightHandedOver, kRightHandedOver) << "the server notes the pupil's control";

  // A second workstation under the connected role changes nothing.
  ApplyClientInfo(OwnClientInfo("ДСП_1", "", 9, 0x7FF), 0x0300007F, 4000);
  EXPECT_EQ(ClientTable::Instance().Count(), 2u);
  EXPECT_EQ(ReadClientRecord(ClientTable::Instance().Get(1)).address, kPupilAddress);
  EXPECT_EQ(ClientRowOfPeer(0x0300007F, 4000), -1) << "an unknown peer has no row, not the server's";
}

TEST_F(StationExchange, APupilsRoleTypeIsTheServersOfItsRole) {
  AddServerOwnRecord();
  ProfileWriteString("ДСП_2", "УправлениеПрямое", "12340");
  struct Case {
    const char* role;
    int32_t claimed, taken;
    uint8_t berezino;
  } cases[] = {
      {"ДСП_1", 0x203, 2, 0x13},  // claims the dispatcher's bit too: the settings' type
      {"ДСП_2", 2, 2, 0x13},      // no type in the settings: the claim
  };
  uint16_t port = kPupilPort;
  for (const Case& c : cases) {
    ApplyClientInfo(OwnClientInfo(c.role, "", 7, c.claimed), kPupilAddress, ++port);
    const int32_t row = ClientRowOfPeer(kPupilAddress, port);
    ASSERT_GE(row, 1) << c.role;
    EXPECT_EQ(ReadClientRecord(ClientTable::Instance().Get(static_cast<size_t>(row))).roleType, c.taken) << c.role;
    EXPECT_EQ(Row(static_cast<size_t>(row))[0] & 0x1F, c.berezino) << c.role;
  }
}

TEST_F(StationExchange, APupilTakesRightsFromItsServerOnly) {
  SetExchangeMode(Exchange::Pupil);
  static uint32_t server = 0;
  server = 0x0100007F;
  NxConnUpcalls up;
  up.serverAddress = [] { return server; };
  NxConn_SetUpcalls(up);
  ClientInfo granted = OwnClientInfo("ДСП_1", "", 0, 2);
  granted.entries[0].rights = 0x13;
  granted.entries[1].rights = 0x00;
  const std::vector<uint8_t> bytes = PackClientInfo(granted);

  ReceiveClientInfo(bytes.data(), bytes.size(), 0x0500007F, 5000);  // a peer that is not the server
  EXPECT_EQ(ClientTable::Instance().Count(), 0u);
  ReceiveClientInfo(bytes.data(), bytes.size(), server, 6000);
  ASSERT_EQ(ClientTable::Instance().Count(), 1u);
  EXPECT_EQ(RightsOfStation(kBerezino), 0x13);
  EXPECT_EQ(RightsOfStation(kOzernaya), 0x00);
  // Now only the server's row counts: another port of the same host does not.
  granted.entries[1].rights = 0x07;
  const std::vector<uint8_t> more = PackClientInfo(granted);
  ReceiveClientInfo(more.data(), more.size(), server, 6001);
  EXPECT_EQ(RightsOfStation(kOzernaya), 0x00);
  NxConn_SetUpcalls({});
}

TEST_F(StationExchange, APupilsCommandRunsOnlyWithItsRights) {
  ServerWithPupil();
  State(A("4")) = 2;
  struct Case {
    const char* what;
    int32_t code;
    std::string text;
    uint32_t address;
    uint16_t port;
    bool runs;
    std::string answer;
  } cases[] = {
      {"no row of its own", kBerezino, "=Ч", 0x0300007F, kPupilPort, false, ""},
      {"the server's own address", kBerezino, "=Ч", 0, 0, false, ""},
      {"a station it may only view", kOzernaya, "=Н", kPupilAddress, kPupilPort, false, ""},
      {"a station the server does not know", 77777, "=Ч", kPupilAddress, kPupilPort, false,
       ResourceText(12894).narrow},
      {"its own station", kBerezino, "=Ч", kPupilAddress, kPupilPort, true, ""},
  };
  for (const Case& c : cases) {
    const uint8_t before = State(A("Ч"));
    const std::vector<uint8_t> payload = PackPupilCommand({c.code, 0, 1, 1, 1, c.text});
    EXPECT_EQ(payload.size(), c.text.size() + 22);
    EXPECT_EQ(ExecutePupilCommand(payload.data(), payload.size(), c.address, c.port), c.answer) << c.what;
    EXPECT_EQ(State(A("Ч")) != before, c.runs) << c.what;
  }
}

// A peer's command on the game's road runs only with the peer's rights; its
// dry run changes nothing and writes nothing, also when it is refused.
TEST_F(StationExchange, APeersCommandOnTheRoadIsCheckedAndItsRefusedDryRunWritesNothing) {
  ServerWithPupil();
  State(A("4")) = 2;
  const RoadCaller pupil = RoadCaller::PeerAt("127.0.0.2", ntohs(kPupilPort));
  auto command = [&pupil](const char* text, int station) {
    OperatorCommand c;
    c.name = std::string(text) + static_cast<char>(station);
    c.caller = pupil;
    return c;
  };
  auto errors = [] {
    std::ifstream in(ErrorFolder() + "/serious.err", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string line = "Вызов 33 от 127.0.0.2 отвергнут: нет прав";
  const OperatorCommand viewOnly = command("=Н", 2);
  EXPECT_FALSE(GameCommandRoad().WouldAct(viewOnly));
  EXPECT_EQ(errors().find(line), std::string::npos) << errors();
  EXPECT_FALSE(GameCommandRoad().Execute(viewOnly));
  EXPECT_NE(errors().find(line), std::string::npos) << errors();

  const uint8_t before = State(A("Ч"));
  const OperatorCommand own = command("=Ч", 1);
  EXPECT_TRUE(GameCommandRoad().WouldAct(own));
  EXPECT_EQ(State(A("Ч")), before);
  EXPECT_TRUE(GameCommandRoad().Execute(own));
  EXPECT_NE(State(A("Ч")), before);
}

// In a classroom the dispatcher's side (the teacher's own workstation)
// offers station control with "___СУ_"; the duty officer's pupil takes it
// with the same button, and its rights for the station follow the mode.
TEST_F(StationExchange, StationControlOfferedByTheTeacherIsTakenByThePupil) {
  SetStationControlIndication(3, 1);
  ServerWithPupil();
  const size_t pupil = ClientIndexByAddress(kPupilAddress, kPupilPort);
  ASSERT_EQ(ClientTable::Instance().RightsAt(pupil, 0), 0x11);
  const std::string lamp = std::string("___СУ_") + static_cast<char>(1);
  uint32_t size = 0;
  uint8_t* memory = TheNetModel().Memory(size);
  auto pupilPresses = [&] {
    const std::vector<uint8_t> payload = PackPupilCommand({kBerezino, 0, 1, 1, 1, "___СУ_"});
    ExecutePupilCommand(payload.data(), payload.size(), kPupilAddress, kPupilPort);
  };
  auto teacherPresses = [&] { ServerCommandSink(memory, size, lamp.c_str(), 1, 1, 1, 515); };
  struct Step {
    const char* what;
    std::function<void()> press;
    uint8_t lampState;
    int32_t mode;
    uint8_t rights;
  } steps[] = {
      {"the pupil alone asks nothing", pupilPresses, 0, 3, 0x11},
      {"the teacher offers: the lamp blinks", teacherPresses, 129, 3, 0x11},
      {"the teacher again changes nothing", teacherPresses, 129, 3, 0x11},
      {"the pupil takes station control", pupilPresses, 1, 1, 0x13},
      {"the pupil gives it back", pupilPresses, 0, 3, 0x11},
  };
  for (const Step& step : steps) {
    step.press();
    EXPECT_EQ(ObjectStateByName(lamp), step.lampState) << step.what;
    EXPECT_EQ(StationControlModeOf(1), step.mode) << step.what;
    EXPECT_EQ(ClientTable::Instance().RightsAt(pupil, 0), step.rights) << step.what;
  }
}

TEST_F(StationExchange, ShortOrOverlongCommandsAreRefused) {
  PupilCommand c;
  const std::vector<uint8_t> good = PackPupilCommand({kBerezino, 0, 1, 1, 1, "=Ч"});
  ASSERT_TRUE(ReadPupilCommand(good.data(), good.size(), c));
  EXPECT_EQ(c.text, "=Ч");
  EXPECT_FALSE(ReadPupilCommand(good.data(), kPupilCommandHead, c)) << "no text";
  std::vector<uint8_t> unterminated(good.begin(), good.begin() + kPupilCommandHead + 2);
  EXPECT_FALSE(ReadPupilCommand(unterminated.data(), unterminated.size(), c));
  const std::vector<uint8_t> overlong = PackPupilCommand({kBerezino, 0, 1, 1, 1, std::string(13, 'a')});
  EXPECT_FALSE(ReadPupilCommand(overlong.data(), overlong.size(), c));
}

TEST_F(StationExchange, ChangesMakeOneRangePerStation) {
  const NetStation a = TheNetModel().Station(1), b = TheNetModel().Station(2);
  SendChangedSlices(0, 0);
  MarkStationChanged(0, 1);
  EXPECT_TRUE(PendingSlices().empty()) << "index 0 belongs to no station";
  MarkStationChanged(a.last, 1);
  MarkStationChanged(a.first, 1);
  MarkStationChanged(b.first + 1, 1);
  MarkStationChanged(a.first + 2, 1);
  MarkStationChanged(b.first + 3, 1);
  std::vector<PendingSlice> pending = PendingSlices();
  std::sort(pending.begin(), pending.end(), [](const PendingSlice& x, const PendingSlice& y) { return x.code < y.code; });
  EXPECT_EQ(pending, (std::vector<PendingSlice>{{kBerezino, a.first, a.last}, {kOzernaya, b.first + 1, b.first + 3}}));
  SendChangedSlices(0, 0);
  EXPECT_TRUE(PendingSlices().empty()) << "sending uses the changes up";
  // The client information marks every station the row may view.
  ServerWithPupil();
  EXPECT_EQ(PendingSlices(), (std::vector<PendingSlice>{}))
      << "the information to a row sends its slices at once";
  MarkAllStationsChanged();
  EXPECT_EQ(PendingSlices().size(), 2u);
  SendChangedSlices(0, 0);
}

TEST_F(StationExchange, ASliceIsCutToItsStation) {
  const NetStation first = TheNetModel().Station(1);
  const int32_t width = first.last - first.first + 1;
  ASSERT_GT(width, 4);
  struct Case {
    int32_t code, offset, length;
    size_t sent;
    int32_t written;  // bytes of the station written, from the offset
  } cases[] = {
      {kBerezino, 0, width, static_cast<size_t>(width), width},
      {kBerezino, width - 2, 5, 5, 2},  // past the slice's end: cut
      {77777, 0, 3, 3, 0},              // no such station: the clock only
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> memory(ModelMemory::Instance().Count() + 8, 0);
    SliceHeader h;
    h.second = 40000;
    h.speed = 1;
    h.code = c.code;
    h.controlMode = first.controlMode;
    h.offset = c.offset;
    h.length = c.length;
    std::vector<uint8_t> slice = PackSliceHeader(h);
    slice.resize(kSliceHead + c.sent, 0xAB);
    ASSERT_TRUE(ApplySlice(slice.data(), slice.size(), memory.data(), static_cast<uint32_t>(ModelMemory::Instance().Count())));
    int32_t written = 0;
    for (uint8_t b : memory) written += b == 0xAB;
    EXPECT_EQ(written, c.written) << c.code << " " << c.offset;
    if (c.written) {
      EXPECT_EQ(memory[static_cast<size_t>(first.first + c.offset)], 0xAB);
    }
  }
  // Heads that claim more than they carry are refused.
  SliceHeader h;
  h.code = kBerezino;
  h.length = 4;
  std::vector<uint8_t> shortSlice = PackSliceHeader(h);
  shortSlice.resize(kSliceHead + 3);
  std::vector<uint8_t> memory(ModelMemory::Instance().Count(), 0);
  EXPECT_FALSE(ApplySlice(shortSlice.data(), shortSlice.size(), memory.data(), static_cast<uint32_t>(memory.size())));
  h.offset = -1;
  h.length = 0;
  std::vector<uint8_t> negative = PackSliceHeader(h);
  EXPECT_FALSE(ApplySlice(negative.data(), negative.size(), memory.data(), static_cast<uint32_t>(memory.size())));
  EXPECT_FALSE(ApplySlice(negative.data(), kSliceHead - 1, memory.data(), static_cast<uint32_t>(memory.size())));
}

TEST_F(StationExchange, APupilTakesSlicesFromItsServerOnly) {
  SetExchangeMode(Exchange::Pupil);
  ClientInfo rights = OwnClientInfo("ДСП_1", "", 0, 2);
  ApplyRightsFromServer(rights, 0x0100007F, 6000);
  const NetStation first = TheNetModel().Station(1);
  SliceHeader h;
  h.code = kBerezino;
  h.controlMode = first.controlMode;
  h.length = 1;
  h.second = 41000;
  std::vector<uint8_t> slice = PackSliceHeader(h);
  slice.push_back(0x5A);
  uint8_t& byte = ModelMemory::Instance().LiveView()[static_cast<size_t>(first.first)];
  byte = 0;
  StoreReceivedSlice(slice.data(), slice.size(), 0x0300007F, 6000);
  EXPECT_EQ(byte, 0) << "a slice of another peer";
  StoreReceivedSlice(slice.data(), slice.size(), 0x0100007F, 6000);
  EXPECT_EQ(byte, 0x5A);
}

// A pupil's windows bound to stations hear their server: reloaded rights
// reach every one of them, a slice's control mode the windows of that
// station only, and the station takes the slice's mode.
TEST_F(StationExchange, APupilsStationWindowsHearTheServersRightsAndASlicesControlMode) {
  struct Heard : HeirVelStation {
    explicit Heard(int32_t number) : HeirVelStation(number) {}
    void RightsChanged() override { ++times; }
    int times = 0;
  };
  SetExchangeMode(Exchange::Pupil);
  Heard berezino(Station(kBerezino)), ozernaya(Station(kOzernaya));
  ASSERT_EQ(berezino.StationNumber(), 1);
  auto heard = [&] {
    wl::testing::Pump();
    std::vector<int> out = {berezino.times, ozernaya.times};
    berezino.times = ozernaya.times = 0;
    return out;
  };

  ApplyRightsFromServer(OwnClientInfo("ДСП_1", "", 0, 2), 0x0100007F, 6000);
  EXPECT_EQ(heard(), (std::vector<int>{1, 1})) << "the rights reloaded";

  SliceHeader h;
  h.code = kOzernaya;
  h.controlMode = 2;
  h.second = 41000;
  const std::vector<uint8_t> slice = PackSliceHeader(h);
  std::vector<uint8_t> memory(ModelMemory::Instance().Count(), 0);
  ASSERT_TRUE(ApplySlice(slice.data(), slice.size(), memory.data(), static_cast<uint32_t>(memory.size())));
  EXPECT_EQ(TheNetModel().Station(2).controlMode, 2);
  EXPECT_EQ(heard(), (std::vector<int>{0, 1})) << "Озёрная's slice";

  h.code = 77777;  // no station of this workstation
  const std::vector<uint8_t> foreign = PackSliceHeader(h);
  ASSERT_TRUE(ApplySlice(foreign.data(), foreign.size(), memory.data(), static_cast<uint32_t>(memory.size())));
  EXPECT_EQ(heard(), (std::vector<int>{0, 0}));
}

TEST_F(StationExchange, TheSameTimeTwiceIsAppliedOnce) {
  GameClock& clock = GameClock::Instance();
  TimeSyncApply(50000, 1);
  EXPECT_EQ(clock.Now(), 50000);
  clock.Set(50100, 1);
  TimeSyncApply(50000, 1);
  EXPECT_EQ(clock.Now(), 50100) << "the same message again does nothing";
  TimeSyncApply(50001, 0);
  EXPECT_TRUE(clock.IsPaused());
  TimeSyncApply(50002, 3);
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(clock.Speed(), 3);
  TimeSyncApply(60000, 11);
  EXPECT_NE(clock.Now(), 60000) << "a speed above 10 is dropped";
  clock.Set(36000, 0);
}

// The timed boxes this workstation shows, as caption and text; each is
// answered at once. The application is the boxes' module and the packs
// beside the program give their template, as in the program.
class ShownBoxes {
 public:
  ShownBoxes() {
    if (!wl::GetApplicationObject()) app_ = std::make_unique<wl::TApplication>("station_exchange_tests");
    SetLanguagePackFolder(plat::ProgramFolder().string());
    SetLanguageByName("русский");
    wl::testing::SetModalHook([this](wl::TWindow& w) {
      wl::TWindow* text = wl::testing::FindControl(w, 102);
      shown.push_back(w.GetCaption() + "|" + (text ? plat::FromUtf8(wl::testing::TextOf(*text)) : ""));
      wl::testing::Click(w, wl::IDOK);
    });
  }
  ~ShownBoxes() { wl::testing::SetModalHook(nullptr); }
  std::vector<std::string> shown;

 private:
  std::unique_ptr<wl::TApplication> app_;
};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::string Word(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_F(StationExchange, MessageBlocksPackTheirWordsAndTextsAndComeBackWhole) {
  const std::string fallback = ResourceText(kTextDriverMessageCaption).narrow;
  ASSERT_FALSE(fallback.empty());
  EXPECT_TRUE(CTxtMsgBlock().Pack().empty()) << "both texts empty: nothing";
  struct Case {
    const char* what;
    std::string packed;
    int32_t kind;
    std::string text, caption;
  } cases[] = {
      {"text and caption", Bytes(CTxtMsgBlock("Стрелка 4", "Ошибка").Pack()), 1, "Стрелка 4", "Ошибка"},
      {"a caption after an empty text", Bytes(CTxtMsgBlock("", "Заголовок").Pack()), 1, "", "Заголовок"},
      {"no caption", Bytes(CTxtMsgBlock("Текст").Pack()), 1, "Текст", fallback},
      {"a peer's caption without the empty text's zero", Word(1) + "Заголовок" + '\0', 1, "Заголовок", fallback},
      {"a text without its zero", Word(1) + "без конца", 1, "без конца", fallback},
      {"a unit", Bytes(CPeMsgBlock(2, 55, "Поезд", "Заг").Pack()), 2, "Поезд", "Заг"},
      {"a record and a unit", Bytes(CPeObjMsgBlock(55, 777, "Вход").Pack()), 3, "Вход", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = MsgBlockFromPacked(reinterpret_cast<const uint8_t*>(c.packed.data()), c.packed.size());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind, c.kind);
    EXPECT_EQ(block->text, c.text);
    EXPECT_EQ(block->caption, c.caption);
  }
  // The words in their order: the record before the unit.
  EXPECT_EQ(Bytes(CPeObjMsgBlock(55, 777, "Вход").Pack()), Word(3) + Word(777) + Word(55) + "Вход" + '\0');
  EXPECT_EQ(Bytes(CTxtMsgBlock("", "Заг").Pack()), Word(1) + '\0' + "Заг" + '\0');
  const std::vector<uint8_t> packed = CPeObjMsgBlock(55, 777, "Вход").Pack();
  const auto unit = MsgBlockFromPacked(packed.data(), packed.size());
  ASSERT_TRUE(unit);
  EXPECT_EQ(static_cast<CPeObjMsgBlock&>(*unit).object, 777);
  EXPECT_EQ(static_cast<CPeObjMsgBlock&>(*unit).value, 55);
  for (const std::string& none : {Word(9) + "Текст" + '\0', std::string("\x01\0\0", 3)})
    EXPECT_FALSE(MsgBlockFromPacked(reinterpret_cast<const uint8_t*>(none.data()), none.size()));
}

TEST_F(StationExchange, ATextBlockIsShownInATimedBoxHereWhenNoClientTakesIt) {
  AddServerOwnRecord();
  const size_t first = AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  const size_t second = AddRow("ДСП_2", 2, 0x0300007F, 4000);
  ClientTable::Instance().SetRightsAt(first, 0, 0x01);
  ClientTable::Instance().SetRightsAt(second, 0, 0x01);
  // One workstation of the station: the last viewer in control mode 2, the
  // first in the others; none: this one.
  struct Case {
    int32_t mode;
    std::vector<int32_t> codes;
    int32_t last, first;
  } cases[] = {{1, {kBerezino}, -1, 1}, {2, {kBerezino}, 2, 1}, {2, {kOzernaya}, -1, -1}, {2, {}, -1, -1}};
  for (const Case& c : cases) {
    TheNetModel().SetControlMode(1, c.mode);
    EXPECT_EQ(FindLastClientForStations(c.codes, 1), c.last) << c.mode;
    EXPECT_EQ(FindFirstClientForStations(c.codes, 1), c.first) << c.mode;
  }
  ClientTable::Instance().SetRightsAt(first, 0, 0x21);
  EXPECT_EQ(FindFirstClientForStations({kBerezino}, 1), 1) << "handed over: the view bit counts";
  ClientTable::Instance().SetRightsAt(second, 0, 0x21);
  EXPECT_EQ(FindFirstClientForStations({kBerezino}, 6), -1) << "but not the control";

  const std::vector<uint8_t> block = CTxtMsgBlock("Стрелка 4", "Ошибка").Pack();
  ShownBoxes boxes;
  DeliverByStations(block.data(), block.size(), kNwSubShowBlock, {kOzernaya}, 1);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Ошибка|Стрелка 4"})) << "nobody views Озёрная";
  DeliverByStations(block.data(), block.size(), kNwSubShowBlock, {kBerezino}, 1);
  DeliverByStations(block.data(), block.size(), kNwSubShowBlock, {}, 1);
  EXPECT_EQ(boxes.shown.size(), 1u) << "a viewer took it; an empty list delivers nothing";
}

// A crew's report (message 'e') comes back as it was packed, with the
// names cut to their fields; a payload short of its head or whose text has
// no end is refused; the pupil hands it to the crew reports' viewer.
TEST_F(StationExchange, ACrewsReportIsReadWithinItsBytesAndShownWithItsCrew) {
  FaultEventNotice sent;
  sent.fault = 16;
  sent.kind = 4;
  sent.duty = "ШН";
  sent.crew = "Иванов";
  sent.text = "Прибыл на 4СП";
  const std::vector<uint8_t> packed = PackFaultEventNotice(sent);
  ASSERT_EQ(packed.size(), sent.text.size() + 59);
  const std::optional<FaultEventNotice> read = ReadFaultEventNotice(packed.data(), packed.size());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fault, 16);
  EXPECT_EQ(read->kind, 4);
  EXPECT_EQ(read->duty, "ШН");
  EXPECT_EQ(read->crew, "Иванов");
  EXPECT_EQ(read->text, "Прибыл на 4СП");

  FaultEventNotice longNames = sent;
  longNames.duty = std::string(25, 'D');
  longNames.crew = std::string(40, 'C');
  const std::vector<uint8_t> cut = PackFaultEventNotice(longNames);
  const std::optional<FaultEventNotice> back = ReadFaultEventNotice(cut.data(), cut.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->duty, std::string(19, 'D'));
  EXPECT_EQ(back->crew, std::string(29, 'C'));

  std::vector<uint8_t> full = packed;  // names filling their fields, no zero
  std::fill(full.begin() + 8, full.begin() + 58, uint8_t{'x'});
  const std::optional<FaultEventNotice> wide = ReadFaultEventNotice(full.data(), full.size());
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->duty, std::string(20, 'x'));
  EXPECT_EQ(wide->crew, std::string(30, 'x'));
  EXPECT_EQ(wide->text, "Прибыл на 4СП");

  const std::vector<uint8_t> noEnd(packed.begin(), packed.end() - 1);
  for (const size_t size : {size_t{0}, size_t{58}, noEnd.size()})
    EXPECT_FALSE(ReadFaultEventNotice(size == noEnd.size() ? noEnd.data() : packed.data(), size).has_value()) << size;

  // The pupil hands the report to the crew reports' viewer that the
  // program's start-up installs (it opens the report's message dialog,
  // ReceivedMessageTest); here a viewer that keeps what it is given stands
  // in its place for the test, and the program's own is put back after.
  static std::vector<FaultEventNotice> seen;
  seen.clear();
  SetFaultNoticeViewer([](const FaultEventNotice& notice) { seen.push_back(notice); });
  ShownBoxes boxes;
  SetExchangeMode(Exchange::Pupil);
  DispatchNetMessage(kNwSubFaultEvent, packed.data(), packed.size(), 0x0100007F, 5000);
  DispatchNetMessage(kNwSubFaultEvent, noEnd.data(), noEnd.size(), 0x0100007F, 5000);
  SetExchangeMode(Exchange::Field);
  InstallFaultMessageViewer();
  ASSERT_EQ(seen.size(), 1u) << "the report cut short reaches no viewer";
  EXPECT_EQ(seen[0].fault, 16);
  EXPECT_EQ(seen[0].kind, 4);
  EXPECT_EQ(seen[0].duty, "ШН");
  EXPECT_EQ(seen[0].crew, "Иванов");
  EXPECT_EQ(seen[0].text, "Прибыл на 4СП");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StationExchange, AStationsTextReachesItsOperatorsByExchangeMode) {
  AddServerOwnRecord();
  const size_t row = AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  ClientTable::Instance().SetRightsAt(row, 0, 0x13);
  ShownBoxes boxes;
  struct Case {
    Exchange mode;
    int32_t station;
    size_t shown;  // boxes after the call
  } cases[] = {
      {Exchange::Server, 1, 0},  // the pupil that controls Березино takes it
      {Exchange::Server, 2, 1},  // nobody controls Озёрная: shown here
      {Exchange::Pupil, 2, 1},   // a pupil shows nothing of its own
      {Exchange::Local, 2, 2},
  };
  for (const Case& c : cases) {
    SetExchangeMode(c.mode);
    EXPECT_TRUE(SendCaptionedTextToStation("Поезд прибыл", "ст.Озёрная", c.station, 6)) << int(c.mode);
    EXPECT_EQ(boxes.shown.size(), c.shown) << int(c.mode) << " " << c.station;
  }
  EXPECT_EQ(boxes.shown.back(), "ст.Озёрная|Поезд прибыл");
  EXPECT_FALSE(SendCaptionedTextToStation("", "", 1, 6)) << "nothing to pack";
}

TEST_F(StationExchange, ABellNoticeReachesTheBellListOfItsKind) {
  SetExchangeMode(Exchange::Pupil);
  COocBellList& bells = COocBellList::Instance();
  bells.Clear();
  auto notice = [](int32_t station, uint8_t flag, int32_t kind) {
    std::string b = Word(station);
    b.push_back(static_cast<char>(flag));
    return b + Word(kind);
  };
  struct Case {
    const char* what;
    std::string payload;
    size_t bells;
  } cases[] = {
      {"a burst at Березино sounds", notice(kBerezino, 1, kBellSwitchBurst), 1},
      {"8 bytes are refused", notice(kOzernaya, 1, kBellSwitchBurst).substr(0, 8), 1},
      {"another list kind is dropped", notice(kOzernaya, 1, 7), 1},
      {"the burst is over", notice(kBerezino, 0, kBellSwitchBurst), 0},
  };
  for (const Case& c : cases) {
    DispatchNetMessage(kNwSubBellList, reinterpret_cast<const uint8_t*>(c.payload.data()), c.payload.size(), 0x0100007F,
                       6000);
    EXPECT_EQ(bells.Bells().size(), c.bells) << c.what;
  }
  bells.Clear();
}

// A lamp of Березино that repeats a state byte of Озёрная: whoever views
// Березино must get Озёрная's slices too (0x08); nobody else does.
TEST_F(StationExchange, ARepeaterOfAnotherStationGivesItsViewersThatStationThroughRepeaters) {
  const NetStation berezino = TheNetModel().Station(1), ozernaya = TheNetModel().Station(2);
  std::vector<uint32_t>& repeaters = ModelMemory::Instance().Repeaters();
  const uint32_t lamp = static_cast<uint32_t>(berezino.last), master = static_cast<uint32_t>(ozernaya.first) + 1;
  ASSERT_LT(lamp, repeaters.size());
  ClientTable& table = ClientTable::Instance();
  for (bool repeats : {false, true}) {
    SCOPED_TRACE(repeats ? "with the repeater" : "without it");
    table.Clear();
    table.ResetRights(0, 0);
    const uint32_t kept = repeaters[lamp];
    if (repeats) repeaters[lamp] = master;
    ServerWithPupil();
    AddRow("никто", 2, 0x0300007F, kPupilPort);
    repeaters[lamp] = kept;
    EXPECT_EQ(table.RightsAt(1, 0), 0x13);
    EXPECT_EQ(table.RightsAt(1, 1), repeats ? kRightRepeater : 0);
    EXPECT_EQ(table.RightsAt(2, 1), 0) << "a row that views nothing gets nothing";
  }
}

TEST_F(StationExchange, ControlIsHandedOverAndTakenBack) {
  ServerWithPupil();  // row 1: participant 7, 0x13 on Березино
  ClientTable& table = ClientTable::Instance();
  ASSERT_EQ(table.RightsAt(1, 0), 0x13);
  ASSERT_EQ(table.RightsAt(0, 0) & kRightHandedOver, kRightHandedOver);
  for (int32_t nobody : {0, 99}) TakeControlBack(nobody);
  EXPECT_EQ(table.RightsAt(1, 0), 0x13) << "the server's own id and an unknown one change nothing";
  TakeControlBack(7);
  EXPECT_EQ(table.RightsAt(1, 0), 0x33);
  EXPECT_EQ(table.RightsAt(0, 0) & kRightHandedOver, 0);
  EXPECT_FALSE(HasStationRights(kPupilAddress, kPupilPort, kBerezino, kRightDirect));
  ToggleHandOver(1);
  EXPECT_EQ(table.RightsAt(1, 0), 0x13) << "handed over again";
  EXPECT_EQ(table.RightsAt(0, 0) & kRightHandedOver, kRightHandedOver);
  EXPECT_EQ(table.RightsAt(1, 1), 0x00) << "Озёрная is nobody's to hand over";
  ToggleHandOver(2);
  EXPECT_EQ(table.RightsAt(0, 1) & kRightHandedOver, 0);

  RemoveClientById(0);
  EXPECT_EQ(table.Count(), 2u);
  RemoveClientById(7);
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.RightsRows(), 1u) << "its rights went with it";
}

// A routine that asks for its caller's rights, served on a loopback port of
// this process: the model routines that change units ask the same.
int32_t AskCallerRights(int32_t station, int32_t mask) {
  return CallerHasStationRights(station, static_cast<uint8_t>(mask)) ? 1 : 0;
}
rpc::InterfaceId AskInterfaceId() {
  rpc::InterfaceId id;
  rpc::ParseUuid("2d0c6a3e-71b4-4c8e-9f12-5a6b7c8d9e0f", id.uuid);
  id.major = 1;
  return id;
}
rpc::Binding& AskBinding() {
  static rpc::Binding binding(AskInterfaceId());
  return binding;
}
bool ServeAsk(qz::ByteReader& in, qz::ByteWriter& out) {
  rpc::ServerCall<int32_t, rpc::Long, rpc::Long> call;
  if (!call.Read(in)) return false;
  call.Invoke(&AskCallerRights);
  call.Write(out);
  return true;
}
constexpr auto& AskRemotely = rpc::Stub<&AskBinding, 0, int32_t, rpc::Long, rpc::Long>::Call;

TEST_F(StationExchange, TheCallerOfARemoteRoutineNeedsControlOfTheStationOnTheServer) {
  static const rpc::Entry entries[] = {&ServeAsk};
  rpc::Server server(rpc::Interface{AskInterfaceId(), entries, 1});
  ASSERT_TRUE(server.Listen(0x7F000001u, 0, 2));
  ASSERT_TRUE(AskBinding().Bind("127.0.0.1", server.Port()));
  const int32_t control = kRightDirect | kRightDispatcher;
  // Only the server's own row: a caller without a row of its address has
  // no rights; the workstation's own calls have every right.
  AddServerOwnRecord();
  EXPECT_EQ(AskRemotely(kBerezino, control), 0);
  EXPECT_EQ(AskCallerRights(kBerezino, control), 1);
  // The pupil of "ДСП_1" at the caller's address controls Березино only,
  // and with its control handed over it may only view.
  const size_t row = AddRow("ДСП_1", 2, 0x0100007F, kPupilPort);
  EXPECT_EQ(AskRemotely(kBerezino, control), 1);
  EXPECT_EQ(AskRemotely(kOzernaya, control), 0);
  ClientTable::Instance().SetRightsAt(row, 0, 0x33);
  EXPECT_EQ(AskRemotely(kBerezino, control), 0);
  EXPECT_EQ(AskRemotely(kBerezino, kRightView), 1);
  // Outside the server exchange mode there is no rights table to ask.
  SetExchangeMode(Exchange::Local);
  EXPECT_EQ(AskRemotely(kOzernaya, control), 1);
  AskBinding().Unbind();
  server.Stop();
}

// The model interface of this process served on loopback, in a network
// namespace of the test's own (its endpoint is the fixed port 1254), with
// the client bound to it: a call through the stub is a remote call from
// 127.0.0.1. The server is started once and serves until the process ends.
bool ServeModelOnLoopback() {
  static const bool served = [] {
    return testsupport::EnterPrivateNetwork() && RpcServerStartOn(0x7F000001u, kModelEndpoint) == 0 &&
           RpcClientBind("127.0.0.1") == 0;
  }();
  return served;
}

// A unit made in the record store with its head on the section and a
// section ahead of it; its database address.
int32_t UnitAt(int32_t number, const std::string& head) {
  recstore::PeRec unit{};
  unit.NOMER_PE = number;
  unit.G_PE = unit.H_PE = FindObjectRecordByName(head);
  EXPECT_NE(qz::Value(unit.G_PE), 0u) << head;
  const NeighbourPair next = AdjacencyNeighbours(unit.G_PE);
  unit.SG_PE = next.first != 0 ? next.first : next.second;
  EXPECT_NE(qz::Value(unit.SG_PE), 0u) << head;
  int32_t address = 0;
  EXPECT_EQ(rpcdbNewRecord(&address, recstore::PE_REC, sizeof unit, reinterpret_cast<const char*>(&unit)), 1);
  return address;
}

// The model's unit procedures take a pupil's rights from its own row of
// the client table (the session of its address), never from the client
// record the call names: a pupil of "ДСП_1" at 127.0.0.1 that names the
// teacher or the dispatcher still sees and operates Березино's units only,
// and a caller without a row of its own none at all. Calls of the server
// itself go by the name.
TEST_F(StationExchange, APupilsUnitCallsTakeTheRightsOfItsOwnSession) {
  if (!ServeModelOnLoopback()) GTEST_SKIP() << "needs a network namespace of its own (root)";
  // The dispatcher of Озёрная (under the dispatcher's control mode).
  ProfileWriteString("ДНЦ", "Просмотр", "12350");
  ProfileWriteString("ДНЦ", "УправлениеДНЦ", "12350");
  ProfileWriteString("ДНЦ", "тип_роли", "512");
  AddServerOwnRecord();
  const size_t pupil = AddRow("ДСП_1", 2, 0x0100007F, kPupilPort);  // the caller
  AddRow("ДНЦ", 0x200, 0x0900007F, kPupilPort);
  const std::string teacher = ReadClientRecord(ClientTable::Instance().Get(0)).roleName;
  ASSERT_EQ(Row(pupil), (std::vector<uint8_t>{0x13, 0x00}));

  const int32_t own = UnitAt(3101, A("3П")), other = UnitAt(3102, std::string("IП") + '\x02');
  const int32_t later = SimSecond() + 100;
  // Both units in a check-up that a cancel would end.
  auto running = [&](int32_t address) {
    recstore::PeRec unit{};
    ASSERT_EQ(rpcdbReadRecord(address, sizeof unit, reinterpret_cast<char*>(&unit)), 1);
    unit.TIME_CHECK_UP = later;
    unit.TIME_PREV_CHECK_UP = 0;
    ASSERT_EQ(rpcdbWriteRecord(address, sizeof unit, reinterpret_cast<const char*>(&unit)), 1);
  };
  auto checkUpEnd = [](int32_t address) {
    recstore::PeRec unit{};
    EXPECT_EQ(rpcdbReadRecord(address, sizeof unit, reinterpret_cast<char*>(&unit)), 1);
    return qz::Value(unit.TIME_CHECK_UP);
  };
  struct Sees {
    bool listed, counted, inArea, cancelled;
  };
  // Procedures 0, 128, 135 and 138 (then 137, which cancels a running
  // check-up) on one unit at its station, through the stub or locally.
  auto ask = [&](bool remote, int32_t number, int32_t address, int32_t station, const char* name, bool toggle) {
    std::array<int32_t, 8> list{};
    const int32_t listed = remote ? rpcclient::rpcgetStationPeList(station, 8, list.data(), 1, name)
                                  : rpcgetStationPeList(station, 8, list.data(), 1, name);
    const int32_t counted = remote ? rpcclient::rpcgetStationPeSnapshot(station, 0, nullptr, 1, name)
                                   : rpcgetStationPeSnapshot(station, 0, nullptr, 1, name);
    UnitSnapshot snapshot;
    snapshot.Clear();
    const auto fn = remote ? rpcclient::rpcgetPeSnapshot : rpcgetPeSnapshot;
    EXPECT_EQ(fn(address, sizeof snapshot, reinterpret_cast<char*>(&snapshot), name), 1);
    running(address);
    const auto op = toggle ? (remote ? rpcclient::rpctoggleCheckUp : rpctoggleCheckUp)
                           : (remote ? rpcclient::rpccancelCheckUp : rpccancelCheckUp);
    op(number, name);
    return Sees{listed == 1 && list[0] == address, counted == 1, snapshot.inArea != 0, checkUpEnd(address) != later};
  };
  struct Case {
    const char* what;
    bool remote;
    bool own;  // the unit of Березино, else that of Озёрная
    std::string name;
    bool sees;
  };
  const Case cases[] = {
      {"the pupil's own station", true, true, "ДСП_1", true},
      {"naming the teacher, its own station", true, true, teacher, true},
      {"naming the teacher", true, false, teacher, false},
      {"naming the dispatcher", true, false, "ДНЦ", false},
      {"naming itself", true, false, "ДСП_1", false},
      {"naming nobody", true, false, "", false},
      {"the server for ДСП_1", false, false, "ДСП_1", false},
      {"the server for the dispatcher", false, false, "ДНЦ", true},
  };
  for (const Case& c : cases) {
    for (bool toggle : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (toggle ? ", toggled" : ", cancelled"));
      const Sees got = ask(c.remote, c.own ? 3101 : 3102, c.own ? own : other, c.own ? 1 : 2, c.name.c_str(), toggle);
      EXPECT_EQ(got.listed, c.sees);
      EXPECT_EQ(got.counted, c.sees);
      EXPECT_EQ(got.inArea, c.sees);
      EXPECT_EQ(got.cancelled, c.sees);
    }
  }
  // Procedure 126: the pupil's module tree holds Березино alone, whatever
  // it names; the server's own call without a name lists both.
  auto modules = [](bool remote, const char* name) {
    int32_t n = 4;
    ModuleTreeItem items[4] = {};
    const int32_t r = remote ? rpcclient::rpcgetModuleTree(&n, items, name) : rpcgetModuleTree(&n, items, name);
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < std::min(r, 4); ++i) codes.push_back(qz::Value(items[i].value));
    return codes;
  };
  for (const std::string& name : {teacher, std::string("ДНЦ"), std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(modules(true, name.c_str()), std::vector<int32_t>{kBerezino});
  }
  EXPECT_EQ(modules(false, ""), (std::vector<int32_t>{kBerezino, kOzernaya}));
  EXPECT_EQ(modules(false, "ДНЦ"), std::vector<int32_t>{kOzernaya});

  // Without a row of its address the caller sees nothing, even as the
  // teacher.
  ClientTable::Instance().Erase(pupil);
  ASSERT_EQ(ClientRowOfPeer(0x0100007F, kPupilPort), -1);
  const Sees none = ask(true, 3101, own, 1, teacher.c_str(), false);
  EXPECT_FALSE(none.listed || none.counted || none.inArea || none.cancelled);
  EXPECT_TRUE(modules(true, teacher.c_str()).empty());
}

// Where a workstation sees a unit, on the server, by the rights of the
// named rows: "ДСП_1" (role type 2) and a dispatcher's role (0x202) both
// control Березино; the haul Н1П-Н2П-Н3П'2 leaves Березино at 3СП. Only a
// dispatcher sees a train between two haul sections, by the stations of
// the haul.
TEST_F(StationExchange, AWorkstationSeesTheUnitsWhereItMayOperate) {
  ProfileWriteString("ДНЦ", "Просмотр", "12340");
  ProfileWriteString("ДНЦ", "УправлениеПрямое", "12340");
  ProfileWriteString("ДНЦ", "тип_роли", "514");
  AddServerOwnRecord();
  AddRow("ДСП_1", 2, kPupilAddress, kPupilPort);
  const size_t dispatcher = AddRow("ДНЦ", 0x202, 0x0900007F, kPupilPort);
  ASSERT_EQ(Row(dispatcher), (std::vector<uint8_t>{0x13, 0x00}));
  auto at = [](const char* base) { return base[0] ? FindObjectRecordByName(A(base)) : recstore::DbAddr{0}; };
  struct Case {
    const char* what;
    const char *head, *tail, *ahead;
    int32_t features;
    bool duty, dispatcher;
  } cases[] = {
      {"a station track", "3П", "3П", "", 0, true, true},
      {"nothing ahead of the head", "3П", "3П", "-", 0, true, true},
      {"no head section", "", "3П", "", 0, false, false},
      {"braking to a stop outside a siding", "3П", "3П", "", kPeStopBraking, false, false},
      {"braking to a stop in a siding's work", "3П", "3П", "", kPeStopBraking | kPeInSiding, true, true},
      {"the haul's first section, heading in", "Н1П", "Н1П", "3СП", 0, true, true},
      {"the haul's first section, heading out", "Н1П", "Н1П", "Н2П", 0, true, true},
      {"inside the haul", "Н2П", "Н2П", "Н3П'2", 0, false, true},
  };
  auto unitOf = [&at](const Case& c) {
    CPe unit;
    unit.NOMER_PE = 2001;
    unit.G_PE = at(c.head);
    unit.H_PE = at(c.tail);
    const NeighbourPair next = AdjacencyNeighbours(unit.G_PE != 0 ? unit.G_PE : unit.H_PE);
    unit.SG_PE = std::string(c.ahead) == "-" ? 0 : c.ahead[0] ? at(c.ahead) : next.first != 0 ? next.first : next.second;
    unit.FEATURES = c.features;
    return unit;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CPe unit = unitOf(c);
    EXPECT_EQ(UnitInWorkstationArea(unit, "ДСП_1"), c.duty);
    EXPECT_EQ(UnitInWorkstationArea(unit, "ДНЦ"), c.dispatcher);
    EXPECT_EQ(UnitInWorkstationArea(unit, "нет такой роли"), std::string(c.ahead) == "-") << "no row";
  }
  // A workstation outside the server's exchange has no rights table: it
  // sees every unit on the track that is not braking outside a siding.
  SetExchangeMode(Exchange::Local);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", stand-alone");
    EXPECT_EQ(UnitInWorkstationArea(unitOf(c), ""), c.head[0] != '\0' && c.features != kPeStopBraking);
  }
}

}  // namespace

#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "engine/RoadCommandMessage.h"

namespace {

// A pupil's speed warning reaches the teacher's server as a road command
// with its text, and the server's road enters it only where the pupil
// controls the warning's stations.
TEST_F(StationExchange, APupilsWarningIsEnteredOnTheServersRoadOnlyAtItsOwnStations) {
  ServerWithPupil();
  const RoadCaller pupil = RoadCaller::PeerAt("127.0.0.2", ntohs(kPupilPort));
  WarningRecord station = FreshWarningRecord();
  station.Type = 1;
  station.EsrOne = kBerezino;
  station.DistanceFrom = static_cast<int32_t>(FindObjectRecordByName(std::string("1") + '\x01'));
  ASSERT_NE(qz::Value(station.DistanceFrom), 0);
  station.Vpas = station.Vgr = station.Vels = 25;
  station.TimeStart = 1000;
  station.TimeEnd = 100000;
  SetWarningComment(station, "Ремонт пути");
  OperatorCommand enter;
  enter.kind = OperatorCommand::Kind::WarningEnter;
  enter.warning = station;
  // What travels: the record without its block and the text; every cut of
  // it is refused.
  const std::vector<uint8_t> payload = PackRoadCommand(enter);
  ASSERT_EQ(payload.size(), 8 + sizeof(WarningRecord) + 4 + std::string("Ремонт пути").size());
  OperatorCommand read;
  ASSERT_TRUE(ReadRoadCommand(static_cast<int32_t>(enter.kind), payload.data(), payload.size(), read));
  EXPECT_EQ(read.warningText, "Ремонт пути");
  EXPECT_EQ(WarningCommentBlock(read.warning), 0u);
  EXPECT_EQ(qz::Value(read.warning.DistanceFrom), qz::Value(station.DistanceFrom));
  for (size_t n = 0; n < payload.size(); ++n) {
    OperatorCommand cut;
    EXPECT_FALSE(ReadRoadCommand(static_cast<int32_t>(enter.kind), payload.data(), n, cut)) << n;
  }
  ReleaseWarningComment(WarningCommentBlock(station));

  read.caller = pupil;
  EXPECT_TRUE(GameCommandRoad().WouldAct(read));
  EXPECT_EQ(WarningsTableCount(), 0u) << "the dry run enters nothing";
  RoadAnswer answer;
  ASSERT_TRUE(GameCommandRoad().Execute(read, answer)) << answer.result;
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry entry{};
  ASSERT_TRUE(WarningsTableAt(0, entry));
  EXPECT_EQ(WarningCommentText(entry.record), "Ремонт пути");

  // A span to the station the pupil only views, and any warning of a peer
  // on a workstation that is no server: refused.
  OperatorCommand span = read;
  span.warning.EsrTwo = 12350;
  span.warning.DistanceFrom = 105000;
  span.warning.DistanceTo = 106000;
  EXPECT_FALSE(GameCommandRoad().WouldAct(span));
  EXPECT_FALSE(GameCommandRoad().Execute(span, answer));
  SetExchangeMode(Exchange::Local);
  OperatorCommand cancel = read;
  cancel.kind = OperatorCommand::Kind::WarningCancel;
  cancel.warning = entry.record;
  EXPECT_FALSE(GameCommandRoad().Execute(cancel, answer));
  SetExchangeMode(Exchange::Server);
  ASSERT_TRUE(GameCommandRoad().Execute(cancel, answer));
  EXPECT_EQ(WarningsTableCount(), 0u);
  ClearWarningsTable();
}

}  // namespace
