// The main-way regime dialog over a small district: the regimes shown, a
// click and space changing them, and what 901 and 902 leave in the
// stations' way lists.
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemStationLayout.h"
#include "Prd/ForecastServices.h"
#include "Prd/RegimMainWayDlg.h"
#include "Prd/StationWays.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;
constexpr int32_t kA = 12340, kB = 12350, kC = 12360;

class RegimMainWay : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    SetErrorFolder(folder_.path().string());
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    HEM_global().programMode |= kGraphOnlyMode;
    for (int32_t esr : {kA, kB, kC}) {
      HemStationRow row;
      row.FirstESR = esr;
      HEM_global().stationRows.push_back(row);
    }
    // Stations A and B have ways; C has none.
    HEM_global().trackRows.push_back({kA, 1, 1, 0xFF});
    HEM_global().trackRows.push_back({kB, 1, 1, 0xFF});
    ForecastStationListReset(HEM_global());
    // The way lists then lose C: the dialog's list still names it.
    const HemStationLayout layout = HemBuildStationLayout(HEM_global());
    ForecastStationWays() = StationWayLists{};
    for (int32_t esr : {kA, kB}) ForecastStationWays().AddStation(HEM_global(), layout, esr);
    ForecastStationWays().SetRegime(kB, 1);
  }
  void TearDown() override { wt::SetModalHook(nullptr); }
  // Runs the dialog; `act` works it from inside its modal loop.
  int Run(std::function<void(TRegimMainWayDlg&)> act) {
    wt::SetModalHook([act](wl::TWindow& w) {
      auto* dialog = dynamic_cast<TRegimMainWayDlg*>(&w);
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
    });
    return RunRegimMainWayDialog(nullptr);
  }
  static uint32_t Regime(int32_t esr) { return ForecastStationWays().Find(esr)->regime; }

  testsupport::TempFolder folder_{"regim"};
  GameSlots game_;
};

TEST_F(RegimMainWay, RowsShowTheStoredRegimesAndAClickAndSpaceChangeThemForApply) {
  const int result = Run([](TRegimMainWayDlg& d) {
    wl::TListWindowEx& list = d.List();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(d.RowStation(0), kA);
    EXPECT_EQ(d.RowRegime(0), 0);
    EXPECT_EQ(d.RowRegime(1), 1);
    EXPECT_EQ(d.RowRegime(2), 0) << "a station without way lists";
    EXPECT_FALSE(list.GetItemText(1, 2).empty()) << "regime 1 is marked in column 2";
    // A click on column 1 of row A: regime 2.
    ASSERT_TRUE(wt::ClickListCell(list, 0, 1));
    EXPECT_EQ(d.RowRegime(0), 2);
    // Space with A, B and C selected gives them A's regime.
    for (int row = 0; row < 3; ++row) list.SetItemSelected(row, true);
    wt::QueueKey(list, ' ', " ");
    wt::Pump();
    EXPECT_EQ(d.RowRegime(1), 2);
    EXPECT_EQ(d.RowRegime(2), 2);
    // A click on the station column changes nothing.
    ASSERT_TRUE(wt::ClickListCell(list, 1, 0));
    EXPECT_EQ(d.RowRegime(1), 2);
    wt::Click(d, kRegimMainWayApply);
  });
  EXPECT_EQ(result, kRegimMainWayApply);
  EXPECT_EQ(Regime(kA), 2u);
  EXPECT_EQ(Regime(kB), 2u);
  EXPECT_EQ(ForecastStationWays().Find(kC), nullptr) << "not stored";
  char value[16] = "";
  ProfileReadString("планирование", "режимГлПутей_12360", "", value, sizeof value);
  EXPECT_STREQ(value, "");
}

TEST_F(RegimMainWay, CloseLeavesEveryRegimeAsItWas) {
  Run([](TRegimMainWayDlg& d) {
    ASSERT_TRUE(wt::ClickListCell(d.List(), 0, 1));
    ASSERT_TRUE(wt::ClickListCell(d.List(), 1, 3));
    wt::Click(d, kRegimMainWayClose);
  });
  EXPECT_EQ(Regime(kA), 0u);
  EXPECT_EQ(Regime(kB), 1u);
}

}  // namespace
