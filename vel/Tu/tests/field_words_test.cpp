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
#include "Uart/CommandRouting.h"
#include "Uart/FieldPartners.h"
#include "engine/CommandRoad.h"
#include "sample_fixture.h"

namespace {

struct Press {
  std::string text;
  int press;
  bool operator==(const Press&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Press& p) {
  return out << "{" << p.text.substr(0, p.text.size() - 1) << " " << p.press << "}";
}
std::vector<Press> g_pressed;
const char* RecordingSink(uint8_t*, uint32_t, const char* text, int press, int, int, int) {
  g_pressed.push_back({text, press});
  return nullptr;
}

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
  void TraktReceipt(int, int32_t, uint16_t, uint32_t, uint16_t) override {}
  void TractCheckFeed(int32_t, int32_t, int, const uint8_t*, size_t, int) override {}
  void TractCheckRefresh(int32_t) override {}
  void SetStationActive(int32_t, bool) override {}
  bool StationTracked(int32_t) override { return false; }
  void TrainGraphAction(uint32_t, uint32_t, int32_t) override {}
  void LogicAlarm(int32_t, bool) override {}
  void TraktConfigReport(int32_t, uint16_t, const uint8_t*, size_t) override {}
  void RelayBoardReport(int32_t, const RelayBoardTable&) override {}
  int32_t StationIndexByCode(int32_t code) override { return ::StationIndexByCode(code); }
  bool DecodeRouteCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    TuCommand r;
    if (!::DecodeRouteCommandText(TheTuSystem(), text, station, r)) return false;
    std::memcpy(record.data(), &r, sizeof r);
    return true;
  }
  bool DecodeSwitchCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    TuCommand r;
    if (!::DecodeSwitchCommandText(TheTuSystem(), text, station, r)) return false;
    std::memcpy(record.data(), &r, sizeof r);
    return true;
  }
  void ExecuteTuCommand(int32_t station, const UartTuRecord& record, int priority) override {
    TuCommand r;
    std::memcpy(&r, record.data(), sizeof r);
    ::ExecuteTuCommand(road_, station, r, priority);
  }
  std::vector<DialogTrainUnit> TrainUnits() override { return {}; }
  void StationPollCodes(int32_t, uint8_t (&codes)[4]) override { codes[0] = codes[1] = codes[2] = codes[3] = 0; }

 private:
  CommandRoad& road_;
};

class PcCommandTest : public SampleFixture {
 protected:
  void SetUp() override {
    g_pressed.clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() +
                                       "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    std::filesystem::create_directories(dir_ / "protocols");
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    UartCommandRoutingReset();
    UartSetFieldPartners(&partners_);
  }
  void TearDown() override {
    UartSetFieldPartners(nullptr);
    UartCommandRoutingReset();
    SampleFixture::TearDown();
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  CommandRoad model_{RoadMode::LocalModel, &RecordingSink};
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
    EXPECT_EQ(UartExecutePcCommand(c.word), 1);
    EXPECT_NE(SeriousErr().find(c.logged), std::string::npos) << SeriousErr();
  }
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(UartPcCommandCount(), 3u);
}

}  // namespace
