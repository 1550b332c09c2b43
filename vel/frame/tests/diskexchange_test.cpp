// The disk program's exchange as the start-up wires it: DISK_Opros takes
// the queries of the disk catalogue, and a meter's answer of the train
// identification is written under the name of the query it answers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "Dspr/Ap70Exchange.h"
#include "Dspr/SpanTable.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemReport.h"
#include "frame/ModelHooks.h"
#include "frame_support.h"
#include "Spy/SpyUnit.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/TextFileReader.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

namespace fs = std::filesystem;
using ft::FrameTest;

class Ap70DiskHooks : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    fs::create_directories(disk_);
    UseSettings(std::string("[настройка]\r\nвариант_АП70=") + ResourceText(kTextAp70VariantFiles).narrow +
                "\r\nкаталог_ДИСК=" + disk_.string() + "\r\n");
    Ap70Init();
    InstallModelHooks();
    GameClock::Instance().Set(36000, 0);
  }
  // The exchange is the process's: the next test finds it without catalogues.
  void TearDown() override {
    UseSettings("");
    Ap70Init();
  }
  fs::path disk_ = folder_.path() / "disk";
};

TEST_F(Ap70DiskHooks, DiskOprosTakesTheQueryAndTheMetersAnswerGoesUnderItsName) {
  testsupport::WriteFile((disk_ / "qrDISK07.daB").string(), "identMeter=MTR00007\r\n");
  DISK_Opros();
  EXPECT_FALSE(fs::exists(disk_ / "qrDISK07.daB")) << "taken by the task";
  EXPECT_NE(Read("serious.err").find("qrDISK07.daB"), std::string::npos) << "the incomplete message is logged";

  ASSERT_NE(HemServices().meterAnswer, nullptr);
  HemMeterRecord meter{};
  std::strcpy(meter.lead, "qrDISK07.daB");
  std::strcpy(meter.device, "MTR00007");
  HemServices().meterAnswer("identMeter=MTR00007\r\nnumberTrain=0002\r\n", meter);
  EXPECT_EQ(testsupport::ReadFile(disk_ / "anASDK07.daB"), "identMeter=MTR00007\r\nnumberTrain=0002\r\n");

  // Without a query's name the answer is a notice to the requester learned.
  HemMeterRecord unnamed{};
  HemServices().meterAnswer("notice", unnamed);
  EXPECT_EQ(testsupport::ReadFile(disk_ / "anASDK01.qrB"), "notice");
}

// A query names its measuring point's line coordinate (kilometre 12,
// picket 3: 12'300 m) and direction (the last digit odd: 1); the poll finds
// the span that holds it and queues the query as the graph's meter request
// with the span's stations.
TEST_F(Ap70DiskHooks, AQueryOnASpanBecomesTheGraphsMeterRequest) {
  EXPECT_EQ(HemServices().spanDirectionFromBoundary, &SpanDirectionFromBoundary);
  GameSlots game;
  game.Install();
  // The game's clock at the queries' time: the request waits for its train.
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 8;
  t.tm_mday = 2;
  t.tm_hour = 8;
  t.tm_min = 10;
  const int32_t queried = static_cast<int32_t>(timegm(&t));
  GameClock::Instance().Set(queried, 0);
  SpanRecord span{};
  span.stationA = 12340;
  span.coordinateA = 10'000;
  span.stationB = 12350;
  span.coordinateB = 15'000;
  span.way = 1;
  span.direction = 1;
  std::string error;
  ASSERT_TRUE(SpanTableRestoreBlock(std::string(reinterpret_cast<const char*>(&span), sizeof span), error)) << error;
  HEM_global().AddSpanDirection(12340, 12350, 1);
  HEM_global().graphOn = true;

  // Beyond every span in that direction: taken and dropped.
  testsupport::WriteFile((disk_ / "qrDISK08.daB").string(),
                         "identMeter=MTR00008\r\nidentStation=9_5_1\r\ntime=02_09_2024_08_10_00\r\n");
  DISK_Opros();
  EXPECT_FALSE(fs::exists(disk_ / "qrDISK08.daB"));
  EXPECT_TRUE(HemIdentQueue().empty());

  testsupport::WriteFile((disk_ / "qrDISK09.daB").string(),
                         "identMeter=MTR00009\r\nidentStation=12_3_1\r\ntime=02_09_2024_08_10_00\r\n");
  DISK_Opros();
  ASSERT_EQ(HemIdentQueue().size(), 1u) << Read("serious.err");
  const HemIdentRequest r = HemIdentQueue()[0];
  EXPECT_EQ(r.kind, 1);
  EXPECT_STREQ(r.meter.lead, "qrDISK09.daB") << "the answer goes under the query's name";
  EXPECT_STREQ(r.meter.device, "MTR00009");
  EXPECT_EQ(qz::Value(r.meter.x), 12'300);
  EXPECT_EQ(qz::Value(r.meter.y), 1);
  EXPECT_EQ(qz::Value(r.meter.stationA), 12340);
  EXPECT_EQ(qz::Value(r.meter.stationB), 12350);
  EXPECT_EQ(qz::Value(r.meter.time), queried);
}

}  // namespace
