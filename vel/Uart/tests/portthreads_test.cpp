// The port threads on real ports: a pseudo-terminal for the serial line,
// loopback sockets for TCP and UDP. The converter is a small one of the
// test's that records what its thread feeds it and sends what it is given.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Uart/ChannelRecord.h"
#include "Uart/DcBase.h"
#include "Uart/IoManager.h"
#include "Uart/ThreadUart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/ports.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

// Records every Feed; a frame begun by its first byte lacks `frameRest`
// more; sends the bytes of `Send` once enabled.
class RecordingConverter : public DC_base {
 public:
  RecordingConverter(const ChannelDescription& d, int frameRest) : DC_base(d, 4), frameRest_(frameRest) {}
  void Feed(int length, const uint8_t* data) override {
    {
      std::lock_guard g(m_);
      if (length > 0) pieces_.push_back(length);
      if (length > 0) received_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }
    DC_base::Feed(length, data);
  }
  void PutByte(uint8_t) override {
    if (!CurrentFrame() && frameRest_ > 0) {
      BeginFrame(4);
      got_ = 0;
      return;
    }
    if (CurrentFrame() && ++got_ >= frameRest_) DropFrame();
  }
  int BytesMissing(const IO_tstamp_buffer&) override { return frameRest_ - got_; }
  uint8_t NextByte() override {
    std::lock_guard g(m_);
    const uint8_t b = static_cast<uint8_t>(out_[sent_++]);
    if (sent_ >= out_.size()) SetActive(false);
    return b;
  }
  void Abort() override { ++aborts_; }
  uint8_t Encode(int, uint8_t, const uint8_t*, int) override { return 1; }
  void Send(const std::string& bytes) {
    {
      std::lock_guard g(m_);
      out_ = bytes;
      sent_ = 0;
    }
    SetActive(true);
  }
  std::vector<int> Pieces() {
    std::lock_guard g(m_);
    return pieces_;
  }
  std::string Received() {
    std::lock_guard g(m_);
    return received_;
  }
  std::string NoteText() { return Note(); }

 private:
  std::mutex m_;
  int frameRest_;
  int got_ = 0;
  std::vector<int> pieces_;
  std::string received_;
  std::string out_;
  size_t sent_ = 0;
  std::atomic<int> aborts_{0};
};

std::string Join(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

class PortThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    IO_manager::Instance().AddChannels(2);
  }
  void TearDown() override {
    // The thread stops before the converter it works on goes.
    record_.reset();
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // A record of the description with the test's converter.
  RecordingConverter& Channel(const char* value, int frameRest = 0) {
    record_ = std::make_unique<UART_ChannelRecord>();
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_1", value, record_->description, error)) << error;
    auto* converter = new RecordingConverter(record_->description, frameRest);
    record_->converter = converter;
    return *converter;
  }
  template <typename Thread>
  Thread& Run() {
    auto* thread = new Thread(record_.get(), &shared_);
    record_->thread = thread;
    EXPECT_NE(thread->Start(), 0u);
    std::string state;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return thread->IsReady() || !thread->IsRunning(); },
                                       "the port thread ready", [&] { return thread->Name(); }));
    return *thread;
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }

  testsupport::TempFolder dir_;
  plat::CriticalSection shared_;
  std::unique_ptr<UART_ChannelRecord> record_;
};

TEST_F(PortThreadTest, ASerialFrameIsReadInPiecesTheBufferHoldsAndSendsGoOut) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  std::filesystem::create_symlink(name, dir_ / "COM3");
  RecordingConverter& c = Channel("COM3 9600 N 8 1 IRQ4 neva 1-1", 500);
  TThreadComUART& thread = Run<TThreadComUART>();
  ASSERT_TRUE(thread.IsReady()) << SeriousErr();

  // The frame's first byte, then the 500 it lacks.
  std::string frame(501, '\x5A');
  ASSERT_EQ(write(master, frame.data(), frame.size()), 501);
  std::vector<int> pieces;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return c.Received().size() >= 501; }, "501 bytes fed",
                                     [&] { return Join(c.Pieces()); }));
  pieces = c.Pieces();
  EXPECT_EQ(pieces.front(), 1) << "a frame begins with a one-byte read";
  int largest = 0;
  for (int p : pieces) largest = std::max(largest, p);
  EXPECT_EQ(largest, 200) << Join(pieces);
  EXPECT_EQ(c.Received(), frame);

  c.Send("hello");
  std::string out;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        char b[64];
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
          const ssize_t n = read(master, b, sizeof b);
          if (n > 0) out.append(b, static_cast<size_t>(n));
        }
        return out == "hello";
      },
      "the bytes sent on the line", [&] { return out; }));
  record_.reset();
  close(slave);
  close(master);
}

TEST(PortThread, TheSerialReadLimitsComeFromOneValue) {
  struct {
    int t;
    uint32_t interval, multiplier, constant;
  } cases[] = {{-30968, 0, 0, 30968}, {-1, 0, 0, 1}, {0, 0, 0, 0}, {32, 32, 32, 0}};
  for (auto& c : cases) {
    const ComReadTimeouts r = ComSetReadTimeout(c.t);
    EXPECT_EQ(r.interval, c.interval) << c.t;
    EXPECT_EQ(r.multiplier, c.multiplier) << c.t;
    EXPECT_EQ(r.constant, c.constant) << c.t;
  }
}

TEST(PortThread, ATcpLinkIsLostOrWokenByItsTicks) {
  struct {
    bool linked;
    uint32_t attempt, last, now;
    TcpLinkCheck expected;
  } cases[] = {
      {false, 1000, 0, 31000, TcpLinkCheck::None},   // exactly 30000 ms
      {false, 1000, 0, 31001, TcpLinkCheck::Lost},
      {false, 0xFFFFF000u, 0, 30000, TcpLinkCheck::Lost},  // across the tick's wrap
      {true, 1000, 0, 900000, TcpLinkCheck::None},   // never active: no wake-up
      {true, 1000, 5000, 40000, TcpLinkCheck::None},
      {true, 1000, 5000, 40001, TcpLinkCheck::WakeUp},
  };
  for (auto& c : cases)
    EXPECT_EQ(TcpLinkWatch(c.linked, c.attempt, c.last, c.now), c.expected) << c.now;
}

TEST(PortThread, WakeUpsAreCountedInTheNote) {
  ChannelDescription d;
  DC_stub c(d, 9);
  c.SetNote(" подключён к 127.0.0.1/5001; ");
  TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=1 подключён к 127.0.0.1/5001; ");
  TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=2 подключён к 127.0.0.1/5001; ");
  for (int i = 3; i <= 10; ++i) TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=0 подключён к 127.0.0.1/5001; ") << "the tenth";
}

// A listening socket of the test on loopback.
struct TestListener {
  int fd = -1;
  uint16_t port = 0;
  TestListener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~TestListener() { close(fd); }
  int Accept() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

std::string ReadSome(int fd, size_t want) {
  std::string out;
  while (out.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;
    char b[256];
    const ssize_t n = recv(fd, b, sizeof b, 0);
    if (n <= 0) break;
    out.append(b, static_cast<size_t>(n));
  }
  return out;
}

int ConnectTo(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(PortThreadTest, ATcpClientConnectsCarriesBytesAndReconnectsAfterItsPeerLeft) {
  TestListener peer;
  const std::string value = "Tcpip(REMOTE=127.0.0.1/" + std::to_string(peer.port) + ") trakt 2-2";
  RecordingConverter& c = Channel(value.c_str());
  Run<ThTcpClient>();
  int served = peer.Accept();
  ASSERT_GE(served, 0) << "the channel connects";
  const std::string address = "127.0.0.1/" + std::to_string(peer.port);
  std::string note;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (note = c.NoteText()) == " подключён к " + address + "; "; },
                                     "the connected note", [&] { return note; }));
  ASSERT_EQ(send(served, "abc", 3, 0), 3);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return c.Received() == "abc"; }, "three bytes fed",
                                     [&] { return c.Received(); }));
  c.Send("xyz");
  EXPECT_EQ(ReadSome(served, 3), "xyz");

  close(served);
  served = peer.Accept();
  ASSERT_GE(served, 0) << "the channel connects again";
  // The reconnection's notes replace the one of the lost connection.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (note = c.NoteText()) == " подключён к " + address + "; "; },
                                     "the connected note again", [&] { return note; }));
  ASSERT_EQ(send(served, "d", 1, 0), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return c.Received() == "abcd"; }, "the byte after reconnecting",
                                     [&] { return c.Received(); }));
  close(served);
}

TEST_F(PortThreadTest, ATcpServerServesSixteenClientsReapsTheClosedAndRefusesMore) {
  RecordingConverter& server = Channel("Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1");
  (void)server;
  ThTcpServer& thread = Run<ThTcpServer>();
  ASSERT_TRUE(thread.IsReady()) << SeriousErr();
  ASSERT_NE(thread.ListeningPort(), 0);
  const int limit = IO_manager::Instance().Limit();

  std::vector<int> clients;
  for (int i = 0; i < kMaxTcpClients; ++i) {
    clients.push_back(ConnectTo(thread.ListeningPort()));
    ASSERT_GE(clients.back(), 0);
  }
  int count = 0;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (count = thread.ClientCount()) == kMaxTcpClients; },
                                     "sixteen clients", [&] { return std::to_string(count); }));
  EXPECT_EQ(IO_manager::Instance().Limit(), limit + kMaxTcpClients * kIoBuffersPerChannel);
  std::string text = UartChannelStatusText(*record_, true);
  EXPECT_EQ(text.rfind(" ----- \r\n127.0.0.1/", 0), 0u) << text;

  const int extra = ConnectTo(thread.ListeningPort());
  ASSERT_GE(extra, 0);
  EXPECT_EQ(ReadSome(extra, 1), "") << "the seventeenth is closed at once";
  close(extra);
  EXPECT_EQ(thread.ClientCount(), kMaxTcpClients);
  EXPECT_NE(SeriousErr().find("подключение 127.0.0.1/"), std::string::npos) << SeriousErr();

  close(clients.back());
  clients.pop_back();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (count = thread.ClientCount()) == kMaxTcpClients - 1; },
                                     "the closed client reaped", [&] { return std::to_string(count); }));
  EXPECT_EQ(IO_manager::Instance().Limit(), limit + (kMaxTcpClients - 1) * kIoBuffersPerChannel);
  record_.reset();
  for (int fd : clients) close(fd);
}

TEST_F(PortThreadTest, AUdpChannelReceivesDatagramsAndSendsToItsPeer) {
  const uint16_t block = testsupport::ReservedPortBlock();
  ASSERT_NE(block, 0);
  const uint16_t own = block, other = static_cast<uint16_t>(block + 1);
  // The test's peer.
  const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(other);
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string value = "UdpIp(LOCAL=127.0.0.1/" + std::to_string(own) + ";REMOTE=127.0.0.1/" +
                            std::to_string(other) + ") dialog 3-3";
  RecordingConverter& c = Channel(value.c_str());
  ThUdpClient& thread = Run<ThUdpClient>();
  ASSERT_TRUE(thread.IsReady()) << SeriousErr();

  sockaddr_in to = a;
  to.sin_port = htons(own);
  ASSERT_EQ(sendto(peer, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return c.Received() == "ping"; }, "the datagram fed",
                                     [&] { return c.Received(); }));
  c.Send("pong");
  EXPECT_EQ(ReadSome(peer, 4), "pong");
  close(peer);
}

TEST_F(PortThreadTest, NetbiosNamesAreRefusedAndTheThreadEnds) {
  Channel("NETBIOS(ТС=ПОСТ1<<ДЦ1;ТУ=ПОСТ2>>ДЦ2) neva 1-1");
  TThreadNetbiosUART& thread = Run<TThreadNetbiosUART>();
  ASSERT_TRUE(thread.Join());
  EXPECT_FALSE(thread.IsReady());
  EXPECT_EQ(thread.ExitCode(), 1);
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("Недопустимое сетевое имя 'ПОСТ1'"), std::string::npos) << log;
}

TEST_F(PortThreadTest, TheHbxWatchIsReadWithItsWriteBacks) {
  struct {
    const char* lines;
    uint32_t wait, pause;
    const char* waitAfter;
    const char* pauseAfter;
  } cases[] = {
      {"ОжиданиеHBX=4000\r\n", 0, 0, "0", ""},
      {"ОжиданиеHBX=600\r\nПаузаHBX=0\r\n", 600000, 300000, "600", "0"},
      {"ОжиданиеHBX=600\r\nПаузаHBX=20\r\n", 600000, 20000, "600", "20"},
      {"", 0, 0, "", ""},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("hbx.ini", std::string("[настройка]\r\n") + c.lines).c_str()));
    const HbxWatch w = ReadHbxWatch();
    EXPECT_EQ(w.wait, c.wait) << c.lines;
    EXPECT_EQ(w.pause, c.pause) << c.lines;
    char text[20] = {};
    ProfileReadString("настройка", "ОжиданиеHBX", "", text, sizeof text);
    EXPECT_STREQ(text, c.waitAfter) << c.lines;
    ProfileReadString("настройка", "ПаузаHBX", "", text, sizeof text);
    EXPECT_STREQ(text, c.pauseAfter) << c.lines;
  }
}

}  // namespace
