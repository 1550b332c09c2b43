// The graph's property sheet as the main window's commands open it: what
// the opener hands the pages does its work on the game's graph.
#include <span>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemProperties.h"
#include "Hem/HemRunTimes.h"
#include "HemWindow/HemWindows.h"
#include "hem_support.h"
#include "vel/CommandRows.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/propsheet.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// The sample's running times between Озёрная and Березино.
constexpr const char* kRunTimes = "~ 12350\n1 1 | 1 1\n3 | 3\n5 | 5\n1 1 | 1 1\n~ 12340\n@\n";
constexpr time_t kT = 1767254400;  // a game day's 08:00

class HemPropertiesOpener : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HEM_global().layoutWindow = nullptr;
    HemRegistryGameTest::TearDown();
  }
  // A train through both stations in ten minutes, each event marked with
  // a deviation no computation gives.
  int32_t Add(int32_t number) {
    std::vector<HemEvent> events = {Event(ha_THROUGH, kT, 12350), Event(ha_THROUGH, kT + 600, 12340)};
    for (HemEvent& e : events) e.Deviation = 99;
    HemThread shell;
    shell.PeDBA = 5;
    shell.ident.numberTrain = number;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(shell, false);
    v.LoadEvents(i, std::span<const HemEvent>(events), int32_t(events.size()));
    return i;
  }
  static int LastDeviation(int32_t i) { return HEM_global().vReal.Events(i).back().Deviation; }
};

TEST_F(HemPropertiesOpener, SwitchingPassengerDeviationsOnComputesThemForPassengerTrainsOnly) {
  THemGlobal& g = HEM_global();
  ASSERT_TRUE(PvhReadPairs(kRunTimes, g.runTimes));
  const int32_t passenger = Add(2), freight = Add(2001);
  wl::TWindow layout(nullptr);
  g.layoutWindow = &layout;
  g.options2 = GID_SHOW | GID_MASTER;
  wt::SetModalHook([](wl::TWindow& w) {
    auto* sheet = dynamic_cast<wl::TPropertySheet*>(&w);
    ASSERT_NE(sheet, nullptr);
    wl::TPropertyPage* page = sheet->ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(wt::Click(*page, 131));
    EXPECT_TRUE(wt::Click(*sheet, wl::IDOK));
  });
  RunGraphProperties(nullptr, kHemPageShow, ShellFacts{});
  EXPECT_NE(g.options2 & DEVIA_PASS_SHOW, 0u);
  EXPECT_EQ(LastDeviation(passenger), 7) << "ten minutes against the norm of three";
  EXPECT_EQ(LastDeviation(freight), 99) << "freight trains are not computed";
}

}  // namespace
