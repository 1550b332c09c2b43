#pragma once
// The LocoNet layout tests' command station on a pseudo-terminal and their
// fixture: the sample polygon with a kind-13 channel on the pty's far end,
// which the test reads and writes as the command station does.
#include <gtest/gtest.h>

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
#include "testsupport/pty_line.h"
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

inline std::string Hex(const Bytes& b) { return testsupport::HexBytes(b); }

// The command station's end of the line.
using CommandStation = testsupport::PtyLine;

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
