// The command dialog of the layout's hardware on the sample polygon: the
// typed command goes, by the hardware the settings describe, to the LocoNet
// channel as an accessory command (a layout over LocoNet, or a Brisal
// panel), to the panel-table channel as a frame (a Tarnix panel), or to the
// Modbus controller; the channels' far ends are pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/LayoutShell.h"
#include "Layout/LocoDialogs.h"
#include "Layout/LocoNet.h"
#include "Layout/PanelDevices.h"
#include "Layout/PanelElements.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcLoconet.h"
#include "Uart/DcPult.h"
#include "frame/ModelHooks.h"
#include "platform/codepage.h"
#include "testsupport/pty_line.h"
#include "testsupport/wait.h"
#include "track_fixture.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& b) { return testsupport::HexBytes(b); }

// The far end of the channel's line.
using Line = testsupport::PtyLine;

// The accessory command of an address and direction: output on, then off.
Bytes Accessory(int address, char direction) {
  const int a = address - 1;
  const uint8_t high = static_cast<uint8_t>(((a >> 7) & 0x0F) | (direction == 'c' ? 0x20 : 0));
  Bytes out;
  for (uint8_t on : {uint8_t(0x10), uint8_t(0)}) {
    const LocoNetMessage m = LocoNetMessage::Build({0xB0, static_cast<uint8_t>(a & 0x7F), uint8_t(high | on)});
    out.insert(out.end(), m.data, m.data + m.length);
  }
  return out;
}

enum class Hardware { BrisalPanel, LocoNetLayout, TarnixPanel, ModbusLayout };

class LocoSendCommandTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    InstallModelHooks();
    LoadLanguage(25);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    Close();
    wl::testing::SetMessageBoxHook(nullptr);
    TheLayoutModel().Clear();
    kPanelModelSlot->Clear();
    kPanelDevicesSlot->Clear();
    kTimedCommandQueueSlot->Clear();
    UART_ChannelSet::Shutdown();
    TrackFixture::TearDown();
  }
  void Start(Hardware hardware, const std::string& more = "") {
    const bool tarnix = hardware == Hardware::TarnixPanel;
    std::string settings = "[настройка]\r\n";
    if (hardware != Hardware::ModbusLayout) {
      std::filesystem::create_symlink(line_.slaveName, dir_ / (tarnix ? "COM4" : "COM3"));
      settings += tarnix ? "ЛК_1=COM4 9600 N 8 1 IRQ4 pultTable\r\n" : "ЛК_1=COM3 57600 N 8 1 IRQ4 loconet\r\n";
    }
    settings += more + "[Файлы]\r\n";
    if (hardware == Hardware::BrisalPanel || tarnix)
      settings += "описание_пульта=" +
                  dir_.Write("panel.ini", std::string("[настройка]\r\nпульт=") + (tarnix ? "Тарникс" : "Брисал") +
                                              "\r\n[пульт1]\r\n") +
                  "\r\n";
    else
      settings += "описание_макета=" + dir_.Write("layout.ini", "[команды1]\r\n") + "\r\n";
    if (hardware == Hardware::ModbusLayout) settings += "[Modbus]\r\nCOM=COM7\r\n";
    settings_ = settings;
    UseSettings(StoreSettings() + settings);
    UartReadChannelOptions(0);
    if (hardware != Hardware::ModbusLayout) {
      ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << Serious();
      BuildLayoutModel();
      if (tarnix) TarnixStopTimer();
    }
    RunLocoSendCommandDlg(nullptr);
    dialog_ = OpenLocoSendCommandDlg();
    ASSERT_NE(dialog_, nullptr);
  }
  void Close() {
    if (dialog_ && OpenLocoSendCommandDlg() == dialog_) ASSERT_TRUE(wl::testing::Click(*dialog_, wl::IDCANCEL));
    wl::testing::Pump();
    dialog_ = nullptr;
  }
  // The command typed into a cleared line and sent.
  void Send(const std::string& utf8) {
    auto* edit = dynamic_cast<wl::TEdit*>(dialog_->ChildWithId(kSendCommandText));
    ASSERT_NE(edit, nullptr);
    edit->SetText("");
    ASSERT_TRUE(wl::testing::TypeText(*dialog_, kSendCommandText, utf8));
    ASSERT_TRUE(wl::testing::Click(*dialog_, kSendCommandButton));
  }
  // What went out after the start's messages settled.
  void Settle() {
    if (!dialog_) return;
    // The start ends with the busy and clock-slot messages (LocoNet) or
    // nothing (panel table): a request of our own marks the end.
    LocoNetSwitchRequest(2000, 'c');
    const Bytes mark = Accessory(2000, 'c');
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          line_.Drain();
          return line_.heard.size() >= mark.size() &&
                 Bytes(line_.heard.end() - static_cast<long>(mark.size()), line_.heard.end()) == mark;
        },
        "the start's messages and the mark", [&] { return Hex(line_.heard); }));
    line_.heard.clear();
  }
  Line line_;
  std::string settings_;
  CLocoSendCommandDlg* dialog_ = nullptr;
};

// With no layout and a Brisal panel, an address and a direction letter
// send the accessory command; any other text, or an address LocoNet does
// not carry, sends nothing (the next command's bytes come first).
TEST_F(LocoSendCommandTest, ABrisalPanelSendsTypedAccessoryCommandsAndNothingForOtherTexts) {
  ASSERT_NO_FATAL_FAILURE(Start(Hardware::BrisalPanel));
  ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 0);
  ASSERT_NO_FATAL_FAILURE(Settle());
  const struct {
    const char* typed;
    int address;
    char direction;  // 0: nothing is sent
  } cases[] = {
      {"12+", 12, 't'},  {"12х", 0, 0},     {"12т", 12, 't'},  {"12с", 12, 'c'}, {"12-", 12, 'c'},
      {" 7t ", 7, 't'},  {"7c", 7, 'c'},    {"2048-", 2048, 'c'}, {"2049+", 0, 0}, {"0+", 0, 0},
      {"+", 0, 0},       {"12", 0, 0},      {"12+x", 0, 0},    {"99999999+", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Send(plat::ToUtf8(c.typed)));
    const Bytes expected = c.direction ? Accessory(c.address, c.direction) : Bytes();
    // A known command after each case shows what the case itself sent.
    ASSERT_NO_FATAL_FAILURE(Send("1+"));
    Bytes all = expected;
    const Bytes mark = Accessory(1, 't');
    all.insert(all.end(), mark.begin(), mark.end());
    EXPECT_EQ(Hex(line_.Take(all.size())), Hex(all)) << c.typed;
  }
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(LocoSendCommandTest, ALayoutOverLocoNetSendsTheAccessoryCommand) {
  ASSERT_NO_FATAL_FAILURE(Start(Hardware::LocoNetLayout));
  ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 1);
  ASSERT_NO_FATAL_FAILURE(Settle());
  ASSERT_NO_FATAL_FAILURE(Send("40-"));
  EXPECT_EQ(Hex(line_.Take(8)), Hex(Accessory(40, 'c')));
}

TEST_F(LocoSendCommandTest, ATarnixPanelSendsTheTypedFrame) {
  ASSERT_NO_FATAL_FAILURE(Start(Hardware::TarnixPanel));
  ASSERT_EQ(layout_hardware_kind(kLayoutQueryPanel), kPanelKindTarnix);
  ASSERT_NO_FATAL_FAILURE(Send("8 2 3"));
  const uint8_t bytes[] = {8, 2, 3};
  const PanelFrame typed = PanelFrame::Build(bytes, 3);
  const Bytes wanted(typed.data, typed.data + typed.length);
  // The modules answer every frame, so that the channel goes on to the next.
  std::vector<std::string> frames;
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        line_.Drain();
        while (line_.heard.size() >= 2 && line_.heard.size() >= static_cast<size_t>(line_.heard[1]) + 2) {
          const size_t length = static_cast<size_t>(line_.heard[1]) + 2;
          const Bytes f(line_.heard.begin(), line_.heard.begin() + static_cast<long>(length));
          line_.heard.erase(line_.heard.begin(), line_.heard.begin() + static_cast<long>(length));
          frames.push_back(Hex(f));
          const uint8_t answer[] = {f[0], 2, kPanelAnswer};
          const PanelFrame a = PanelFrame::Build(answer, 3);
          EXPECT_EQ(write(line_.master, a.data, static_cast<size_t>(a.length)), a.length);
          if (f == wanted) return true;
        }
        return false;
      },
      "the typed frame", [&] { return Hex(line_.heard); }));
  EXPECT_EQ(frames.back(), "08 02 03 0D ");
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

// On a Modbus layout the text is the controller's service command: one
// that is not of its form gets the format box and goes nowhere.
TEST_F(LocoSendCommandTest, AModbusLayoutTakesTheTextAsItsServiceCommand) {
  ASSERT_NO_FATAL_FAILURE(Start(Hardware::ModbusLayout));
  ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 2);
  ASSERT_NO_FATAL_FAILURE(Send("12+"));
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Ввод данных"));
  EXPECT_NE(wl::testing::BoxLog()[0].text.find("[l][r][s][p][b]"), std::string::npos) << wl::testing::BoxLog()[0].text;
}

// Button 104 opens the LocoNet diagnostic window, whose log exists only
// while [отладка] "диагностика_loconet" is on; the button is set as the
// dialog opens.
TEST_F(LocoSendCommandTest, TheDiagnosticsButtonFollowsTheDiagnosticSetting) {
  ASSERT_NO_FATAL_FAILURE(Start(Hardware::BrisalPanel));
  EXPECT_FALSE(dialog_->ChildWithId(kSendCommandDiagnostics)->IsWindowEnabled()) << "no setting";
  // The main window's command while it is open brings it forward.
  RunLocoSendCommandDlg(nullptr);
  EXPECT_EQ(OpenLocoSendCommandDlg(), dialog_);
  for (const char* value : {"нет", "да", "0"}) {
    ASSERT_NO_FATAL_FAILURE(Close());
    UseSettings(StoreSettings() + settings_ + "[отладка]\r\nдиагностика_loconet=" + value + "\r\n");
    RunLocoSendCommandDlg(nullptr);
    dialog_ = OpenLocoSendCommandDlg();
    ASSERT_NE(dialog_, nullptr);
    EXPECT_EQ(dialog_->ChildWithId(kSendCommandDiagnostics)->IsWindowEnabled(), std::string(value) == "да") << value;
  }
}

}  // namespace
