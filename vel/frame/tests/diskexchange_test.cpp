// The disk program's exchange as the start-up wires it: DISK_Opros takes
// the queries of the disk catalogue, and a meter's answer of the train
// identification is written under the name of the query it answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Dspr/Ap70Exchange.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemReport.h"
#include "frame/ModelHooks.h"
#include "frame_support.h"
#include "qzlib/GameClock.h"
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

}  // namespace
