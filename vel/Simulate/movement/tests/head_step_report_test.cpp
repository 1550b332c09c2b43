// The train graph's reports of a head that enters the haul beyond
// Березино's west end: the leaving, and before it the pass at the passing
// point the head went by, as the observer log of the haul section shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Spy/SpyLog.h"
#include "movement/CPe.h"
#include "qzlib/GameSlots.h"
#include "testsupport/support.h"
#include "unit_fixture.h"

namespace {

class HeadStepReportTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    // The graph's station axis and the observer log, as the sample's
    // settings have them.
    UseSettings(StoreSettings() +
                "[ГИД]\r\nлист=12340-12350\r\nрасстояние_12340-12350=3000\r\n"
                "[отладка]\r\nВизуализацияСостоянияОтслеживания=вкл\r\n");
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
    haul_ = A("Ч4П'3");
    ASSERT_NE(haul_, 0u);
    SpyWatchObject(static_cast<uint32_t>(static_cast<int16_t>(o_base(haul_).HARD_POS)));
  }
  static std::string Log() {
    return std::filesystem::exists("_spy.dbg") ? testsupport::ReadFile("_spy.dbg") : std::string();
  }
  GameSlots game_;
  recstore::DbAddr haul_ = 0;
};

// A train that came off the haul (passing mark 2) reports its pass where
// it went by a passing point; one that met none has no place or time for a
// pass and reports only the leaving.
TEST_F(HeadStepReportTest, APassIsReportedOnlyAtThePassingPointTheHeadWentBy) {
  struct Case {
    const char* what;
    recstore::DbAddr passed;
    int32_t at;
    bool pass;
  } cases[] = {{"went by IIП", A("IIП"), 990, true}, {"met no passing point", 0, 0, false}};
  for (const Case& c : cases) {
    std::filesystem::remove("_spy.dbg");
    recstore::PeRec pe{};
    pe.NOMER_PE = 2;
    pe.G_PE = haul_;
    pe.PG_PE = A("2СП");
    pe.FPO_PE = 2;
    pe.PO_PE = c.passed;
    pe.TIMEPO_PE = c.at;
    CPe unit(Create(pe));
    unit.ReportHeadStep();
    const std::string log = Log();
    EXPECT_NE(log.find("ha_LEAVE"), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(log.find("ha_THROUGH") != std::string::npos, c.pass) << c.what << "\n" << log;
    EXPECT_EQ(unit.FPO_PE, 0) << c.what;
  }
}

}  // namespace
