// The Yug link against scripted clients on loopback: the data messages the
// link builds from the model memory, their spread over the period, the
// receipts, resends and losses on the test's clock, and the commands the
// clients send.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstring>
#include <string>
#include <vector>

#include "ExtIo/ExtYugLink.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "Tu/ActiveStations.h"
#include "engine/CommandRoad.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The low byte comes first, as in the message numbers and lengths on the Yug line: bytes 0x00 0x01
// read as 256.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Takes its bytes by value and appends the sum of all of them, so the sum is the last byte of a
// message and never covers itself.
Bytes WithSum(Bytes b) {
  b.push_back(ExtIoSum(b.data(), b.size()));
  return b;
}
// A command 'P' 'U' as a client sends it.
Bytes Command(uint16_t number, uint8_t station, uint32_t code) {
  // Twelve bytes with the sum: the number and the code go low byte first, so code 0x00A1B2C3
  // travels as C3 B2 A1 00 in bytes 7 to 10.
  return WithSum({'P', 'U', static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), station, 0, 0,
                  static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code >> 16),
                  static_cast<uint8_t>(code >> 24)});
}
// A receipt is five bytes and repeats the number of the message it confirms: type 'd' answers a
// data message, type 'u' a command.
Bytes Receipt(uint8_t type, uint16_t number) {
  return WithSum({'P', type, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A scripted Yug client: connects on loopback and splits what comes into
// data messages (by their length, every sum checked) and receipts.
class YugClient {
 public:
  // A successful connect only means that the system completed the connection; the link's thread
  // may not have accepted it yet. Tests therefore wait for the link's own client count before they
  // rely on this client.
  explicit YugClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~YugClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const Bytes& bytes) {
    // MSG_NOSIGNAL turns a send to a closed connection into a failed assertion instead of a
    // SIGPIPE that would end the whole test program.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Works in two stages: it drains the socket into buffer_, then cuts whole messages off the
  // front. An unfinished message stays in buffer_ for the next call. A failed assertion leaves
  // this method only, with the bad bytes still in the buffer.
  void Take() {
    uint8_t chunk[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // The zero timeout means this never blocks, so the accessors below can be polled inside a
      // wait condition.
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      // Zero is an orderly close by the link and a negative value is an error; both count as
      // closed. Bytes received before that are still parsed below.
      if (got <= 0) {
        closed_ = true;
        break;
      }
      buffer_.insert(buffer_.end(), chunk, chunk + got);
    }
    // Five bytes is a whole receipt, the shortest message there is, so the type and the receipt's
    // sum can be read without a further length check.
    while (buffer_.size() >= 5) {
      ASSERT_EQ(buffer_[0], 'P');
      if (buffer_[1] == 'd' || buffer_[1] == 'u') {
        ASSERT_EQ(ExtIoSum(buffer_.data(), 4), buffer_[4]) << "receipt sum";
        receipts_.emplace_back(buffer_.begin(), buffer_.begin() + 5);
        buffer_.erase(buffer_.begin(), buffer_.begin() + 5);
        continue;
      }
      ASSERT_EQ(buffer_[1], 'D');
      // The length field sits in bytes 9 and 10, so it can be read only once 11 bytes are there.
      if (buffer_.size() < 11) break;
      // Eleven header bytes and one sum byte surround the data: a length field of 256 gives a
      // message of 268 bytes, and 0 gives 12.
      const size_t length = Le16(&buffer_[9]) + 12u;
      if (buffer_.size() < length) break;
      ASSERT_EQ(ExtIoSum(buffer_.data(), length - 1), buffer_[length - 1]) << "data sum";
      messages_.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    }
  }
  // The comma operator reads the socket first, then returns the list. The reference is to the live
  // member, which grows at a later call.
  const std::vector<Bytes>& Messages() { return Take(), messages_; }
  const std::vector<Bytes>& Receipts() { return Take(), receipts_; }
  // The station numbers of the messages so far.
  std::vector<int> Stations() {
    std::vector<int> out;
    for (const Bytes& m : Messages()) out.push_back(m[4]);
    return out;
  }
  std::string Describe() {
    std::string s;
    for (const Bytes& m : Messages()) s += "D" + std::to_string(Le16(&m[2])) + "/st" + std::to_string(m[4]) + " ";
    // The receipts are read directly because the Messages() call above has already taken whatever
    // was waiting.
    return s + "(" + std::to_string(receipts_.size()) + " receipts)" + (closed_ ? " closed" : "");
  }
  bool Closed() { return Take(), closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  Bytes buffer_;
  std::vector<Bytes> messages_, receipts_;
};

// The commands the link hands on, as the test sees them.
class RecordingCommands : public ExtYugCommands {
 public:
  // Records every command offered, refused ones too, so the size of decoded counts the commands
  // the link has processed. Only kBad is refused, and only it fills in the message.
  bool Decode(int32_t station, uint32_t code, std::string& message) override {
    decoded.push_back({station, code});
    if (code == kBad) message = "нет такой команды";
    return code != kBad;
  }
  void Execute(const std::string& client) override {
    // Execute is given no station or code, so the last decoded command stands for it. This holds
    // only while the link executes a command before it decodes the next.
    executed.push_back(decoded.back());
    clients.push_back(client);
  }
  void Relay(int32_t station, uint32_t code) override { relayed.push_back({station, code}); }
  static constexpr uint32_t kBad = 0xDEAD;
  std::vector<std::pair<int32_t, uint32_t>> decoded, executed, relayed;
  std::vector<std::string> clients;
};

// The fixture drives the link by hand: tests advance now_, call Poll and CommandCheck on their own
// thread, and watch the link's thread through its counters and through clients on loopback.
class ExtYugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    // Object ranges include both ends: Первая owns objects 1 to 10 and Вторая 11 to 40. Settings,
    // BuildData and StationChanged use the codes 1234 and 5678, while messages and commands carry
    // the numbers 1 and 2.
    StationTable() = {Station("Первая", 1234, 1, 1, 10), Station("Вторая", 5678, 2, 11, 40)};
    ResetStationIdentityCaches();
    ModelMemory::Instance().SetCount(64);
    SetAllStationsActive();
    link_.SetCommands(&commands_);
  }
  void TearDown() override {
    // The link stops before the station table is emptied, so its thread is no longer running when
    // the shared tables change.
    link_.Stop();
    StationTable().clear();
    ResetStationIdentityCaches();
    // Some tests install a hook that writes to a string of their own; without this it would stay
    // installed for the tests that follow.
    SetMessageBarHook(nullptr);
  }
  static StationRecord Station(const char* name, int32_t code, uint8_t number, int32_t first, int32_t last) {
    StationRecord s{};
    std::strcpy(s.StationName, name);
    s.EsrCode = code;
    s.Number = number;
    s.FirstIndex = first;
    s.LastIndex = last;
    return s;
  }
  // Each call rewrites the whole settings file. The extra text comes last, so it can open sections
  // of its own after the exchange section.
  void UseSettings(const std::string& section, const std::string& more = "") {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[Обмен с внешними АРМ]\r\n" + section + more).c_str()));
  }
  // An exported object (outside-transfer flag bit 0) of a width and state.
  static void Object(uint32_t index, uint8_t width, uint8_t state, uint8_t exported = 1) {
    // The index must stay below the 64 objects that SetUp reserves.
    ModelMemory& m = ModelMemory::Instance();
    m.BitCounts()[index] = width;
    m.StateView()[index] = state;
    m.ExportFlags()[index] = exported;
  }
  void StartLink(const std::string& list = "1234", const std::string& more = "") {
    // Port 0 lets the system choose a free port, so clients must ask the thread for the real one.
    UseSettings("ПротоколЮг=1\r\nСобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=" + list + "\r\n", more);
    ASSERT_TRUE(link_.Init());
    ASSERT_NE(link_.Thread(), nullptr);
    ASSERT_NE(link_.Thread()->Port(), 0);
  }
  void WaitClients(size_t n) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Clients() == n; }, "the link's clients",
                                       [&] { return std::to_string(link_.Thread()->Clients()); }));
  }
  // Waits until the thread has made a whole pass on the clock as it is.
  void Settle() {
    // The pass under way may have begun before the caller's last change. Two steps of the counter
    // always enclose one pass that ran wholly after this call.
    const uint64_t from = link_.Thread()->Passes();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Passes() >= from + 2; }, "a pass of the thread",
                                       [&] { return std::to_string(link_.Thread()->Passes() - from); }));
  }
  // Polls until the link has taken a received command (or none is left).
  void CheckCommands(size_t decoded) {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          // Commands reach commands_ only through this call, on the test's thread, so the wait has
          // to make it itself. Once the wait succeeds, the call has returned and its effects can
          // be checked.
          link_.CommandCheck();
          return commands_.decoded.size() >= decoded;
        },
        "commands decoded", [&] { return std::to_string(commands_.decoded.size()); }));
  }

  testsupport::TempFolder folder_{"extyug"};
  GameSlots game_;
  // Atomic because the link's thread may read the clock while the test advances it.
  std::atomic<uint32_t> now_{100001};
  RecordingCommands commands_;
  // Declared last so that it is destroyed first, while the clock and the command recorder it
  // points to still exist.
  ExtYugLink link_{[this] { return now_.load(); }};
};

// Positions fill from the low bit up. In a width-2 object state bit 1 goes to the lower bit and
// state bit 0 to the upper one. In the second case 0x02 gives 0x01, 0x83 gives 0x0C, 0x80 gives
// nothing and 0x81 gives 0x80, together 0x8D. The flash image holds the same bits for objects with
// state bit 7 set, here 0x8C.
TEST(ExtYugImage, PacksExportedObjectsByWidthAndState) {
  struct Case {
    Bytes states, widths, exported;
    std::vector<uint32_t> aliases;
    Bytes state, flash;
    size_t used;
  } cases[] = {
      // Ten width-2 objects in state 0x01: 0, 1 each.
      {Bytes(10, 0x01), Bytes(10, 2), Bytes(10, 1), std::vector<uint32_t>(10, 0), {0xAA, 0xAA, 0x0A}, {0, 0, 0}, 3},
      // Width 2: 0x02 is 1, 0; 0x83 flashes both; 0x80 is nothing.
      {{0x02, 0x83, 0x80, 0x81}, {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0x8D, 0, 0}, {0x8C, 0, 0}, 1},
      // Width 1: 0x01 and 0x81 one bit each, states with bit 1 no bit at all.
      {{0x01, 0x02, 0x81, 0x00}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0x03, 0, 0}, {0x02, 0, 0}, 1},
      // An alias, an object not exported and a width-0 object take no position.
      {{0x01, 0x01, 0x01, 0x01}, {2, 2, 0, 2}, {1, 0, 1, 1}, {5, 0, 0, 0}, {0x02, 0, 0}, {0, 0, 0}, 1},
      // Nothing placed: nothing used.
      {{0x01}, {2}, {0}, {0}, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Bytes buffer(6, 0);
    // The last argument is the size of one image: the buffer holds the state image in its first
    // three bytes and the flash image in the next three.
    const size_t used = ExtYugPackImages(c.states.data(), c.widths.data(), c.exported.data(), c.aliases.data(),
                                         c.states.size(), buffer.data(), 3);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), c.state);
    EXPECT_EQ(Bytes(buffer.begin() + 3, buffer.end()), c.flash);
  }
  // Image lengths round up to whole blocks of 128 bytes: 128 still fits in one block, 129 takes
  // two.
  EXPECT_EQ(ExtYugImageLength(1), 128u);
  EXPECT_EQ(ExtYugImageLength(128), 128u);
  EXPECT_EQ(ExtYugImageLength(129), 256u);
}

// Ten width-2 objects fill 20 bits, which makes the bytes AA AA 0A; the rest of the 128-byte image
// stays zero. BuildData works without Init, so no thread or client is needed here.
TEST_F(ExtYugTest, DataMessageOfAnActiveStation) {
  for (uint32_t i = 1; i <= 10; ++i) Object(i, 2, 0x01);
  UseSettings("");
  const Bytes m = link_.BuildData(1234);
  ASSERT_EQ(m.size(), 268u);
  EXPECT_EQ(m[0], 'P');
  EXPECT_EQ(m[1], 'D');
  EXPECT_EQ(Le16(&m[2]), 1);
  EXPECT_EQ(m[4], 1) << "the station number";
  EXPECT_EQ(Le16(&m[9]), 256) << "m = twice the image length";
  Bytes state(128, 0);
  state[0] = state[1] = 0xAA;
  state[2] = 0x0A;
  EXPECT_EQ(Bytes(m.begin() + 11, m.begin() + 139), state);
  EXPECT_EQ(Bytes(m.begin() + 139, m.begin() + 267), Bytes(128, 0)) << "no flashing object";
  EXPECT_EQ(m.back(), ExtIoSum(m.data(), 267));
  // This second build takes the next number although the first message was never sent. The
  // temporary message lives to the end of the statement, so the pointer into it is valid.
  EXPECT_EQ(Le16(&link_.BuildData(1234)[2]), 2) << "the number grows per message";
  EXPECT_TRUE(link_.BuildData(4321).empty()) << "no such station";
}

TEST_F(ExtYugTest, InactiveStationSendsAnEmptyMessageUnlessTheSettingSaysNot) {
  for (uint32_t i = 11; i <= 20; ++i) Object(i, 2, 0x01);
  // Activity is set by station number 2, while the message below is asked for by code 5678.
  SetStationActive(2, false);
  ASSERT_EQ(TakeStationActivityChange(false), 2);
  UseSettings("");
  const Bytes m = link_.BuildData(5678);
  ASSERT_EQ(m.size(), 12u);
  EXPECT_EQ(m[4], 2);
  EXPECT_EQ(Le16(&m[9]), 0);
  EXPECT_EQ(m[11], ExtIoSum(m.data(), 11));

  // A second link is used under the changed setting, so this half does not depend on anything
  // link_ kept from the first.
  ExtYugLink other{[this] { return now_.load(); }};
  UseSettings("Сообщения_длины_0=0\r\n");
  EXPECT_TRUE(other.BuildData(5678).empty());
  EXPECT_TRUE(other.BuildData(1234).empty()) << "an active station without exported objects places nothing";
  Object(1, 1, 0x01);
  // One width-1 object is enough for two full 128-byte images, hence 268 bytes.
  EXPECT_EQ(other.BuildData(1234).size(), 128u * 2 + 12);
}

TEST_F(ExtYugTest, StartNeedsTheProtocolTheAddressAndAList) {
  struct Case {
    std::string settings;
    bool active;
  } cases[] = {
      {"СобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=1234\r\n", false},
      {"ПротоколЮг=1\r\nСписокПередачи=1234\r\n", false},
      {"ПротоколЮг=1\r\nСобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=\r\n", false},
      {"ПротоколЮг=1\r\nСобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=5678;1234,5678 0 99\r\n", true},
  };
  for (const Case& c : cases) {
    // A new link for each case, so that a refused start cannot influence the next one.
    ExtYugLink link{[this] { return now_.load(); }};
    UseSettings(c.settings);
    EXPECT_EQ(link.Init(), c.active) << c.settings;
    if (!c.active) continue;
    // Ascending codes, once each; 0 and unknown codes left out.
    ASSERT_EQ(link.Stations().size(), 2u);
    EXPECT_EQ(qz::Value(link.Stations()[0].station), 1234);
    EXPECT_EQ(qz::Value(link.Stations()[1].station), 5678);
    // Without the external-trainer setting the normal period applies; the trainer mode has a
    // period of its own.
    EXPECT_EQ(link.Period(), kYugPeriodMs);
    link.Stop();
  }
}

// The offset says how many leading bytes can be dropped. An unfinished message that may still
// become valid keeps its own start; when nothing fits, only the last byte is kept, as with the 2
// for "abc".
TEST(ExtYugScan, FindsTheFirstPlausibleMessage) {
  const Bytes command = Command(3, 1, 0x1234);
  Bytes badCommand = command;
  // One flipped bit in the sum makes the whole command implausible.
  badCommand.back() ^= 1;
  const Bytes data = WithSum({'P', 'D', 1, 0, 1, 0, 0, 0, 0, 2, 0, 0xAA, 0x00});
  // The length bytes FE FF read as -2 in signed 16 bits.
  Bytes negative = {'P', 'D', 1, 0, 1, 0, 0, 0, 0, 0xFE, 0xFF, 0};
  struct Case {
    Bytes bytes;
    size_t offset;
  } cases[] = {
      {Cat({'x', 'P'}, command), 2},
      {badCommand, badCommand.size() - 1},
      {Cat({'P', 'u', 1, 0, 0x76}, Receipt('d', 1)), 5},  // a 'u' is no start
      {Receipt('d', 9), 0},
      {Bytes{'P', 'd', 1}, 0},  // too short to judge: waits
      {Cat({'q'}, data), 1},
      {Bytes(data.begin(), data.end() - 1), 0},  // its last byte still to come
      {negative, negative.size() - 1},           // a negative length is no message
      {Bytes{'a', 'b', 'c'}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtYugScanFrame(c.bytes.data(), c.bytes.size()), c.offset);
}

TEST_F(ExtYugTest, AfterAClientConnectsEveryStationGoesOutWithinThePeriodEvenlySpread) {
  // Each station gets one exported object, so both messages carry images.
  Object(1, 2, 0x01);
  Object(11, 2, 0x02);
  StartLink("1234 5678");
  YugClient client(link_.Thread()->Port());
  ASSERT_TRUE(client.Connected());
  WaitClients(1);
  link_.Poll();  // spreads the deadlines: P / 2 and P on
  // One millisecond before half the period: with two stations the first deadline is P / 2, so
  // nothing may go out yet.
  now_ += kYugPeriodMs / 2 - 1;
  link_.Poll();
  Settle();
  EXPECT_TRUE(client.Messages().empty()) << client.Describe();
  now_ += 1;
  link_.Poll();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Messages().size() == 1; }, "the first station",
                                     [&] { return client.Describe(); }));
  client.Send(Receipt('d', 1));
  Settle();  // the receipt taken: the next station's message goes at once
  now_ += kYugPeriodMs / 2;
  link_.Poll();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Messages().size() == 2; }, "the second station",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Stations(), (std::vector<int>{1, 2}));
  EXPECT_EQ(client.Messages()[1][11], 0x01) << "Вторая's object in state 0x02 is 1, 0";
  // A change goes at once, before its deadline.
  client.Send(Receipt('d', 2));
  Settle();  // the receipt taken, as above
  // The station's next periodic deadline is still ahead, so a third message can only come from
  // this notice.
  link_.StationChanged(5678);
  link_.Poll();
  // The client's timer, running from its receipt, takes it.
  now_ += 1000;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Messages().size() == 3; }, "the changed station",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Stations().back(), 2);
}

// One send and four resends follow each other at 1000 ms; the message counts as lost only when a
// further 1000 ms pass after the fifth send.
TEST_F(ExtYugTest, UnconfirmedMessageIsSentFiveTimesThenCountedLost) {
  StartLink();
  YugClient client(link_.Thread()->Port());
  WaitClients(1);
  link_.StationChanged(1234);
  link_.Poll();
  for (size_t sends = 1; sends <= 5; ++sends) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Messages().size() == sends; },
                                       "send " + std::to_string(sends), [&] { return client.Describe(); }));
    // A 'u' receipt confirms nothing.
    client.Send(Receipt('u', 1));
    // The thread takes the 'u' receipt while the clock stands still, so the receipt has been
    // handled before the next resend falls due.
    Settle();
    now_ += 1000;
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->LostTotal() == 1; }, "one message lost",
                                     [&] { return std::to_string(link_.Thread()->LostTotal()); }));
  // Resends keep the number of the first send, so a client can recognise them as the same message.
  for (const Bytes& m : client.Messages()) EXPECT_EQ(Le16(&m[2]), 1);
}

// Equal numbers are not filtered out: command 7 comes twice and gives two receipts and two
// executions. The stray 'P' before the first command and the receipt for number 99, which was
// never sent, change nothing.
TEST_F(ExtYugTest, CommandIsConfirmedAndHandedOnEveryTimeItComes) {
  StartLink("1234", "[настройка]\r\nЛК.ВнешнийТренажер=1\r\n");
  EXPECT_EQ(link_.Period(), kYugTrainerPeriodMs);
  YugClient client(link_.Thread()->Port());
  WaitClients(1);
  // Noise, a command, the same command again, a receipt of nothing.
  client.Send(Cat(Cat(Cat({0x00, 'P'}, Command(7, 1, 0x00A1B2C3)), Command(7, 1, 0x00A1B2C3)), Receipt('d', 99)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Receipts().size() == 2; }, "two 'u' receipts",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Receipts()[0], Receipt('u', 7));
  EXPECT_EQ(client.Receipts()[1], Receipt('u', 7));
  CheckCommands(2);
  // One more check after both commands were taken, so that a third execution would show in the
  // lists below.
  link_.CommandCheck();
  const std::vector<std::pair<int32_t, uint32_t>> twice{{1, 0x00A1B2C3}, {1, 0x00A1B2C3}};
  EXPECT_EQ(commands_.executed, twice) << "executed twice in the external-trainer mode";
  EXPECT_EQ(commands_.clients, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"})) << "the sender is the caller";
  EXPECT_TRUE(commands_.relayed.empty());
}

// The road admits the link's commands on the stations of its list only,
// and none once it stopped.
TEST_F(ExtYugTest, TheRoadAdmitsTheLinksCommandsOnItsStationsOnly) {
  const RoadCaller link = RoadCaller::OutsideLinkAt("127.0.0.1");
  // The road is asked by station number, while the link's list holds codes: 1 stands for 1234 and
  // 2 for 5678.
  const auto admits = [&](int32_t station) {
    RoadCall call;
    call.stations = {station};
    return CommandRoad::Admits(link, call);
  };
  // Where this workstation's own control is not asked (the field's
  // workstation): the list alone decides.
  SetExchangeMode(Exchange::Field);
  StartLink("1234, 99");
  EXPECT_TRUE(admits(1));
  EXPECT_FALSE(admits(2)) << "5678 is not in the list";
  link_.Stop();
  EXPECT_FALSE(admits(1));
  // The same link object starts again with a new list, which replaces the old one: station 1 is
  // now refused.
  StartLink("5678");
  EXPECT_FALSE(admits(1));
  EXPECT_TRUE(admits(2));
}

TEST_F(ExtYugTest, CommandThatFailsToDecodeIsNeverExecuted) {
  // Static so that the lambda below can write to it without a capture. It outlives the test body,
  // hence the clear before use.
  static std::string shown;
  shown.clear();
  SetMessageBarHook([](const std::string& text) { shown = text; });
  struct Case {
    const char* settings;
    std::string shown;
    size_t relayed;
  } cases[] = {
      // The check on (its default): the message bar says why.
      {"[настройка]\r\nЛК.ВнешнийТренажер=1\r\n", "Ошибка в команде: нет такой команды (команда DEAD)", 0},
      {"", "Ошибка в команде: нет такой команды (команда DEAD)", 0},
      // The check off: toward the field the raw code still goes; in the
      // external-trainer mode nothing happens.
      {"[управление]\r\nПроверкаКомандИзвне=0\r\n", "", 1},
      {"[управление]\r\nПроверкаКомандИзвне=0\r\n[настройка]\r\nЛК.ВнешнийТренажер=1\r\n", "", 0},
  };
  for (const Case& c : cases) {
    shown.clear();
    // Assigning over the recorder empties its lists but keeps its address, so the pointer given to
    // the link in SetUp stays valid.
    commands_ = RecordingCommands();
    StartLink("1234", c.settings);
    YugClient client(link_.Thread()->Port());
    WaitClients(1);
    client.Send(Command(1, 1, RecordingCommands::kBad));
    CheckCommands(1);
    EXPECT_EQ(shown, c.shown) << c.settings;
    EXPECT_TRUE(commands_.executed.empty()) << c.settings;
    EXPECT_EQ(commands_.relayed.size(), c.relayed) << c.settings;
    // The link must be stopped here so that the next case starts it anew with its own settings.
    link_.Stop();
  }
  // A good command toward the field is relayed raw.
  commands_ = RecordingCommands();
  // No extra settings: the external-trainer mode is off, so a command that decodes is relayed and
  // not executed.
  StartLink("1234");
  YugClient client(link_.Thread()->Port());
  WaitClients(1);
  client.Send(Command(2, 1, 0x4711));
  CheckCommands(1);
  EXPECT_EQ(commands_.relayed, (std::vector<std::pair<int32_t, uint32_t>>{{1, 0x4711}}));
  EXPECT_TRUE(commands_.executed.empty());
  // Only to a station of the link's list: 5678 (number 2) is not in it.
  client.Send(Command(3, 2, 0x4712));
  // The refused command is still decoded, which is why the count reaches 2 while relayed stays at
  // 1.
  CheckCommands(2);
  EXPECT_EQ(commands_.relayed.size(), 1u);
  EXPECT_NE(folder_.Read("serious.err").find("Команда внешнего АРМ 127.0.0.1 отвергнута: нет прав"), std::string::npos);
}

TEST_F(ExtYugTest, TheProgramsDecoderRefusesACommandWhileTelecontrolIsOff) {
  static std::string shown;
  shown.clear();
  SetMessageBarHook([](const std::string& text) { shown = text; });
  // The program's own command handling: the stations' command tables.
  ExtYugLink link{[this] { return now_.load(); }};
  // This local link never gets SetCommands, so the recorder of the fixture sees nothing and the
  // result shows only on the message bar.
  UseSettings("ПротоколЮг=1\r\nСобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=1234\r\n",
              "[настройка]\r\nЛК.ВнешнийТренажер=1\r\n");
  ASSERT_TRUE(link.Init());
  YugClient client(link.Thread()->Port());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link.Thread()->Clients() == 1; }, "the client"));
  client.Send(Command(5, 1, 0xA1B2));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        link.CommandCheck();
        return !shown.empty();
      },
      "the message bar", [&] { return client.Describe(); }));
  EXPECT_EQ(shown, "Ошибка в команде: телеуправление не включено (команда A1B2)");
  link.Stop();
}

TEST_F(ExtYugTest, ThreadStartsOverAfterAFailureOnTheSamePort) {
  StartLink();
  const uint16_t port = link_.Thread()->Port();
  // The old client keeps its end open, so Closed() can turn true only because the link closed the
  // connection.
  auto first = std::make_unique<YugClient>(port);
  WaitClients(1);
  link_.Thread()->FailNextPass();
  // All three conditions are needed: the restart count alone does not show that the port is
  // listening again or that the old connection is gone.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return link_.Thread()->Restarts() == 1 && link_.Thread()->Listening() && first->Closed(); },
                                     "the restart, its old client closed",
                                     [&] { return std::to_string(link_.Thread()->Restarts()); }));
  // The trace is flushed first so that the line is in the file when it is read.
  DebugTrace().Flush();
  EXPECT_NE(folder_.Read("system.dbg").find("Вылет в ExtYug_Thread 234"), std::string::npos);
  // Uses the port number saved before the failure, so connecting proves that the restarted thread
  // kept its port.
  YugClient again(port);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Clients() == 1; }, "a client after the restart",
                                     [&] { return std::to_string(link_.Thread()->Clients()); }));
  link_.StationChanged(1234);
  link_.Poll();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return again.Messages().size() == 1; }, "a message after the restart",
                                     [&] { return again.Describe(); }));
  // A stop asked while the thread pauses after a failure ends the thread:
  // the stop stays asked for the loop that starts over.
  link_.Thread()->FailNextPass();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Restarts() == 2; }, "the second failure",
                                     [&] { return std::to_string(link_.Thread()->Restarts()); }));
  // Stop runs on another thread so that the wait can be bounded: a stop that does not return
  // within 20 seconds fails the assertion below.
  auto stopped = std::async(std::launch::async, [&] { link_.Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the thread ended on the stop";
  EXPECT_EQ(link_.Thread(), nullptr);
}

TEST_F(ExtYugTest, PeersCannotExhaustTheLink) {
  StartLink();
  YugClient client(link_.Thread()->Port());
  WaitClients(1);
  // More commands than the inbound bound: the oldest go, the link goes on.
  Bytes flood;
  for (size_t i = 0; i < kYugMaxInbound + 10; ++i) flood = Cat(flood, Command(static_cast<uint16_t>(i), 1, 0x10));
  client.Send(flood);
  // CommandCheck is not called while this waits, so the commands pile up past the bound. Receipts
  // come for all of them, including the ten that are dropped.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Receipts().size() == kYugMaxInbound + 10; },
                                     "every command confirmed", [&] { return client.Describe(); }));
  // Counts the calls that still yield a command; the loop ends at the first CommandCheck that adds
  // none, or at the number sent.
  size_t taken = 0;
  while (taken < kYugMaxInbound + 10 && (link_.CommandCheck(), commands_.decoded.size() > taken)) ++taken;
  EXPECT_EQ(commands_.decoded.size(), kYugMaxInbound);
  EXPECT_NE(folder_.Read("serious.err").find("старые отброшены"), std::string::npos);
  // A data message claiming 32 767 bytes holds only what came.
  client.Send({'P', 'D', 1, 0, 1, 0, 0, 0, 0, 0xFF, 0x7F, 1, 2, 3});
  link_.StationChanged(1234);
  link_.Poll();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Messages().size() == 1; }, "the link still sends",
                                     [&] { return client.Describe(); }));
}

}  // namespace
