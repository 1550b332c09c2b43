// The Neman link over a real channel: a Neman channel on a pseudo-terminal
// linked beside the settings as COM3; the test reads the line's other end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ExtIo/ExtNeman.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Uart/ChannelSet.h"
#include "Uart/IoManager.h"
#include "qzlib/GameSlots.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

class NemanLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(dir_.path().string());
    IO_manager::Instance().AddChannels(1);
    StationTable() = {Station(31011, 1, 1, 10), Station(31022, 2, 11, 20), Station(31033, 3, 21, 30),
                      Station(31044, 4, 31, 40)};
    ResetStationIdentityCaches();
    // The station numbers and codes as the loading pass converts them.
    RegisterOrdEsrCreator();
    ModelMemory::Instance().SetCount(64);
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_symlink(name, dir_ / "COM3");
  }
  void TearDown() override {
    link_.Stop();
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    SetOrdEsrCreator(nullptr);
    StationTable().clear();
    ResetStationIdentityCaches();
    ProfileSetFile("");
    SetErrorFolder("");
    close(slave_);
    close(master_);
  }
  static StationRecord Station(int32_t code, uint8_t number, int32_t first, int32_t last) {
    StationRecord s{};
    std::snprintf(s.StationName, sizeof s.StationName, "Станция %d", number);
    s.EsrCode = code;
    s.Number = number;
    s.FirstIndex = first;
    s.LastIndex = last;
    return s;
  }
  void Start(const std::string& channelName = "ЛК_1") {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 neman 1-1\r\n"
                                                        "[Неман]\r\nИспользоватьКанал=" + channelName +
                                                        "\r\nСтанции=310110, 310220 310330,310440\r\n")
                                   .c_str()));
    UartReadChannelOptions(1);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << testsupport::ReadFile(dir_ / "serious.err");
    link_.Init();
  }
  // The ESR codes of the state messages the line carried so far, in order
  // (frames 7E 80 ... 7E, 7D escapes).
  std::vector<int32_t> Sent() {
    uint8_t buffer[512];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) line_.insert(line_.end(), buffer, buffer + n);
    std::vector<int32_t> codes;
    for (size_t i = 0; i + 1 < line_.size(); ++i) {
      if (line_[i] != 0x7E || line_[i + 1] != 0x80) continue;
      std::vector<uint8_t> m;
      size_t j = i + 2;
      for (; j < line_.size() && line_[j] != 0x7E; ++j) {
        if (line_[j] == 0x7D && j + 1 < line_.size()) m.push_back(line_[++j] ^ 0x20);
        else m.push_back(line_[j]);
      }
      if (j == line_.size()) break;  // not whole yet
      if (m.size() >= 10) codes.push_back(m[6] | (m[7] << 8) | (m[8] << 16) | (m[9] << 24));
      i = j;
    }
    return codes;
  }
  void WaitSent(const std::vector<int32_t>& want) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= want.size(); },
                                       std::to_string(want.size()) + " messages on the line",
                                       [&] { return std::to_string(Sent().size()); }));
    EXPECT_EQ(Sent(), want);
  }
  void PollAt(uint32_t ms) {
    now_ = start_ + ms;
    link_.Poll();
  }

  testsupport::TempFolder dir_{"nemanlink"};
  GameSlots game_;
  int master_ = -1, slave_ = -1;
  std::vector<uint8_t> line_;
  const uint32_t start_ = 100001;
  std::atomic<uint32_t> now_{start_};
  ExtNemanLink link_{[this] { return now_.load(); }};
};

TEST_F(NemanLinkTest, FirstSendsSpreadOverTenSecondsThenEachStationEveryTenSeconds) {
  Start();
  ASSERT_TRUE(link_.Active());
  ASSERT_EQ(link_.Stations().size(), 4u);
  PollAt(0);
  // The poll just before a station's moment sends nothing, the one at it
  // sends that station; a message sent too early would stand before the
  // awaited one on the line.
  const int32_t a = 310110, b = 310220, c = 310330, d = 310440;
  // Four stations: a quarter of the period apart.
  const uint32_t quarter = kNemanRefreshMs / 4;
  struct Step {
    uint32_t at;
    std::vector<int32_t> sent;
  } steps[] = {
      {quarter, {a}},
      {2 * quarter, {a, b}},
      {3 * quarter, {a, b, c}},
      {4 * quarter, {a, b, c, d}},
      {5 * quarter, {a, b, c, d, a}},  // a whole period after its first send
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    PollAt(s.at - 1);
    PollAt(s.at);
    WaitSent(s.sent);
  }
  // Two notices of a change before a poll: one early send; a code without
  // an entry changes nothing.
  link_.StationChanged(31033);
  link_.StationChanged(31033);
  link_.StationChanged(31099);
  link_.Poll();
  link_.Poll();
  WaitSent({a, b, c, d, a, c});
}

TEST_F(NemanLinkTest, AChannelNameWithoutAChannelLeavesTheLinkOffAndLogged) {
  Start("ЛК_7");
  EXPECT_FALSE(link_.Active());
  link_.Poll();
  EXPECT_NE(testsupport::ReadFile(dir_ / "serious.err").find("не удалось найти канал передачи ЛК_7"),
            std::string::npos);
}

}  // namespace
