// The graph's property sheet as the main window's commands open it: what
// the opener hands the pages does its work on the game's graph.
#include <span>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemProperties.h"
#include "Hem/HemRunTimes.h"
#include "HemWindow/HemWindows.h"
#include "Net/HemNetState.h"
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


TEST_F(HemPropertiesOpener, SwitchingLatenessOnComputesItForThatClassOnly) {
  THemGlobal& g = HEM_global();
  ASSERT_TRUE(PvhReadPairs(kRunTimes, g.runTimes));
  // The normative path of train 2 passes Березино five minutes earlier.
  {
    std::vector<HemEvent> norm = {Event(ha_THROUGH, kT - 300, 12350), Event(ha_THROUGH, kT + 300, 12340)};
    HemThread shell;
    shell.ident.numberTrain = 2;
    const int32_t i = g.vNorm.AddRaw(shell, false);
    g.vNorm.LoadEvents(i, std::span<const HemEvent>(norm), int32_t(norm.size()));
  }
  wl::TWindow layout(nullptr);
  g.layoutWindow = &layout;
  struct Case {
    int box;
    int32_t passengerLate, freightLate;
    int freightLastDeviation;
  } const cases[] = {
      // Passenger trains against the normative graph.
      {128, 5, 0, 99},
      // Freight trains: their deviations anew (ten minutes against the
      // freight norm of five), then the minutes lost on the spans (the
      // first event keeps its 99).
      {129, 0, 99 + 5, 5},
  };
  for (const Case& c : cases) {
    g.vReal.Clear(true);
    const int32_t passenger = Add(2), freight = Add(2001);
    g.options2 = GID_SHOW | GID_MASTER;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* sheet = dynamic_cast<wl::TPropertySheet*>(&w);
      ASSERT_NE(sheet, nullptr);
      EXPECT_TRUE(wt::Click(*sheet->ActivePage(), c.box));
      EXPECT_TRUE(wt::Click(*sheet, wl::IDOK));
    });
    RunGraphProperties(nullptr, kHemPageShow, ShellFacts{});
    EXPECT_EQ(g.vReal.At(passenger)->ComingLate, c.passengerLate) << c.box;
    EXPECT_EQ(g.vReal.At(freight)->ComingLate, c.freightLate) << c.box;
    EXPECT_EQ(LastDeviation(freight), c.freightLastDeviation) << c.box;
  }
}

TEST_F(HemPropertiesOpener, ThePeerLinkStateReachesTheCalculationPage) {
  THemGlobal& g = HEM_global();
  wl::TWindow layout(nullptr);
  g.layoutWindow = &layout;
  g.options2 = GID_SHOW | GID_MASTER;
  struct Case {
    int32_t flags;  // of the peer station in use
    bool joinEnabled;
  } const cases[] = {{0x1, false}, {0x2, true}};
  for (const Case& c : cases) {
    HemNetState::Instance().Clear();
    HemNetState::Instance().PeerStations = {{12350, c.flags, Nx_ChanId_t{}}};
    g.options |= AUTO_STIKED;
    bool enabled = !c.joinEnabled;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* sheet = dynamic_cast<wl::TPropertySheet*>(&w);
      ASSERT_NE(sheet, nullptr);
      wl::TWindow* box = wt::FindControl(*sheet->ActivePage(), 110);
      ASSERT_NE(box, nullptr);
      enabled = box->IsWindowEnabled();
      sheet->Destroy(wl::IDCANCEL);
    });
    RunGraphProperties(nullptr, kHemPageCalc, ShellFacts{});
    EXPECT_EQ(enabled, c.joinEnabled) << c.flags;
    EXPECT_EQ((g.options & AUTO_STIKED) != 0, c.joinEnabled) << "a peer station that forbids joining clears it";
  }
  HemNetState::Instance().Clear();
}

}  // namespace
