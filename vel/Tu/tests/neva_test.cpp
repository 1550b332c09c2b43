// Telecontrol on the sample polygon: Березино's Neva commands pressed on a
// model's command road and recorded in "tu.pro" towards field equipment.
#include <gtest/gtest.h>

#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "Tu/TuProtocol.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "engine/CommandRoad.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "sample_fixture.h"
#include "wl/testing.h"

namespace {

struct Press {
  std::string text;
  int press, extra, source;
  bool operator==(const Press&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Press& p) {
  return out << "{" << p.text.substr(0, p.text.size() - 1) << "+" << int(uint8_t(p.text.back())) << " " << p.press
             << " " << p.extra << " " << p.source << "}";
}

// What the road hands to the model's command sink, and whose it was.
std::vector<Press> g_pressed;
std::vector<std::string> g_callers;
const char* RecordingSink(uint8_t*, uint32_t, const char* text, int press, int, int extra, int source) {
  g_pressed.push_back({text, press, extra, source});
  const RoadCaller& caller = CommandRoad::RunningCaller();
  g_callers.push_back(caller.IsHere() ? "here" : (caller.IsOutsideLink() ? "outside " : "peer ") + caller.address);
  return nullptr;
}

Press P(const std::string& base, int press, int extra = 1) { return {base + '\x01', press, extra, kTuPressOrigin}; }

class NevaTest : public SampleFixture {
 protected:
  void SetUp() override {
    g_pressed.clear();
    g_callers.clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() +
                                       "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    std::filesystem::create_directories(dir_ / "protocols");
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    ASSERT_EQ(TheTuSystem().stations.size(), 1u);
  }
  static TuCommand Sample(int32_t number) {
    TuCommand c{};
    EXPECT_EQ(FindTuCommand(number, c, TheTuSystem().Commands(TheTuSystem().stations[0])), 1) << number;
    return c;
  }
  CommandRoad model_{RoadMode::LocalModel, &RecordingSink};
};

using Presses = std::vector<Press>;

TEST_F(NevaTest, OneKeyCommandsPressTheirButtonAsTheOperatorDoes) {
  ExecuteTuCommand(model_, 1, Sample(1), 10);
  ExecuteTuCommand(model_, 1, Sample(5), 10);
  TuCommand cancelCode = Sample(4);
  cancelCode.flags = kTuFlagCancelCode;
  ExecuteTuCommand(model_, 1, cancelCode, 10);
  EXPECT_EQ(g_pressed, (Presses{P("=Ч", 1), P("-1", 1), P("+1", 0)}));
}

// An outside workstation's command presses as its link: each press is
// the link's on the road, which admits it on the link's stations only.
TEST_F(NevaTest, AnOutsideLinksCommandPressesAsTheLinkOnItsStationsOnly) {
  const Exchange saved = ExchangeMode();
  SetExchangeMode(Exchange::Field);  // this workstation's own control is not asked here
  const RoadCaller link = RoadCaller::OutsideLinkAt("127.0.0.5");
  SetOutsideLinkStations({2});
  ExecuteTuCommands(model_, {Sample(1)}, {1}, 10, link);
  EXPECT_TRUE(g_pressed.empty()) << "Березино is not the link's";
  SetOutsideLinkStations({1});
  ExecuteTuCommands(model_, {Sample(1), Sample(5)}, {1, 1}, 10, link);
  EXPECT_EQ(g_pressed, (Presses{P("=Ч", 1), P("-1", 1)}));
  EXPECT_EQ(g_callers, (std::vector<std::string>{"outside 127.0.0.5", "outside 127.0.0.5"}));
  g_pressed.clear();
  g_callers.clear();
  ExecuteTuCommand(model_, 1, Sample(1), 10);
  EXPECT_EQ(g_callers, (std::vector<std::string>{"here"})) << "the operator's own";
  SetOutsideLinkStations({});
  SetExchangeMode(saved);
}

TEST_F(NevaTest, TwoKeyCommandsResetTheSetFirst) {
  TuCommand both = Sample(1);
  both.keyObjects[1] = Sample(2).keyObjects[0];
  ExecuteTuCommand(model_, 1, both, 10);
  EXPECT_EQ(g_pressed, (Presses{P("nabor_can", 1), P("route_can", 0), P("=Ч", 1), P("=Ч2", 1)}));
  g_pressed.clear();
  ExecuteTuCommand(model_, 1, both, 30);
  EXPECT_EQ(g_pressed, (Presses{P("nabor_can", 1), P("route_can", 0), P("route_can", 1), P("=Ч", 1),
                                P("nabor_can", 1), P("route_can", 0), P("=Ч", 1, 0), P("=Ч2", 1, 0),
                                P("nabor_can", 1), P("route_can", 0)}));
}

TEST_F(NevaTest, TowardsFieldEquipmentTheCommandIsRecordedNotPressed) {
  CommandRoad field(RoadMode::FieldEquipment, &RecordingSink);
  // No channel takes the word here: with option 24 (on by default) that is
  // reported and the command failed.
  std::vector<std::string> boxes;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box.text);
    return wl::IDOK;
  });
  ASSERT_TRUE(TheTuSystem().OptionOn(kTuOptReportRefused));
  TuCommand entry = Sample(1);
  EXPECT_EQ(ApplyTuCommand(field, entry, 1, 10), -1);
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(g_pressed.empty());
  const std::string log = testsupport::ReadFile(dir_ / "serious.err");
  EXPECT_NE(log.find("станции 1 не передана: у станции нет канала"), std::string::npos) << log;
  const std::string bytes = testsupport::ReadFile(dir_ / "protocols" / "tu.pro");
  ASSERT_EQ(bytes.size(), 19u);
  qz::ByteReader r(bytes);
  EXPECT_EQ(r.I32(), 19);
  const TuProtocolRecord record = r.Record<TuProtocolRecord>();
  EXPECT_EQ(qz::Value(record.station), 1);
  EXPECT_EQ(qz::Value(record.kind), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.code), 3), "\x01\x01\x0A");
  // A command that is never sent leaves no record.
  TuCommand never = Sample(2);
  never.flags = kTuFlagNotSent;
  EXPECT_EQ(ApplyTuCommand(field, never, 1, 10), -1);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "protocols" / "tu.pro").size(), 19u);
}

}  // namespace
