#pragma once
// The LocoNet layout tests' command station on a pseudo-terminal and their
// fixture: the sample polygon with a kind-13 channel on the pty's far end,
// which the test reads and writes as the command station does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Layout/LayoutBinding.h"
#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutHauls.h"
#include "Layout/LayoutModel.h"
#include "Layout/LocoNet.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcLoconet.h"
#include "frame/ModelHooks.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "testsupport/wait.h"
#include "track_fixture.h"
#include "wl/testing.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Msg(std::initializer_list<uint8_t> bytes) {
  const LocoNetMessage m = LocoNetMessage::Build(bytes);
  return Bytes(m.data, m.data + m.length);
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::string Hex(const Bytes& b) {
  std::string out;
  char t[4];
  for (uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X ", x);
    out += t;
  }
  return out;
}

// The command station's end of the line.
struct CommandStation {
  int master = -1, slave = -1;
  std::string slaveName;
  Bytes heard;
  CommandStation() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~CommandStation() {
    close(slave);
    close(master);
  }
  void Drain() {
    uint8_t buffer[512];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) heard.insert(heard.end(), buffer, buffer + n);
  }
  // Waits until `count` bytes came after those taken so far, and takes them.
  Bytes Take(size_t count) {
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          Drain();
          return heard.size() >= count;
        },
        std::to_string(count) + " bytes from the program", [&] { return Hex(heard); }));
    Bytes out(heard.begin(), heard.begin() + static_cast<long>(std::min(count, heard.size())));
    heard.erase(heard.begin(), heard.begin() + static_cast<long>(out.size()));
    return out;
  }
  void Say(const Bytes& b) { ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
};

class LocoNetLayoutTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    InstallModelHooks();
    std::filesystem::create_symlink(station_.slaveName, dir_ / "COM3");
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    TheLayoutModel().Clear();
    kTimedCommandQueueSlot->Clear();
    UART_ChannelSet::Shutdown();
    TrackFixture::TearDown();
  }
  // The settings with the LocoNet channel and the layout description, and
  // the start-up's channel options and layout model.
  void Start(const std::string& description, const std::string& more = "") {
    const std::string layout = dir_.Write("layout.ini", description);
    UseSettings(StoreSettings() + "[настройка]\r\nЛК_1=COM3 57600 N 8 1 IRQ4 loconet\r\n" + more +
                "[Файлы]\r\nописание_макета=" + layout + "\r\n");
    UartReadChannelOptions(0);
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << Serious();
    ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 1);
    BuildLayoutModel();
  }
  static int32_t Index(const std::string& base) { return o_base(A(base)).HARD_POS; }
  template <typename T>
  static T* ElementOf(const std::string& base) {
    LayoutObject* o = TheLayoutModel().ObjectAt(Index(base));
    if (!o) return nullptr;
    for (const auto& e : o->Elements())
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }
  // Runs the exchange step until the command station's message was taken.
  static void Exchange(uint32_t before) {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          UartPostStep(ModelMemory::Instance().Live().data());
          return UART_ChannelSet::Instance().buffersTaken > before;
        },
        "the exchange step to take the command station's message"));
  }
  CommandStation station_;
};

inline const char* const kStart = "[команды1]\r\n";
