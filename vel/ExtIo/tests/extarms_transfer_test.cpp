// The TS transfer over a real channel: a TK channel on a pseudo-terminal
// linked beside the settings as COM3; the test reads the frames at the
// line's other end. The tick count and the game seconds are the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ExtIo/ExtArmsTransfer.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/IoManager.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ExtArmsImages, ObjectsNeverCrossAGroupOf64Bits) {
  // 33 width-2 objects: the 33rd starts byte 8 (bit 0 of the second group).
  {
    Bytes states(33, 0), widths(33, 2), state(33, 0), flash(33, 0);
    states[32] = 0x02;
    EXPECT_EQ(ExtArmsPackImages(states.data(), widths.data(), 33, state.data(), flash.data()), 9u);
    EXPECT_EQ(state[8], 0x01);
  }
  // One width-1 object first: the 32nd width-2 object would start at bit
  // 63; it starts bit 64 and bit 63 stays 0.
  {
    Bytes states(33, 0x03), widths(33, 2), state(33, 0), flash(33, 0);
    widths[0] = 1;
    states[0] = 0x01;
    ASSERT_EQ(ExtArmsPackImages(states.data(), widths.data(), 33, state.data(), flash.data()), 9u);
    EXPECT_EQ(state[7], 0x7F);
    EXPECT_EQ(state[8], 0x03);
  }
  // The states, width 2 (first bit, second bit) and width 1; bit 7 gives
  // the flash image; 0x80 is dark in both.
  struct Case {
    uint8_t state, width, stateBits, flashBits;
    size_t used;
  } cases[] = {
      {0x00, 2, 0x0, 0x0, 1}, {0x01, 2, 0x2, 0x0, 1}, {0x02, 2, 0x1, 0x0, 1}, {0x03, 2, 0x3, 0x0, 1},
      {0x80, 2, 0x0, 0x0, 1}, {0x81, 2, 0x2, 0x2, 1}, {0x82, 2, 0x1, 0x1, 1}, {0x83, 2, 0x3, 0x3, 1},
      {0x01, 1, 0x1, 0x0, 1}, {0x81, 1, 0x1, 0x1, 1}, {0x02, 1, 0x0, 0x0, 0}, {0x03, 0, 0x0, 0x0, 0},
  };
  for (const Case& c : cases) {
    uint8_t state = 0, flash = 0;
    EXPECT_EQ(ExtArmsPackImages(&c.state, &c.width, 1, &state, &flash), c.used) << int(c.state) << "/" << int(c.width);
    EXPECT_EQ(state, c.stateBits) << int(c.state) << "/" << int(c.width);
    EXPECT_EQ(flash, c.flashBits) << int(c.state) << "/" << int(c.width);
  }
}

class ExtArmsTransferTest : public ::testing::Test {
 protected:
  static constexpr int32_t kCode = 31055;
  void SetUp() override {
    game_.Install();
    SetErrorFolder(dir_.path().string());
    IO_manager::Instance().AddChannels(1);
    StationRecord s{};
    std::snprintf(s.StationName, sizeof s.StationName, "Станция");
    s.EsrCode = kCode;
    s.Number = 1;
    s.FirstIndex = 1;
    s.LastIndex = 40;
    StationTable() = {s};
    ResetStationIdentityCaches();
    ModelMemory& m = ModelMemory::Instance();
    m.SetCount(64);
    for (uint32_t i = 1; i <= 40; ++i) m.BitCounts()[i] = 2;
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_symlink(name, dir_ / "COM3");
  }
  void TearDown() override {
    transfer_.Stop();
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    StationTable().clear();
    ResetStationIdentityCaches();
    ProfileSetFile("");
    SetErrorFolder("");
    close(slave_);
    close(master_);
  }
  void Start(const char* protocol, const std::string& list = std::to_string(kCode)) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", std::string("[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 ") +
                                                            protocol + " 1-1\r\n[Обмен с внешними АРМ]\r\n"
                                                            "КаналПередачи=ЛК_1\r\nСписокПередачи=" + list + "\r\n")
                                   .c_str()));
    UartReadChannelOptions(1);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << testsupport::ReadFile(dir_ / "serious.err");
    ASSERT_TRUE(transfer_.Init());
  }
  // A poll a whole pacing step after the last.
  void Poll() {
    ticks_ += kExtArmsPollMs;
    transfer_.Poll();
  }
  // The frames on the line so far, each without the converter's checksum
  // byte (its length field counts it). The peer confirms every frame with
  // 05, as a TK peer does; a frame sent again before its confirmation came
  // is counted once (every frame has a sequence number of its own).
  std::vector<Bytes> Frames() {
    uint8_t buffer[512];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) line_.insert(line_.end(), buffer, buffer + n);
    std::vector<Bytes> frames;
    size_t whole = 0;
    for (size_t i = 0; i + 3 <= line_.size();) {
      const size_t length = line_[i + 2] & 0x1F;
      if (line_[i] != 0x0C || length < 5 || i + length > line_.size()) break;
      Bytes f(line_.begin() + i, line_.begin() + i + length - 1);
      if (frames.empty() || frames.back() != f) frames.push_back(std::move(f));
      ++whole;
      i += length;
    }
    for (; confirmed_ < whole; ++confirmed_) {
      const uint8_t ack = 0x05;
      EXPECT_EQ(write(master_, &ack, 1), 1);
    }
    return frames;
  }
  std::string Describe() {
    std::string s;
    char hex[4];
    for (const Bytes& f : Frames()) {
      for (uint8_t b : f) std::snprintf(hex, sizeof hex, "%02X ", b), s += hex;
      s += "| ";
    }
    return s;
  }
  // Waits for n frames, then until the converter has taken the peer's
  // confirmations of all of them (its send queue empty).
  std::vector<Bytes> WaitFrames(size_t n) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Frames().size() >= n; }, std::to_string(n) + " frames",
                                       [&] { return Describe(); }));
    DC_base& converter = *UART_ChannelSet::Instance().At(0)->converter;
    uint32_t received = 0, sent = 0;
    int queued = -1;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          Frames();
          converter.Counters(received, sent, queued);
          return queued == 0;
        },
        "the converter's send queue empty", [&] { return std::to_string(queued) + " queued, " + Describe(); }));
    return Frames();
  }

  testsupport::TempFolder dir_{"extarms"};
  GameSlots game_;
  int master_ = -1, slave_ = -1;
  Bytes line_;
  size_t confirmed_ = 0;
  std::atomic<uint32_t> ticks_{100001};
  std::atomic<int32_t> second_{28800};
  ExtArmsTransfer transfer_{[this] { return ticks_.load(); }, [this] { return second_.load(); }};
};

TEST_F(ExtArmsTransferTest, ChangedBytesGoAsDifferencesThenTheImagesAreRefreshed) {
  Start("tk");
  ModelMemory& m = ModelMemory::Instance();
  m.StateView()[5] = 0x01;  // a switch in plus: bit 9, byte 1
  transfer_.StationChanged(kCode);
  transfer_.StationChanged(kCode);
  Poll();
  // At the first build every byte differs: 10 state bytes in 7 and 3
  // pairs, then the flash image likewise.
  std::vector<Bytes> f = WaitFrames(4);
  ASSERT_EQ(f.size(), 4u) << Describe();
  EXPECT_EQ(f[0], (Bytes{0x0C, 1, 0x53, 0, 0, 1, 0x02, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x34}));
  EXPECT_EQ(f[1], (Bytes{0x0C, 1, 0x4B, 7, 0, 8, 0, 9, 0, 0x35}));
  EXPECT_EQ(f[2], (Bytes{0x0C, 1, 0x73, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x36}));
  EXPECT_EQ(f[3], (Bytes{0x0C, 1, 0x6B, 7, 0, 8, 0, 9, 0, 0x37}));
  // The switch from 0x01 to 0x02: one pair for the state image.
  m.StateView()[5] = 0x02;
  transfer_.StationChanged(kCode);
  Poll();
  f = WaitFrames(5);
  EXPECT_EQ(f.back(), (Bytes{0x0C, 1, 0x47, 1, 0x01, 0x38}));
  // Ten game seconds after the start both images are refreshed, from byte 0.
  second_ += 10;
  Poll();
  f = WaitFrames(7);
  ASSERT_EQ(f.size(), 7u) << Describe();
  EXPECT_EQ(f[5], (Bytes{0x0C, 1, 0x10, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x39}));
  EXPECT_EQ(f[6], (Bytes{0x0C, 1, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3A}));
  // Unchanged and not due: nothing more.
  Poll();
  EXPECT_EQ(qz::Value(transfer_.Stations()[0].sequence), 0x3A);
}

TEST_F(ExtArmsTransferTest, ACodeListedTwiceOrUnknownGivesOneEntryAndATraceLine) {
  Start("tk", "0, 31055;31055.7 99");
  ASSERT_EQ(transfer_.Stations().size(), 1u);
  EXPECT_EQ(qz::Value(transfer_.Stations()[0].station), kCode);
  const std::string trace = testsupport::ReadFile(dir_ / "system.dbg");
  EXPECT_NE(trace.find("(код ЕСР 99) - нет такой станции"), std::string::npos) << trace;
  EXPECT_NE(trace.find("(код ЕСР 0) - нет такой станции"), std::string::npos) << trace;
}

TEST_F(ExtArmsTransferTest, AChannelRefusingFramesLeavesTheSequenceAndTheBytesToSend) {
  // A Neva channel takes no raw frames of this kind.
  Start("neva");
  transfer_.StationChanged(kCode);
  Poll();
  Poll();
  EXPECT_EQ(qz::Value(transfer_.Stations()[0].sequence), 0x33);
  EXPECT_TRUE(qz::Value(transfer_.Stations()[0].unsent));
  EXPECT_TRUE(Frames().empty());
}

TEST_F(ExtArmsTransferTest, PollsComeAtMostEvery333Ms) {
  Start("tk");
  transfer_.Poll();  // the first poll runs
  transfer_.StationChanged(kCode);
  ticks_ += kExtArmsPollMs - 1;
  transfer_.Poll();
  EXPECT_EQ(qz::Value(transfer_.Stations()[0].sequence), 0x33) << "too early";
  ticks_ += 1;
  transfer_.Poll();
  EXPECT_EQ(qz::Value(transfer_.Stations()[0].sequence), 0x37);
}

TEST_F(ExtArmsTransferTest, TransferTableHasAPageOf64BitsPerGroup) {
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  // 40 width-2 objects: 32 fill page 1, the 33rd starts page 2.
  const std::vector<std::string> lines = ExtArmsTransferTableLines(kCode, 1);
  ASSERT_EQ(lines.size(), 7u + 64 + 4 + 7 + 16 + 2) << lines.size();
  EXPECT_NE(lines[0].find("(ЕСР=31055, код абонента=1 ) страница 1"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[5], "    |         |         |         | пульт-табло|   XS01     |                       ");
  EXPECT_EQ(lines[7], "  1 |         |   01    |         |   ......   | XS01-...   |");
  EXPECT_EQ(lines[7 + 63], " 64 |         |   01    |         |   ......   | XS01-...   |");
  EXPECT_EQ(lines[7 + 64], "----|---------|---------|---------|------------|------------|-----------------------");
  EXPECT_EQ(lines[7 + 65], "\f");
  EXPECT_NE(lines[7 + 68].find("страница 2"), std::string::npos) << lines[7 + 68];
  EXPECT_EQ(lines[7 + 68 + 7], "  1 |         |   02    |         |   ......   | XS02-...   |");
  EXPECT_EQ(lines.back(), " Из 40 объектов передается только 40 !!!");
  EXPECT_TRUE(ExtArmsTransferTableLines(kCode, 9).empty()) << "no such station";
}

TEST_F(ExtArmsTransferTest, SignalTableFillsTheBitsNoObjectTakes) {
  // A width-1 object first: the 32nd width-2 object moves to bit 64, and
  // bit 63 is listed empty; the last group is filled to its end.
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
  ModelMemory& m = ModelMemory::Instance();
  m.BitCounts()[1] = 1;
  m.BitCounts()[40] = 0;
  const std::vector<std::string> lines = ExtArmsSignalTableLines(kCode, 1);
  ASSERT_EQ(lines.size(), 7u + 128 + 2 + 5 + 1) << lines.size();
  EXPECT_EQ(lines[0], " Таблица ТС для станции Станция (ЕСР=31055, код абонента=1 ) ");
  EXPECT_EQ(lines[7], "    1¦Лампа                   ¦            ¦         ¦        0 ¦");
  EXPECT_EQ(lines[7 + 63], "   64¦                        ¦--          ¦         ¦       63 ¦");
  EXPECT_EQ(lines[7 + 64], "   65¦Лампа                   ¦            ¦         ¦       64 ¦");
  // 1 + 38 x 2 = 77 bits taken and one gap: lines from bit 78 on are empty.
  EXPECT_EQ(lines[7 + 78], "   79¦                        ¦--          ¦         ¦       78 ¦");
  EXPECT_EQ(lines[7 + 77], "   78¦Лампа                   ¦            ¦         ¦       77 ¦");
  EXPECT_EQ(lines.back(), " Из 40 объектов передается только 39 !!!");
  // The transfer table leaves bit 63 out: the 32nd width-2 object opens page 2.
  const std::vector<std::string> table = ExtArmsTransferTableLines(kCode, 1);
  EXPECT_EQ(table[7 + 62], " 63 |         |   01    |         |   ......   | XS01-...   |");
  EXPECT_EQ(table[7 + 63], "----|---------|---------|---------|------------|------------|-----------------------");
}

TEST_F(ExtArmsTransferTest, TheSettingsAskForThePrintouts) {
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", std::string("[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 tk 1-1\r\n"
                                                                  "[Обмен с внешними АРМ]\r\nКаналПередачи=ЛК_1\r\n"
                                                                  "СписокПередачи=31055\r\nРаспечатка=1\r\n"
                                                                  "РаспечаткаСАТ=1\r\n"))
                                 .c_str()));
  UartReadChannelOptions(1);
  ASSERT_TRUE(transfer_.Init());
  const std::string trace = testsupport::ReadFile(dir_ / "system.dbg");
  EXPECT_NE(trace.find("код абонента=1 ) страница 2"), std::string::npos);
  EXPECT_NE(trace.find("Обозначение сигналов"), std::string::npos);
}

}  // namespace
