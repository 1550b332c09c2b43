// The Trakt telesignal link: the images of a station's telesignal points,
// the order in which the stations go, and the frames a real Trakt channel
// puts on its line (a pseudo-terminal linked beside the settings as COM3,
// read at the other end). The tick count is the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ExtIo/ExtTrakt.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcTrakt.h"
#include "Uart/IoManager.h"
#include "Uart/Telesignals.h"
#include "Uart/TraktFrame.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

TsBinding Point(uint16_t object, uint8_t mask, uint8_t rotation) { return TsBinding{object, mask, rotation, 0, 0}; }

TEST(ExtTraktImages, PointsLightTheirMaskBitsThenEveryByteIsReversed) {
  struct Case {
    uint8_t state;
    uint8_t mask, rotation;
    uint8_t stateByte, flashByte;
  } cases[] = {
      // Mask 0x04 rotated right by 2 tests state bit 0; bit 2 becomes bit 5.
      {0x01, 0x04, 2, 0x20, 0x00},
      {0x02, 0x04, 2, 0x00, 0x00},
      {0x81, 0x04, 2, 0x20, 0x20},
      {0x80, 0x04, 2, 0x00, 0x20},
      // Bit 6 is masked off; a rotation of 32 is none.
      {0x40, 0x40, 0, 0x00, 0x00},
      {0x02, 0x02, 32, 0x40, 0x00},
      // Rotated inside 32 bits: 0x01 right by 31 is 0x02.
      {0x02, 0x01, 31, 0x80, 0x00},
  };
  uint8_t memory[8] = {};
  for (const Case& c : cases) {
    memory[3] = c.state;
    const TsBinding p = Point(3, c.mask, c.rotation);
    const ExtTraktImages images = ExtTraktBuildImages({&p}, memory, 1, 5, 240);
    ASSERT_EQ(images.state.size(), 1u);
    EXPECT_EQ(images.state[0], c.stateByte) << int(c.state) << " " << int(c.mask) << " " << int(c.rotation);
    EXPECT_EQ(images.flash[0], c.flashByte) << int(c.state) << " " << int(c.mask) << " " << int(c.rotation);
    EXPECT_TRUE(images.rest.empty());
  }
  // An object outside the station's slice lights nothing.
  memory[7] = 0x01;
  const TsBinding outside = Point(7, 0x01, 0);
  EXPECT_EQ(ExtTraktBuildImages({&outside}, memory, 1, 5, 240).state, Bytes{0});
}

TEST(ExtTraktImages, TwentyPointsGiveThreeBytesAndTheRestPastTheMaximum) {
  uint8_t memory[32] = {};
  std::vector<TsBinding> bindings;
  for (uint16_t k = 0; k < 20; ++k) {
    memory[1 + k] = 0x01;
    // Each mask rotated back to bit 0 meets the state 0x01.
    bindings.push_back(Point(1 + k, static_cast<uint8_t>(1u << (k % 8)), static_cast<uint8_t>(k % 8)));
  }
  std::vector<const TsBinding*> points;
  for (const TsBinding& b : bindings) points.push_back(&b);
  points.push_back(nullptr);  // a bit without a binding
  ExtTraktImages images = ExtTraktBuildImages(points, memory, 1, 30, 240);
  EXPECT_EQ(images.state, (Bytes{0xFF, 0xFF, 0xF0}));
  EXPECT_EQ(images.flash, (Bytes{0, 0, 0}));
  images = ExtTraktBuildImages(points, memory, 1, 30, 2);
  EXPECT_EQ(images.state, (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(images.rest, (Bytes{0xF0}));
  EXPECT_EQ(images.flash.size(), 3u) << "the flash image stays whole";
}

class ExtTraktTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(dir_.path().string());
    IO_manager::Instance().AddChannels(1);
    StationTable() = {Station("Первая", 1234, 1, 1, 30, 1), Station("Вторая", 5678, 2, 31, 40, 2),
                      Station("Третья", 9012, 3, 41, 50, 0)};
    ResetStationIdentityCaches();
    RegisterOrdEsrCreator();
    ModelMemory::Instance().SetCount(64);
    UartTsReset();
    // Subscriber 1 (Первая): 20 points on objects 1..20, mask by bit.
    TsTable& table = UartTs().Open(1);
    ASSERT_TRUE(table.AddInterval(0, 20));
    for (int32_t bit = 0; bit < 20; ++bit)
      *table.intervals[0].Binding(bit) = Point(static_cast<uint16_t>(1 + bit), static_cast<uint8_t>(1u << (bit % 8)), 0);
    // Subscriber 2 (Вторая): one point on object 31.
    TsTable& second = UartTs().Open(2);
    ASSERT_TRUE(second.AddInterval(0, 1));
    *second.intervals[0].Binding(0) = Point(31, 0x02, 0);
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_symlink(name, dir_ / "COM3");
  }
  void TearDown() override {
    link_.Stop();
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    UartTsReset();
    StationTable().clear();
    ResetStationIdentityCaches();
    ProfileSetFile("");
    SetErrorFolder("");
    close(slave_);
    close(master_);
  }
  static StationRecord Station(const char* name, int32_t code, uint8_t number, int32_t first, int32_t last,
                               uint8_t subscriber) {
    StationRecord s{};
    std::snprintf(s.StationName, sizeof s.StationName, "%s", name);
    s.EsrCode = code;
    s.Number = number;
    s.FirstIndex = first;
    s.LastIndex = last;
    s.Attributes[0] = subscriber;
    return s;
  }
  void Start(const std::string& channel = "ЛК_1") {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 trakt 1-3\r\n"
                                                        "[Тракт]\r\nИспользоватьКанал=" + channel +
                                                            "\r\nадресКП_1=0x0101\r\nадресКП_2=0x0102\r\n")
                                   .c_str()));
    TraktLoadAddresses();
    UartReadChannelOptions(1);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << testsupport::ReadFile(dir_ / "serious.err");
  }
  // The Trakt frames on the line so far, each checked by its CRC.
  std::vector<Bytes> Frames() {
    uint8_t buffer[512];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) line_.insert(line_.end(), buffer, buffer + n);
    std::vector<Bytes> frames;
    for (size_t i = 0; i + 2 <= line_.size();) {
      const size_t length = Le16(&line_[i]);
      if (length < 16 || i + length > line_.size()) break;
      Bytes f(line_.begin() + static_cast<std::ptrdiff_t>(i), line_.begin() + static_cast<std::ptrdiff_t>(i + length));
      EXPECT_TRUE(TraktFrameCrcOk(f.data(), f.size())) << "CRC of frame " << frames.size();
      frames.push_back(std::move(f));
      i += length;
    }
    return frames;
  }
  std::string Describe() {
    std::string s;
    char text[32];
    for (const Bytes& f : Frames()) {
      std::snprintf(text, sizeof text, "%04X from %04X, %d bytes | ", Le16(&f[2]), Le16(&f[6]), int(f.size()));
      s += text;
    }
    return s;
  }
  std::vector<Bytes> WaitFrames(size_t n) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Frames().size() >= n; }, std::to_string(n) + " frames",
                                       [&] { return Describe(); }));
    return Frames();
  }

  testsupport::TempFolder dir_{"exttrakt"};
  GameSlots game_;
  int master_ = -1, slave_ = -1;
  Bytes line_;
  std::atomic<uint32_t> ticks_{100001};
  ExtTraktLink link_{[this] { return ticks_.load(); }};
};

TEST_F(ExtTraktTest, FirstPollSendsEveryStationThenEachEveryThreeSeconds) {
  Start();
  ModelMemory& m = ModelMemory::Instance();
  m.StateView()[1] = 0x01;   // point 0: bit 0 -> bit 7 after the reversal
  m.StateView()[10] = 0x82;  // point 9: mask 0x02 in byte 1, flashing
  m.StateView()[31] = 0x02;
  ASSERT_TRUE(link_.Init());
  EXPECT_EQ(link_.Waiting(), (std::vector<int32_t>{1234, 5678, 9012}));
  link_.Poll();
  // Третья has no Trakt address and no subscriber: skipped, yet scheduled.
  std::vector<Bytes> f = WaitFrames(4);
  ASSERT_EQ(f.size(), 4u) << Describe();
  EXPECT_EQ(link_.Schedule().size(), 3u);
  // The last station added goes first: Вторая, then Первая.
  struct Expected {
    uint16_t type, sender;
    Bytes data;
  } expected[] = {
      {kTraktStateFrame, 0x0102, {0x40}},
      {kTraktFlashFrame, 0x0102, {0x00}},
      {kTraktStateFrame, 0x0101, {0x80, 0x40, 0x00}},
      {kTraktFlashFrame, 0x0101, {0x00, 0x40, 0x00}},
  };
  for (size_t i = 0; i < 4; ++i) {
    const Bytes& frame = f[i];
    EXPECT_EQ(Le16(&frame[0]), expected[i].data.size() + 16) << i;
    EXPECT_EQ(Le16(&frame[2]), expected[i].type) << i;
    EXPECT_EQ(Le16(&frame[4]), kTraktReceiver) << i;
    EXPECT_EQ(Le16(&frame[6]), expected[i].sender) << i;
    EXPECT_EQ(frame[13], 0) << "reserve";
    EXPECT_EQ(Bytes(frame.begin() + 14, frame.end() - 2), expected[i].data) << i;
  }
  EXPECT_EQ(static_cast<uint8_t>(f[2][12] + 1), static_cast<uint8_t>(ExtTraktFrame(kTraktStateFrame, 0x0101, 0, {})[12]))
      << "the id counts per sender and type";
  // Nothing is due before 3000 ms; then every station once.
  ticks_ += 2999;
  link_.Poll();
  EXPECT_EQ(link_.Sent(), 2u);
  ticks_ += 1;
  link_.Poll();
  EXPECT_EQ(link_.Sent(), 4u);
  f = WaitFrames(8);
  EXPECT_EQ(f.size(), 8u) << Describe();
}

TEST_F(ExtTraktTest, TwoNoticesBeforeAPollGiveOneEarlySend) {
  Start();
  ASSERT_TRUE(link_.Init());
  link_.Poll();
  ASSERT_EQ(link_.Sent(), 2u);
  ticks_ += 1000;
  link_.StationChanged(1234);
  link_.StationChanged(1234);
  link_.StationChanged(5678);
  link_.StationChanged(1234);
  EXPECT_EQ(link_.Waiting(), (std::vector<int32_t>{1234, 5678}));
  link_.Poll();
  EXPECT_EQ(link_.Sent(), 4u);
  // Both are now due 3000 ms after this poll, not after the first.
  ticks_ += 2000;
  link_.Poll();
  EXPECT_EQ(link_.Sent(), 4u);
  ticks_ += 1000;
  link_.Poll();
  EXPECT_EQ(link_.Sent(), 6u);
}

TEST_F(ExtTraktTest, StateBytesPastTheMaximumGoInARestFrame) {
  // Вторая's table spans 1928 points: images of 241 bytes, one more than
  // a frame carries; its last point lights bit 0 of state byte 240.
  TsTable& second = UartTs().Open(2);
  second = TsTable(2);
  ASSERT_TRUE(second.AddInterval(0, 1928));
  *second.intervals[0].Binding(1927) = Point(31, 0x80, 7);
  ModelMemory::Instance().StateView()[31] = 0x01;
  Start();
  ASSERT_TRUE(link_.Init());
  link_.Poll();  // Вторая first: three frames, then Первая's two
  std::vector<Bytes> f = WaitFrames(5);
  ASSERT_EQ(f.size(), 5u) << Describe();
  EXPECT_EQ(Le16(&f[0][2]), kTraktStateFrame);
  EXPECT_EQ(f[0].size(), 256u) << "240 data bytes";
  EXPECT_EQ(Le16(&f[1][2]), kTraktFlashFrame);
  EXPECT_EQ(f[1].size(), 256u) << "the flash bytes past a frame's data are not sent";
  EXPECT_EQ(Le16(&f[2][2]), kTraktRestFrame);
  EXPECT_EQ(Bytes(f[2].begin() + 14, f[2].end() - 2), Bytes{0x01});
}

TEST_F(ExtTraktTest, AChannelNameWithoutAChannelLeavesTheLinkOffAndLogged) {
  Start("ЛК_7");
  EXPECT_FALSE(link_.Init());
  EXPECT_FALSE(link_.Active());
  EXPECT_NE(testsupport::ReadFile(dir_ / "serious.err").find("Неверное значение [Тракт] ИспользоватьКанал=ЛК_7"),
            std::string::npos);
  link_.Poll();
  EXPECT_TRUE(Frames().empty());
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[Тракт]\r\n").c_str()));
  EXPECT_FALSE(link_.Init()) << "no channel named: off";
}

}  // namespace
