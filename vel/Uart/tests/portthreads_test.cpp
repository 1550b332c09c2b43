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
#include <map>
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
  RecordingConverter(const ChannelDescription& d, int frameRest, uint8_t kind = 4)
      : DC_base(d, kind), frameRest_(frameRest) {}
  // The port thread calls this while the test thread reads the records, hence the lock. It is
  // released before the base class runs, since the mutex is not recursive and an override that
  // locks it again, as NextByte does, would deadlock. Calls with length 0 leave no piece, so
  // Pieces lists just the reads that brought bytes.
  void Feed(int length, const uint8_t* data) override {
    {
      std::lock_guard g(m_);
      if (length > 0) pieces_.push_back(length);
      if (length > 0) received_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }
    DC_base::Feed(length, data);
  }
  // The byte that begins a frame is not counted in got_; the frame is dropped once frameRest_ more
  // have come. With frameRest_ 500 a frame is thus 501 bytes long. With frameRest_ 0 no frame is
  // begun here and bytes are merely recorded by Feed.
  void PutByte(uint8_t) override {
    if (!CurrentFrame() && frameRest_ > 0) {
      BeginFrame(4);
      got_ = 0;
      return;
    }
    if (CurrentFrame() && ++got_ >= frameRest_) DropFrame();
  }
  // Tells the reader how much of the frame is still to come: 500 after the first byte of the
  // serial test's frame, 300 after another 200.
  int BytesMissing(const IO_tstamp_buffer&) override { return frameRest_ - got_; }
  // Needs a byte left in out_, which holds while the converter is active: taking the last byte
  // switches sending off, so there is no call past the end as long as the caller respects that
  // state.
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
    // Set after the bytes are in place and the lock is released, so a port thread that sees the
    // converter active finds the whole new text and sent_ back at 0.
    SetActive(true);
  }
  // Returns a copy made under the lock, so the caller can go through it while the port thread goes
  // on feeding.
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
  // Guards pieces_, received_, out_ and sent_. The frame counter got_ is outside it, being touched
  // just by PutByte and BytesMissing.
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
    // Comes first, so that errors logged during the rest of the setup land in this test's own
    // folder, where SeriousErr reads them.
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    IO_manager::Instance().AddChannels(2);
  }
  void TearDown() override {
    // The thread stops before the converter it works on goes.
    record_.reset();
    // IO_manager has one instance for the process, so each test pairs the AddChannels(2) of SetUp
    // with a shutdown here, after the record and its thread are gone.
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
    // Stored before Start, so the record already holds the thread when it begins to run, and
    // resetting the record stops it.
    record_->thread = thread;
    EXPECT_NE(thread->Start(), 0u);
    std::string state;
    // Ends on readiness or on the thread's exit, so a thread that refuses its settings does not
    // use up the whole wait. Callers that need a working port check IsReady themselves.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return thread->IsReady() || !thread->IsRunning(); },
                                       "the port thread ready", [&] { return thread->Name(); }));
    return *thread;
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }

  testsupport::TempFolder dir_;
  plat::CriticalSection shared_;
  // Declared after shared_ and dir_ and so destroyed before them: the thread it holds was given a
  // pointer to shared_.
  std::unique_ptr<UART_ChannelRecord> record_;
};

TEST_F(PortThreadTest, ASerialFrameIsReadInPiecesTheBufferHoldsAndSendsGoOut) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The description names the port COM3; the link of that name in the test's folder leads to the
  // pseudo-terminal's slave side.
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
  // With full reads the pieces are 1, 200, 200 and 100, together 501. The split may vary with
  // timing, so the test asks just for a first piece of 1 and a largest of 200.
  EXPECT_EQ(largest, 200) << Join(pieces);
  EXPECT_EQ(c.Received(), frame);

  c.Send("hello");
  std::string out;
  // Collects what has come and compares the whole of it, so bytes of the frame echoed back by the
  // line would fail the test as surely as missing ones.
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
  // Stops the port thread before the line is closed under it.
  record_.reset();
  close(slave);
  close(master);
}

// The sign of the value picks the kind of limit: a negative one becomes the constant with its sign
// removed (-30968 gives 30968), a positive one goes into both interval and multiplier (32 gives 32
// and 32), and zero leaves all three at 0.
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
  // Without a link the age of the attempt counts, and it must exceed 30000 ms: 31000 - 1000 is not
  // enough, 31001 - 1000 is. The difference is taken in unsigned 32 bits, so an attempt 4096 ticks
  // before the wrap is 34096 ms old at tick 30000.
  struct {
    bool linked;
    // With a link, last decides instead: 0 means no activity yet and gives no wake-up however late
    // it is. Otherwise the silence must exceed 35000 ms: 40000 - 5000 gives None, 40001 - 5000
    // gives WakeUp.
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
  c.SetNote(" подключён к 127.0.0.1/47; ");
  // The first wake-up puts the counter in front of the note; later ones change its digit and leave
  // the rest as it was.
  TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=1 подключён к 127.0.0.1/47; ");
  TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=2 подключён к 127.0.0.1/47; ");
  // Eight more calls make ten in all. The counter shows a single digit, so 9 is followed by 0.
  for (int i = 3; i <= 10; ++i) TcpCountWakeUp(c);
  EXPECT_STREQ(c.Note(), " побудка=0 подключён к 127.0.0.1/47; ") << "the tenth";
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
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~TestListener() { close(fd); }
  // Gives -1 after 30 seconds without a connection, so a channel that does not connect fails the
  // test instead of blocking it. The caller closes the descriptor returned.
  int Accept() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// Stops at the wanted length, at the peer's close, on an error or after 30 seconds of silence, and
// returns what has come by then. It can return more than asked for, as one recv takes up to 256
// bytes.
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

// Succeeds once the listening side's queue has taken the connection, which may be before the
// server accepts it. A server that refuses a client therefore shows it by closing, not by a failed
// connect.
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
  // The lambda stores the note it compared, so a timeout reports the last one seen. The note is
  // set by the port thread and may lag behind the accepted connection, hence the wait.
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
  // The record runs on across connections: abc from the first and d from the second, with nothing
  // lost or repeated.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return c.Received() == "abcd"; }, "the byte after reconnecting",
                                     [&] { return c.Received(); }));
  close(served);
}

TEST_F(PortThreadTest, ATcpServerServesSixteenClientsReapsTheClosedAndRefusesMore) {
  // With port 0 in the description the system picks the port, and the clients below learn it from
  // ListeningPort.
  RecordingConverter& server = Channel("Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1");
  (void)server;
  ThTcpServer& thread = Run<ThTcpServer>();
  ASSERT_TRUE(thread.IsReady()) << SeriousErr();
  ASSERT_NE(thread.ListeningPort(), 0);
  // Taken with the server running and no client yet, so the checks below see just what the clients
  // add.
  const int limit = IO_manager::Instance().Limit();

  std::vector<int> clients;
  for (int i = 0; i < kMaxTcpClients; ++i) {
    clients.push_back(ConnectTo(thread.ListeningPort()));
    ASSERT_GE(clients.back(), 0);
  }
  int count = 0;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (count = thread.ClientCount()) == kMaxTcpClients; },
                                     "sixteen clients", [&] { return std::to_string(count); }));
  // Each client brings kIoBuffersPerChannel buffers to the limit. The check after the reaping
  // expects one such share to be given back.
  EXPECT_EQ(IO_manager::Instance().Limit(), limit + kMaxTcpClients * kIoBuffersPerChannel);
  std::string text = UartChannelStatusText(*record_, true);
  // rfind with position 0 asks whether the text begins with this: a separator line, then the
  // address of a client.
  EXPECT_EQ(text.rfind(" ----- \r\n127.0.0.1/", 0), 0u) << text;

  // The connect itself succeeds; the refusal shows as an end of stream with no bytes, an unchanged
  // client count and an entry in serious.err.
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
  // The server is stopped with the remaining clients still connected, so its shutdown has live
  // connections to deal with.
  record_.reset();
  for (int fd : clients) close(fd);
}

TEST_F(PortThreadTest, AUdpChannelReceivesDatagramsAndSendsToItsPeer) {
  const uint16_t block = testsupport::ReservedPortBlock();
  ASSERT_NE(block, 0);
  // The HBX test further down uses block + 2 and block + 3, so the two UDP tests do not share a
  // port.
  const uint16_t own = block, other = static_cast<uint16_t>(block + 1);
  // The test's peer.
  const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(other);
  // The peer is bound to the port the description gives as REMOTE, so the channel's datagrams
  // arrive here and this socket's own leave from that address.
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
  // Run has returned because the thread ended, not because it was ready. Joining first makes the
  // exit code and the log final before they are read.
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
    // The last two columns are what the profile holds after the call. A wait of 4000 is turned
    // down and written back as 0. Accepted values are read as seconds and returned in
    // milliseconds, 600 as 600000; a pause of 0 becomes half the wait, 300000, while the file
    // keeps its 0. Missing keys are not added.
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

// A DSP board behind its ports: the address written at base + 2 selects
// the register that base + 4 reads or writes. Reads of the ready register
// come from a script while it lasts.
class SimulatedBoard : public DspPortAccess {
 public:
  explicit SimulatedBoard(uint16_t base) : base_(base) {}
  // Access takes two steps, as the address stays latched until the next write to base + 2. A write
  // to base + 4 reaches the register selected last.
  void Out16(uint16_t port, uint16_t value) override {
    if (port == base_ + 2) address_ = value;
    if (port == base_ + 4) registers_[address_] = value;
  }
  uint16_t In16(uint16_t port) override {
    if (port != base_ + 4) return 0xFFFF;
    // The script lets successive reads of one register differ, as they do on a board that changes
    // it meanwhile. When it is used up, reads fall through to registers_, where a register not yet
    // written reads as 0.
    if (address_ == kDspTsReady && !readyScript_.empty()) {
      const uint16_t v = readyScript_.front();
      readyScript_.erase(readyScript_.begin());
      return v;
    }
    return registers_[address_];
  }
  std::map<uint16_t, uint16_t> registers_;
  std::vector<uint16_t> readyScript_;

 private:
  uint16_t base_;
  uint16_t address_ = 0;
};

// The low four bits are the generators and the next four the signals heard. In 0x00A5 the 5 sets
// bits 0 and 2, shown as 1.3., and the A sets bits 5 and 7, shown as _2_4. Bits 14 and 15 give the
// level: neither is normal, 14 low, 15 high, both undetermined.
TEST(PortThread, TheDspBoardsStatusIsShownInTheNote) {
  struct {
    uint16_t status;
    const char* note;
  } cases[] = {
      {0x0000, " генер.ТУ .... слыш.ТС ____ уровень ТС в норме"},
      {0x00A5, " генер.ТУ 1.3. слыш.ТС _2_4 уровень ТС в норме"},
      {0x4000, " генер.ТУ .... слыш.ТС ____ уровень ТС занижен"},
      {0x8000, " генер.ТУ .... слыш.ТС ____ уровень ТС завышен"},
      {0xC00F, " генер.ТУ 1234 слыш.ТС ____ уровень ТС не определен"},
  };
  ChannelDescription d;
  for (auto& c : cases) {
    DC_stub converter(d, 4);
    SimulatedBoard ports(0x300);
    DspPort board = MakeDspPort(ports, 0x300, true);
    ports.registers_[kDspStatus] = c.status;
    // The ready register was not written and reads 0, so nothing is taken; the note is updated all
    // the same.
    EXPECT_FALSE(DspPollTs(board, 0, converter)) << "no telesignal word ready";
    EXPECT_STREQ(converter.Note(), c.note) << std::hex << c.status;
  }
}

TEST(PortThread, ADspTelesignalWordIsTakenOnlyWhenItHoldsStill) {
  ChannelDescription d;
  struct {
    uint8_t kind;
    // Three reads decide: the first two must agree and not be 0, and the third, after the
    // acknowledgement, must be 0.
    std::vector<uint16_t> ready;  // the ready register's reads
    int offset;
    bool fed;
    // The ready word, with its subscriber field changed by the offset, is the upper half and the
    // data register the lower. For Neva the high number starts at bit 9 and the low one at bit 12:
    // 0x1E12 holds 7 and 1, 0x6E12 holds 7 and 6. For Chdc offset 2 adds 8 from bit 4 on, so
    // 0x3005 becomes 0x3085.
    uint32_t frame;
  } cases[] = {
      // Neva: subscriber field 0 (high 0, low 0) with offset 1 gives 5.
      {4, {0x0012, 0x0012, 0}, 1, true, 0x50120034u},
      // High bits 7, low bits 1, offset 1: 118, high 7 and low 6.
      {4, {0x1E12, 0x1E12, 0}, 1, true, 0x6E120034u},
      {4, {0x0012, 0x0013}, 0, false, 0},         // changed between the two reads
      {4, {0x0012, 0x0012, 0x0012}, 0, false, 0},  // not cleared after the acknowledgement
      {4, {0, 0}, 0, false, 0},
      // Chdc: the offset times four in bits 4..11.
      {5, {0x3005, 0x3005, 0}, 2, true, 0x30850034u},
      {5, {0xFF05, 0xFF05, 0}, 2, false, 0},
  };
  for (auto& c : cases) {
    RecordingConverter converter(d, 0, c.kind);
    SimulatedBoard ports(0x300);
    DspPort board = MakeDspPort(ports, 0x300, true);
    ports.registers_[kDspTsData] = 0x0034;
    ports.readyScript_ = c.ready;
    EXPECT_EQ(DspPollTs(board, c.offset, converter), c.fed) << int(c.kind) << " " << std::hex << c.ready[0];
    // The frame is fed low byte first: 0x50120034 arrives as 34 00 12 50. A word not taken must
    // feed nothing, so the text stays empty.
    std::string expected;
    if (c.fed)
      for (int i = 0; i < 4; ++i) expected += static_cast<char>(c.frame >> (8 * i));
    EXPECT_EQ(converter.Received(), expected) << int(c.kind) << " " << std::hex << c.ready[0];
    if (c.fed) EXPECT_EQ(ports.registers_[kDspTsReady], 0) << "acknowledged";
  }
}

TEST(PortThread, DspCommandsWaitForTheBoardAndThePacedGate) {
  SimulatedBoard ports(0x300);
  DspPort board = MakeDspPort(ports, 0x300, false);
  uint8_t flag = 1;
  // The flag is 1, so this paced command may go although the gate argument is false; sending it
  // uses the flag up.
  ASSERT_TRUE(DspSendTu(board, 0x1234, 0x0056, flag, false, false));
  EXPECT_EQ(ports.registers_[kDspTu1], 0x1234);
  EXPECT_EQ(ports.registers_[kDspTu2], 0x8056) << "bit 15 marks a new command";
  EXPECT_EQ(flag, 0) << "paced: the flag waits for the gate";
  // Stands in for the board taking the command, so that the next refusal is due to the gate and
  // not to bit 15.
  ports.registers_[kDspTu2] = 0;
  EXPECT_FALSE(DspSendTu(board, 1, 2, flag, false, false)) << "the gate is shut";
  ports.registers_[kDspTu2] = 0x8002;
  // Bit 15 is still set in 0x8002, so nothing is sent, yet the open gate sets the flag for a later
  // try.
  EXPECT_FALSE(DspSendTu(board, 1, 2, flag, false, true)) << "the board has not taken the last one";
  EXPECT_EQ(flag, 1) << "the open gate armed the flag";
  ports.registers_[kDspTu2] = 0;
  EXPECT_TRUE(DspSendTu(board, 1, 2, flag, true, false));
  EXPECT_EQ(flag, 1) << "unpaced commands keep the flag";
}

class RecordingHbx : public HbxServiceControl {
 public:
  // Runs on the port thread and just notes the pause it was given, so the test need not sit
  // through it.
  void Restart(uint32_t pause) override {
    std::lock_guard g(m);
    pauses.push_back(pause);
  }
  size_t Count() {
    std::lock_guard g(m);
    return pauses.size();
  }
  std::mutex m;
  std::vector<uint32_t> pauses;
};

TEST_F(PortThreadTest, AUdpChannelSilentPastTheHbxWaitRestartsTheService) {
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nОжиданиеHBX=1\r\nПаузаHBX=0\r\n").c_str()));
  RecordingHbx hbx;
  // Set before the port thread starts, so that the thread finds this control from its first look
  // at the watch.
  SetHbxServiceControl(&hbx);
  const uint16_t block = testsupport::ReservedPortBlock();
  ASSERT_NE(block, 0);
  const uint16_t own = static_cast<uint16_t>(block + 2);
  const std::string value = "UdpIp(LOCAL=127.0.0.1/" + std::to_string(own) + ";REMOTE=127.0.0.1/" +
                            std::to_string(block + 3) + ") dialog 3-3";
  RecordingConverter& c = Channel(value.c_str());
  Run<ThUdpClient>();
  EXPECT_EQ(hbx.Count(), 0u) << "no restart before anything was received";
  const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(own);
  // One datagram and then silence: the watch counts from something received, and the wait is the 1
  // second set above.
  ASSERT_EQ(sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return hbx.Count() >= 1; }, "the service restarted after a silent second",
                                     [&] { return std::to_string(c.ErrorCount(kErrHbxRestart)); }));
  EXPECT_GE(c.ErrorCount(kErrHbxRestart), 1u);
  {
    std::lock_guard g(hbx.m);
    // The pause of 0 in the profile stands for half the wait: 1000 ms gives 500. The lock is taken
    // here because the thread is still running and may add another restart.
    EXPECT_EQ(hbx.pauses.front(), 500u) << "half the wait";
  }
  // The order matters: the thread must be gone before the control is withdrawn and the local hbx
  // ends, or it could call an object that no longer exists.
  record_.reset();
  SetHbxServiceControl(nullptr);
  close(peer);
}

}  // namespace
