// The peer exchange's formats and lookups inside one process: frames,
// the identify record, the splitter's damage handling, the settings forms
// and the reader's rules. The behaviour on the wire between processes is
// in peer_net_test.cpp.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Net/NxConn.h"
#include "Net/NxFrame.h"
#include "Net/TimeSync.h"
#include "NxInternal.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/ports.h"
#include "wl/testing.h"

namespace {

// The pointer borrows the string's own storage, so the string must outlive it and must not be
// resized while it is in use.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The 29 bytes are a 17-byte header, a 4-byte data checksum and 8 data bytes. The header starts
// with the mark 0xA7, then kind, length and number as little-endian 32-bit fields, which makes 13
// bytes, and ends with its own checksum. A frame without data carries no data checksum either,
// hence 17 for an empty acknowledgement.
TEST(NxFrame, AnEightByteTimeMessageIsTwentyNineBytes) {
  const uint32_t data[2] = {43200, 5};
  const std::string f = NxBuildFrame(4, 7, data, 8);
  ASSERT_EQ(f.size(), 29u);
  const uint8_t head[13] = {0xA7, 4, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(std::memcmp(f.data(), head, 13), 0);
  EXPECT_TRUE(NxHeaderValid(U(f)));
  EXPECT_TRUE(NxDataValid(U(f)));
  EXPECT_EQ(NxFrameLength(0), 17u);
  EXPECT_EQ(NxFrameSplit(U(f), f.size()).kind, NxSplit::Whole);
  EXPECT_EQ(NxBuildFrame(kNxKindAck, 3, nullptr, 0).size(), 17u);
}

// Offset 2 lies in the kind field, so flipping it breaks the header checksum. Offset 25 is the
// fifth data byte, since data starts at 21, so there the header still holds and the data check
// fails. The overlong header is stamped again after its length is changed, so its checksum is good
// and the length alone must get it refused.
TEST(NxFrame, TheSplitterWaitsTakesOrDropsToTheNextMark) {
  const std::string good = NxBuildFrame(1, 1, "abcdefgh", 8);
  std::string badHeader = good;
  badHeader[2] ^= 1;
  std::string badData = good;
  badData[25] ^= 1;
  std::string overlong = good.substr(0, 17);
  const uint32_t huge = 0x80000000u;
  std::memcpy(overlong.data() + 5, &huge, 4);
  NxStampFrame(reinterpret_cast<uint8_t*>(overlong.data()), 1);
  struct Case {
    const char* name;
    std::string bytes;
    NxSplit::Kind kind;
    size_t count;
  } cases[] = {
      {"short of a header", good.substr(0, 16), NxSplit::Incomplete, 0},
      {"short of its data", good.substr(0, 28), NxSplit::Incomplete, 0},
      {"whole, with more behind", good + good, NxSplit::Whole, 29},
      {"damaged header, next mark", badHeader + good, NxSplit::Drop, 29},
      {"damaged data, next mark", badData + good, NxSplit::Drop, 29},
      {"damaged, no mark behind", badHeader, NxSplit::Drop, 29},
      {"a length past every bound", overlong + good, NxSplit::Drop, 17},
  };
  // The count tells the caller how many bytes to erase from the front of its buffer. It is 0 while
  // more bytes are needed, 29 for a whole frame even with another behind it, and for a drop the
  // distance to the next mark, or the whole buffer when there is none. The overlong header gives
  // 17 because the good frame starts right behind it; waiting for 2^31 bytes would stall the
  // stream.
  for (const Case& c : cases) {
    const NxSplit s = NxFrameSplit(U(c.bytes), c.bytes.size());
    EXPECT_EQ(s.kind, c.kind) << c.name;
    EXPECT_EQ(s.count, c.count) << c.name;
  }
}

// The result is the number of stages passed: 0 for a wrong size, 1 when the text differs, 2 when
// the first checksum fails, 3 when the last one fails, 4 for a good record. Each damaged copy has
// one changed byte, so the value returned shows which check stopped it.
TEST(NxFrame, TheIdentifyRecordIsCheckedStageByStage) {
  const std::string id = NxBuildIdentify(9876, 0x3);
  ASSERT_EQ(id.size(), kNxIdentifySize);
  NxIdentify out;
  EXPECT_EQ(NxCheckIdentify(U(id), id.size(), out), 4);
  EXPECT_EQ(out.port, 9876);
  EXPECT_EQ(out.flags, 0x3u);
  std::string text = id, first = id, second = id;
  text[14] = 'X';     // inside "VUDA first"
  first[26] ^= 1;     // the port: the first checksum fails
  second[31] ^= 1;    // the last checksum itself
  EXPECT_EQ(NxCheckIdentify(U(id), 33, out), 0);
  EXPECT_EQ(NxCheckIdentify(U(text), text.size(), out), 1);
  EXPECT_EQ(NxCheckIdentify(U(first), first.size(), out), 2);
  EXPECT_EQ(NxCheckIdentify(U(second), second.size(), out), 3);
}

// The number is cut to 16 bits before it is judged: 70000 becomes 70000 - 65536 = 4464 and is
// accepted, while 65536 becomes 0, the value that turns the exchange off. A nonzero port below
// 1024, such as 80, is replaced by 9876.
TEST(NxSettings, ExchangePortAndKnownAddresses) {
  EXPECT_EQ(NxConn_PortFromText("0"), 0);
  EXPECT_EQ(NxConn_PortFromText(""), 0);
  EXPECT_EQ(NxConn_PortFromText("80"), 9876);
  EXPECT_EQ(NxConn_PortFromText("70000"), 4464);
  EXPECT_EQ(NxConn_PortFromText("65536"), 0);
  EXPECT_EQ(NxConn_PortFromText("5000"), 5000);

  struct Case {
    const char* value;
    bool taken;
    bool bad;
    uint32_t kinds;
    uint16_t port;
  } cases[] = {
      {"HEM>9876:10.0.0.5", true, false, 0x1, 9876},
      {"HEM,TRN>9876:10.0.0.5", true, false, 0x3, 9876},
      {"XYZ>1024:10.0.0.5", true, false, 0xFFFFFFFFu, 1024},
      {"1024:10.0.0.5", true, false, 0xFFFFFFFFu, 1024},
      {"1023:10.0.0.5", false, false, 0, 0},
      {"10.0.0.5", false, false, 0, 0},
      {"5000:host.example", false, true, 0, 0},
  };
  // A line can be passed over without being bad: a port below 1024 or a missing port leaves the
  // flag false, while a host name in place of a numeric address sets it. HEM gives bit 0x1 and
  // HEM,TRN gives 0x3; an unknown name or no name at all gives every bit. Address and port are
  // stored in network order, hence the ntohs.
  for (const Case& c : cases) {
    NxKnownAddress k;
    bool bad = false;
    EXPECT_EQ(NxParseKnownAddress(c.value, k, bad), c.taken) << c.value;
    EXPECT_EQ(bad, c.bad) << c.value;
    if (!c.taken) continue;
    EXPECT_EQ(k.kinds, c.kinds) << c.value;
    EXPECT_EQ(ntohs(k.id.port), c.port) << c.value;
    EXPECT_EQ(k.id.address, inet_addr("10.0.0.5")) << c.value;
  }
}

// A channel of the table as the thread makes it, over a socket that never
// opens: enough for the lookups and the reader.
class ChannelTable : public ::testing::Test {
 protected:
  // The table is global to the process, so channels left in it would show up in the next test.
  // They also hold plain pointers to the sockets in sockets_, so they must go before the members
  // are destroyed.
  ~ChannelTable() override {
    NxGuard guard(NxConnLock());
    Nx().channels.clear();
  }
  // remotePort is in host order and is the port that lookups match; the socket's own port stays
  // 4000. The returned reference survives later additions because the table holds pointers, but it
  // dangles once its channel is erased.
  CI_t& Add(uint16_t remotePort, const char* address = "10.0.0.9") {
    sockets_.push_back(std::make_unique<NxSocket>(io_));
    sockets_.back()->Address = {inet_addr(address), htons(4000)};
    auto c = std::make_unique<CI_t>();
    c->AccSock = sockets_.back().get();
    c->RemotePort = remotePort;
    NxGuard guard(NxConnLock());
    Nx().channels.push_back(std::move(c));
    return *Nx().channels.back();
  }
  // Declared before the sockets so that it is destroyed after them, since they refer to it.
  asio::io_context io_;
  std::vector<std::unique_ptr<NxSocket>> sockets_;
};

TEST_F(ChannelTable, TemporaryPortsAndLookups) {
  EXPECT_EQ(NxConn_TempPort(), 2);
  Add(2);
  Add(3);
  Add(4);
  EXPECT_EQ(NxConn_TempPort(), 5);
  CI_t& own = Add(9000);
  own.IamOwner = 1;
  Add(9000, "10.0.0.10");
  // Own channels answer only when asked for; the key is address and port.
  EXPECT_EQ(NxConn_FindChannel(inet_addr("10.0.0.10"), htons(9000), false), 4);
  EXPECT_EQ(NxConn_FindChannel(inet_addr("10.0.0.9"), htons(3), false), 1);
}

// With the whole range in use the answer is 0, meaning no number is free. Asking does not reserve
// a number: 300 is still free when 41 is released, and the answer becomes 41, the lower of the
// two.
TEST_F(ChannelTable, ATemporaryNumberComesFreeOnlyWhenItsChannelLeavesTheTable) {
  for (uint16_t p = kNxFirstTempPort; p <= kNxLastTempPort; ++p) Add(p);
  EXPECT_EQ(NxConn_TempPort(), 0);
  NxGuard guard(NxConnLock());
  auto& table = Nx().channels;
  auto at = [&](uint16_t port) {
    return std::find_if(table.begin(), table.end(), [port](const auto& c) { return c->RemotePort == port; });
  };
  // An absorbed record keeps its number until the thread removes it.
  (*at(300))->State = cis_ABSORBED;
  EXPECT_EQ(NxConn_TempPort(), 0);
  table.erase(at(300));
  EXPECT_EQ(NxConn_TempPort(), 300);
  table.erase(at(41));
  EXPECT_EQ(NxConn_TempPort(), 41);
}

// The total covers the whole process, so the test compares against its starting value. With frames
// of 29 bytes it goes from 2 * 29 + 5 = 63 to 53 after ten are erased, then to 24 once the reader
// takes the group of 29, and back to the start when the channels are destroyed.
TEST_F(ChannelTable, TheBytesHeldForAllPeersAreCountedUntilTheirChannelGoes) {
  const size_t before = NxHeldBytes::Total();
  CI_t& a = Add(61001);
  CI_t& b = Add(61002);
  const std::string f = NxBuildFrame(1, 1, "12345678", 8);
  a.RecvBuffer.insert(a.RecvBuffer.end(), f.begin(), f.end());
  b.GroupBuffer.insert(b.GroupBuffer.end(), f.begin(), f.end());
  b.SendRing.insert(b.SendRing.end(), f.begin(), f.begin() + 5);
  EXPECT_EQ(NxHeldBytes::Total(), before + 2 * f.size() + 5);
  EXPECT_GE(NxHeldBytes::Peak(), NxHeldBytes::Total());
  a.RecvBuffer.erase(a.RecvBuffer.begin(), a.RecvBuffer.begin() + 10);
  b.RecvBuffer.Append(a.RecvBuffer);  // as a merge moves them: the count stays
  EXPECT_EQ(NxHeldBytes::Total(), before + 2 * f.size() - 10 + 5);
  EXPECT_EQ(b.Message_Group_Take().size(), f.size());  // the reader's block is the reader's
  EXPECT_EQ(NxHeldBytes::Total(), before + f.size() - 10 + 5);
  {
    NxGuard guard(NxConnLock());
    Nx().channels.clear();
  }
  EXPECT_EQ(NxHeldBytes::Total(), before);
}

// Buffer sizes are given in megabytes and silences in seconds. Besides the defaults and the floor
// there are upper limits: 65536 megabytes and 86400000 ms, which is one day. The size_t cast keeps
// 65536 << 20 from overflowing a 32-bit int.
TEST(NxSettings, TheBoundsOfAllPeersTakeTheirDefaultsAndFloors) {
  const struct {
    const char* text;
    size_t cap;
  } caps[] = {{"", kNxDefaultBufferCap}, {"0", kNxDefaultBufferCap}, {"abc", kNxDefaultBufferCap},
              {"32", 32u << 20}, {"999999", size_t(65536) << 20}};
  for (const auto& c : caps) EXPECT_EQ(NxBufferCapFromText(c.text), c.cap) << c.text;
  const struct {
    const char* text;
    uint32_t ms;
  } silences[] = {{"", kNxDefaultSilenceMs}, {"1", kNxMinSilenceMs}, {"30", 30000}, {"9999999", 86400000}};
  for (const auto& c : silences) EXPECT_EQ(NxSilenceFromText(c.text), c.ms) << c.text;
}

// A peek marks the message it shows, and the next peek drops a marked message before showing the
// one behind it. A read takes the marked message instead, so the peek after it shows kind 5 rather
// than dropping it.
TEST_F(ChannelTable, AMessageLookedAtAndLeftIsDroppedAtTheNextLook) {
  CI_t& c = Add(9100);
  c.Flags = 0x2;
  for (uint32_t kind : {4u, 2u, 5u}) {
    const std::string f = NxBuildFrame(kind, 1, "12345678", 8);
    c.GroupBuffer.insert(c.GroupBuffer.end(), f.begin(), f.end());
  }
  const uint32_t a = inet_addr("10.0.0.9");
  const uint16_t p = htons(9100);
  EXPECT_EQ(NxPeerState(a, p), 0x2u);
  uint32_t kind = 0;
  ASSERT_TRUE(NxConn_Peek(a, p, kind));
  EXPECT_EQ(kind, 4u);
  // A handler that does not take kind 4 cannot make the loop spin on it.
  ASSERT_TRUE(NxConn_Peek(a, p, kind));
  EXPECT_EQ(kind, 2u);
  uint32_t readKind = 0;
  EXPECT_EQ(NxConn_Read_Single(a, p, &readKind), (std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(readKind, 2u);
  ASSERT_TRUE(NxConn_Peek(a, p, kind));
  EXPECT_EQ(kind, 5u);
  NxConn_Read_Single(a, p, nullptr);
  EXPECT_FALSE(NxConn_Peek(a, p, kind));
  EXPECT_TRUE(c.GroupBuffer.empty());
}

// A write uses the group up even when it fails for want of a channel, so the later Add is refused.
// Writing an empty group succeeds, as there is nothing to deliver.
TEST(NxInterface, AGroupIsWrittenOnceAndGoesNowhereWithoutAChannel) {
  NxConnInterface out;
  EXPECT_TRUE(out.Add(inet_addr("10.0.0.1"), htons(5000), "abc", 3, 1));
  EXPECT_FALSE(NxConn_Write(out, inet_addr("10.0.0.1"), htons(5000), false));
  EXPECT_FALSE(out.Add(inet_addr("10.0.0.1"), htons(5000), "abc", 3, 1));
  NxConnInterface nothing;
  EXPECT_TRUE(NxConn_Write(nothing, inet_addr("10.0.0.1"), htons(5000), true));
}

class SettingsFolder : public ::testing::Test {
 protected:
  SettingsFolder() {
    dir_ = std::filesystem::temp_directory_path() / ("nx_unit_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    SetErrorFolder(dir_.string());
  }
  ~SettingsFolder() override {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The temporary stream closes at the end of its statement, so the file is complete before the
  // profile is pointed at it. A failed assertion here leaves only this helper; the calling test
  // goes on.
  void Use(const std::string& bytes) {
    const auto p = dir_ / ("s" + std::to_string(n_++) + ".ini");
    std::ofstream(p, std::ios::binary) << bytes;
    ASSERT_TRUE(ProfileSetFile(p.string().c_str()));
  }
  std::filesystem::path dir_;
  int n_ = 0;
};

// A port of 0 and a missing key both keep the thread from starting. Init also returns false while
// the thread runs, and Shutdown returns false when there is nothing to stop.
TEST_F(SettingsFolder, NoExchangePortNoThreadAndOneThreadAtMost) {
  Use("[СвязьГИД]\nПорт_Обмена=0\n");
  EXPECT_FALSE(NxConn_Init());
  EXPECT_FALSE(NxConn_IsRunning());
  Use("[настройка]\nРежим=x\n");
  EXPECT_FALSE(NxConn_Init());
  const uint16_t port = testsupport::ReservedPortBlock();
  Use("[СвязьГИД]\nПорт_Обмена=" + std::to_string(port) + "\n");
  ASSERT_TRUE(NxConn_Init());
  EXPECT_TRUE(NxConn_IsRunning());
  EXPECT_EQ(NxConn_OwnPort(), port);
  EXPECT_FALSE(NxConn_Init());
  EXPECT_TRUE(NxConn_Shutdown());
  EXPECT_FALSE(NxConn_IsRunning());
  EXPECT_FALSE(NxConn_Shutdown());
}

TEST_F(SettingsFolder, AConnectionHandedOverByAnotherThreadIsIdentified) {
  const uint16_t port = static_cast<uint16_t>(testsupport::ReservedPortBlock() + 1);
  Use("[СвязьГИД]\nПорт_Обмена=" + std::to_string(port) + "\n");
  ASSERT_TRUE(NxConn_Init());
  // A connected pair on loopback: one end goes to the layer from a thread
  // of its own, as the teacher's notification thread hands its pupils over.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is still 0 here, so the system picks a free one, and getsockname must fetch it before
  // the connect below.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const int ours = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(ours, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const int theirs = accept(listener, nullptr, nullptr);
  // The layer takes over this descriptor, so the test closes its own end and the listener but not
  // this one.
  std::thread([theirs] { NxThread()->HandOverConnection(theirs); }).join();
  // The time limit makes a missing identify record fail the test instead of blocking it.
  timeval tv{3, 0};
  setsockopt(ours, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  uint8_t bytes[64];
  const ssize_t n = recv(ours, bytes, 55, MSG_WAITALL);
  ASSERT_EQ(n, 55);
  NxIdentify id;
  // The 55 bytes are 17 of header, 4 of data checksum and 34 of identify record, which therefore
  // starts at offset 21.
  EXPECT_EQ(NxCheckIdentify(bytes + 21, 34, id), 4);
  EXPECT_EQ(id.port, port);
  close(ours);
  close(listener);
  EXPECT_TRUE(NxConn_Shutdown());
}

TEST_F(SettingsFolder, ATimeSyncPortBelow1024ShowsTheBoxAndSynchronisesNothing) {
  int boxes = 0;
  // The hook answers in place of a real box, so the constructor does not wait for a user. It
  // refers to a local counter and must be removed before the test returns.
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord&) {
    ++boxes;
    return wl::IDOK;
  });
  Use("[СвязьГИД]\nСинхронизацияВремени=главный 80\n");
  TimeSyncSocket low;
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(low.IsMaster());
  EXPECT_FALSE(low.IsSlave());
  const uint16_t port = static_cast<uint16_t>(testsupport::ReservedPortBlock() + 2);
  Use("[СвязьГИД]\nСинхронизацияВремени=ведомый, порт " + std::to_string(port) + "\n");
  TimeSyncSocket slave;
  EXPECT_TRUE(slave.IsSlave());
  EXPECT_EQ(slave.Port(), port);
  EXPECT_EQ(boxes, 1);
  wl::testing::SetMessageBoxHook(nullptr);
}

// The size must match exactly: three 32-bit words, with one byte less or more refused.
TEST(TimeSyncDatagramTest, OnlyTwelveBytesAreADatagram) {
  const uint32_t words[3] = {3600, 4, 9};
  TimeSyncDatagram d;
  ASSERT_TRUE(ReadTimeSyncDatagram(reinterpret_cast<const uint8_t*>(words), 12, d));
  EXPECT_EQ(d.gameTime, 3600u);
  EXPECT_EQ(d.speed, 4u);
  EXPECT_EQ(d.counter, 9u);
  EXPECT_FALSE(ReadTimeSyncDatagram(reinterpret_cast<const uint8_t*>(words), 11, d));
  EXPECT_FALSE(ReadTimeSyncDatagram(reinterpret_cast<const uint8_t*>(words), 13, d));
}

}  // namespace
