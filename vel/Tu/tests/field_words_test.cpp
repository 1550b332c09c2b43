// Code words that an outside trainer sends on a channel, taken by the
// channel layer (UartExecutePcCommand) and executed by the telecontrol on
// the sample polygon's Neva commands of Березино.
#include <gtest/gtest.h>

#include <cstring>

#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Tu/FieldWords.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "Tu/TuTextCommands.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/CommandRouting.h"
#include "Uart/DcBase.h"
#include "Uart/DcNeman.h"
#include "Uart/IoManager.h"
#include "Uart/FieldPartners.h"
#include "engine/CommandRoad.h"
#include "sample_fixture.h"
#include "tu_fixture.h"

namespace {

using Press = tutest::TextPress;
// A reference to the list shared by the test helpers, not a copy, so presses from an earlier test
// stay in it until SetUp clears it.
std::vector<Press>& g_pressed = tutest::TextPresses();
constexpr auto RecordingSink = &tutest::TextPressSink;

// The telecontrol's side as the shell wires it, on the test's road.
class TelecontrolPartners final : public UartFieldPartners {
 public:
  explicit TelecontrolPartners(CommandRoad& road) : road_(road) {}
  bool ExecuteCodeWord(uint32_t word, std::string& message) override {
    return TuExecuteFieldWord(road_, word, message);
  }
  bool ExecuteStationCode(int32_t station, uint32_t code, std::string& message) override {
    return TuExecuteFieldCode(road_, station, code, message);
  }
  // The empty overrides from here on only complete the interface; these tests expect nothing from
  // reports, feeds or alarms.
  void TraktReceipt(int, int32_t, uint16_t, uint32_t, uint16_t) override {}
  void TractCheckFeed(int32_t, int32_t, int, const uint8_t*, size_t, int) override {}
  void TractCheckRefresh(int32_t) override {}
  void SetStationActive(int32_t, bool) override {}
  bool StationTracked(int32_t) override { return false; }
  void TrainGraphAction(uint32_t, uint32_t, int32_t) override {}
  void LogicAlarm(int32_t, bool) override {}
  void TraktConfigReport(int32_t, uint16_t, const uint8_t*, size_t) override {}
  void RelayBoardReport(int32_t, const RelayBoardTable&) override {}
  // The leading :: picks the free function. Without it the call would find this member again and
  // recurse without end.
  int32_t StationIndexByCode(int32_t code) override { return ::StationIndexByCode(code); }
  // A text command takes two steps: its text is decoded into a UartTuRecord here or in the switch
  // variant, and ExecuteTuCommand then runs that record on the road.
  bool DecodeRouteCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    return DecodeRouteCommandRecord(text, station, record);
  }
  bool DecodeSwitchCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    return DecodeSwitchCommandRecord(text, station, record);
  }
  void ExecuteTuCommand(int32_t station, const UartTuRecord& record, int priority) override {
    ExecuteTuRecord(road_, station, record, priority);
  }
  std::vector<DialogTrainUnit> TrainUnits() override { return {}; }
  void StationPollCodes(int32_t, uint8_t (&codes)[4]) override { codes[0] = codes[1] = codes[2] = codes[3] = 0; }

 private:
  CommandRoad& road_;
};

// Each test feeds the channel layer, which calls back through partners_ into the telecontrol; the
// command ends on model_, whose sink notes the button presses in g_pressed. Refusals are read back
// from serious.err.
class PcCommandTest : public SampleFixture {
 protected:
  void SetUp() override {
    g_pressed.clear();
    // ReadSample's own fatal failure would only leave ReadSample, so the wrapper is what stops
    // SetUp here.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() +
                                       "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    std::filesystem::create_directories(dir_ / "protocols");
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    UartCommandRoutingReset();
    UartSetFieldPartners(&partners_);
  }
  // The channel layer holds a pointer to partners_, a member of this fixture, so it is detached
  // before the fixture is destroyed.
  void TearDown() override {
    UartSetFieldPartners(nullptr);
    UartCommandRoutingReset();
    SampleFixture::TearDown();
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  // Declared before partners_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  CommandRoad model_{RoadMode::LocalModel, RecordingSink};
  TelecontrolPartners partners_{model_};
};

TEST_F(PcCommandTest, ACodeWordRunsItsCommandOnTheRoadAndABadOneIsLoggedWithItsText) {
  // The route Ч of Березино: station 1, group 3, pulses 1 and 2.
  EXPECT_EQ(UartExecutePcCommand(0x07 | 0xC0 | (1 << 9)), 1);
  EXPECT_EQ(g_pressed, (std::vector<Press>{{"=Ч\x01", 1}}));
  g_pressed.clear();
  struct {
    uint32_t word;
    const char* logged;
  } bad[] = {{0, "PCCMD: Нулевая команда (команда 0)"},
             {0x07 | 0xC0 | 0x700, "PCCMD: Больше двух импульсов в команде (команда 7C7)"}};
  for (auto& c : bad) {
    // A refused word returns 1 just like an executed one, so only the log and the empty press list
    // tell them apart. The log gives the word in hexadecimal: 0x07 | 0xC0 | 0x700 is 7C7.
    EXPECT_EQ(UartExecutePcCommand(c.word), 1);
    EXPECT_NE(SeriousErr().find(c.logged), std::string::npos) << SeriousErr();
  }
  EXPECT_TRUE(g_pressed.empty());
  // Refused words are counted too: one executed and two refused make 3.
  EXPECT_EQ(UartPcCommandCount(), 3u);
}

// A route command of the outside Neman workstation, as its channel hands it
// to the exchange step in external-trainer mode: named by its display name,
// it runs the station's command on the road; repeated, it waits for
// "Повторные_Команды".
TEST_F(PcCommandTest, ANemanRouteCommandRunsTheStationsNamedCommand) {
  // The settings file is switched only now, after SetUp has started the telecontrol from the
  // sample's settings; the channel options read next come from this one.
  ASSERT_TRUE(ProfileSetFile(dir_.Write("neman.ini", "[настройка]\r\nЛК.ВнешнийТренажер=да\r\n"
                                                      "ЛК_1=Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1\r\n"
                                                      "[Неман]\r\nПовторные_Команды=0\r\n")
                                 .c_str()));
  UartReadChannelOptions(0);
  ASSERT_TRUE(UartExchangeInitialised());
  // Zero filling ends the text: it starts at byte 42 and must stop short of byte 74, which leaves
  // 32 bytes for it. Byte 4 repeats the whole length, 78.
  std::vector<uint8_t> m(78, 0);
  m[0] = 3;
  m[4] = static_cast<uint8_t>(m.size());
  const int32_t esr = 123401;  // Березино, code 12340, check digit 1
  // Offset 38 is not a multiple of four, so the code is copied bytewise rather than stored through
  // an int32_t pointer.
  std::memcpy(&m[38], &esr, 4);
  const std::string text = "Маршрут Ч на IIП";
  std::memcpy(&m[42], text.data(), text.size());
  m[74] = 1;
  // Every call builds a new converter, so the repeat is recognised by state that outlives it. An
  // ASSERT in here leaves only the lambda, not the test.
  auto receive = [&] {
    ChannelDescription d;
    std::string error;
    ASSERT_TRUE(ParseChannelDescription("ЛК_1", "Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1", d, error)) << error;
    DC_stub converter(d, 12);
    ASSERT_TRUE(converter.BeginFrame(12));
    std::memcpy(converter.CurrentFrame()->data, m.data(), m.size());
    converter.CurrentFrame()->length = static_cast<int>(m.size());
    converter.DeliverFrame();
    EXPECT_EQ(UartPostStep(nullptr), 0u);
  };
  receive();
  EXPECT_EQ(g_pressed, (std::vector<Press>{{"=Ч\x01", 1}}));
  receive();
  // The list was not cleared after the first frame, so a size still at 1 means the second one
  // pressed nothing.
  EXPECT_EQ(g_pressed.size(), 1u) << "the repeat is not executed";
  EXPECT_NE(SeriousErr().find("повторно Маршрут Ч на IIП для 123401"), std::string::npos) << SeriousErr();
  // The channels were brought up by this test alone and TearDown does not close them, so they are
  // shut down here, while the partners are still installed.
  UART_ChannelSet::Shutdown();
  IO_manager::ShutDown();
}

}  // namespace
