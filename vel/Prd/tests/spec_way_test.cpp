// The way specialisation dialog over a small district: the tree's nodes,
// the ways a node lists, a click on an introduced and on another category,
// and what 901 and 902 leave in the stations' way lists.
#include <gtest/gtest.h>

#include <functional>

#include "Hem/HemGlobal.h"
#include "Hem/HemStationLayout.h"
#include "Prd/ForecastServices.h"
#include "Prd/SpecWayDlg.h"
#include "Prd/StationWays.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"
#include "wl/treewindow.h"

namespace {

namespace wt = wl::testing;
constexpr int32_t kA = 12340, kB = 12350;

class SpecWay : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    SetErrorFolder(folder_.path().string());
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    HEM_global().programMode |= kGraphOnlyMode;
    for (int32_t esr : {kA, kB}) {
      HemStationRow row;
      row.FirstESR = esr;
      HEM_global().stationRows.push_back(row);
    }
    // A: park 2 way 3, park 1 ways 2 and 1 (listed out of order); B none.
    HEM_global().trackRows.push_back({kA, 2, 3, kWayPassenger});
    HEM_global().trackRows.push_back({kA, 1, 2, kWayFreight | kWayMain});
    HEM_global().trackRows.push_back({kA, 1, 1, kWayPassenger | kWayMain});
    // A way number past the node data's 8 bits.
    HEM_global().trackRows.push_back({kA, 1, 300, kWayFreight});
    ForecastStationListReset(HEM_global());
    const HemStationLayout layout = HemBuildStationLayout(HEM_global());
    ForecastStationWays() = StationWayLists{};
    ForecastStationWays().AddStation(HEM_global(), layout, kA);
    StationWays* a = ForecastStationWays().Find(kA);
    ASSERT_NE(a, nullptr);
    a->introduced = kWayPassenger;
    for (StationWay& w : a->ways) w.length = 43;
  }
  void TearDown() override { wt::SetModalHook(nullptr); }
  int Run(std::function<void(TSpecWayDlg&)> act) {
    wt::SetModalHook([act](wl::TWindow& w) {
      auto* dialog = dynamic_cast<TSpecWayDlg*>(&w);
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      if (w.IsWindow()) w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
    return RunSpecWayDialog(nullptr);
  }
  static uint32_t Node(int32_t esr, int32_t park, int32_t way) {
    uint32_t data = 0;
    EXPECT_TRUE(PackSpecWayNode(static_cast<uint32_t>(esr), park, way, data));
    return data;
  }
  static uint8_t Mask(int32_t park, int32_t way) { return ForecastStationWays().Find(kA)->Find(park, way)->mask; }

  testsupport::TempFolder folder_{"specway"};
  GameSlots game_;
};

TEST(SpecWayPacking, SpecWayNodePacksWithinItsBitsAndRefusesWhatDoesNot) {
  struct Case {
    uint32_t esr;
    int32_t park, way;
    bool packs;
  };
  const Case cases[] = {{262143, 63, 255, true}, {12340, 0, 0, true},  {262144, 1, 1, false},
                        {12340, 64, 1, false},   {12340, 1, 256, false}, {12340, -1, 1, false}};
  for (const Case& c : cases) {
    uint32_t data = 7;
    ASSERT_EQ(PackSpecWayNode(c.esr, c.park, c.way, data), c.packs) << c.esr << " " << c.park << " " << c.way;
    if (!c.packs) {
      EXPECT_EQ(data, 7u) << "nothing packed";
      continue;
    }
    uint32_t esr = 0;
    int32_t park = 0, way = 0;
    UnpackSpecWayNode(data, esr, park, way);
    EXPECT_EQ(esr, c.esr);
    EXPECT_EQ(park, c.park);
    EXPECT_EQ(way, c.way);
  }
}

TEST_F(SpecWay, SpecWayTreeAndListsShowTheStationsParksAndWaysSorted) {
  Run([](TSpecWayDlg& d) {
    wl::TTreeWindow& tree = d.Tree();
    const wl::HTREEITEM a = tree.GetRoot();
    ASSERT_NE(a, 0u);
    const wl::HTREEITEM b = tree.GetNextSibling(a);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(tree.GetChild(b), 0u) << "a station without way lists has no children";
    // Parks in the order of their first way: 2, then 1.
    const wl::HTREEITEM park2 = tree.GetChild(a);
    ASSERT_NE(park2, 0u);
    EXPECT_EQ(static_cast<uint32_t>(tree.GetItemData(park2)), Node(kA, 2, 0));
    const wl::HTREEITEM park1 = tree.GetNextSibling(park2);
    ASSERT_NE(park1, 0u);
    const wl::HTREEITEM way1 = tree.GetChild(park1);
    EXPECT_EQ(static_cast<uint32_t>(tree.GetItemData(way1)), Node(kA, 1, 1));
    const wl::HTREEITEM way2 = tree.GetNextSibling(way1);
    ASSERT_NE(way2, 0u);
    EXPECT_EQ(tree.GetNextSibling(way2), 0u) << "way 300 has no node (it would wrap onto way 44 of park 5)";
    // Selecting a node in the tree lists its ways.
    wl::TListWindowEx& list = d.List();
    ASSERT_TRUE(tree.SelectItem(park1));
    EXPECT_EQ(list.GetItemCount(), 3) << "park 1 selected in the tree: ways 1, 2 and 300";
    // The station: all ways by park and way; 43 m is 2 cars.
    d.ShowNode(Node(kA, 0, 0));
    ASSERT_EQ(list.GetItemCount(), 4);
    const char* want[4][2] = {{"1", "1"}, {"1", "2"}, {"1", "300"}, {"2", "3"}};
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(list.GetItemText(row, 0), want[row][0]);
      EXPECT_EQ(list.GetItemText(row, 1), want[row][1]);
      EXPECT_EQ(list.GetItemText(row, 2), "2");
    }
    // Way 1 of park 1: main not introduced (1), passenger introduced (2).
    EXPECT_EQ(d.CellImage(0, 0), 1);
    EXPECT_EQ(d.CellImage(0, 1), 2);
    EXPECT_EQ(d.CellImage(0, 2), -1);
    d.ShowNode(Node(kA, 1, 0));
    EXPECT_EQ(list.GetItemCount(), 3) << "a park lists its ways";
    d.ShowNode(Node(kB, 0, 0));
    EXPECT_EQ(list.GetItemCount(), 0) << "a station without way lists";
  });
}

TEST_F(SpecWay, SpecWayOnlyIntroducedCategoriesSwitchAndApplyWritesThem) {
  // Passenger is cleared on the way first; the other bits stay as built.
  ForecastStationWays().Find(kA)->Find(1, 2)->mask &= static_cast<uint8_t>(~kWayPassenger);
  const uint8_t before = Mask(1, 2);
  ASSERT_NE(before & kWayMain, 0);
  for (const bool apply : {false, true}) {
    const int result = Run([&](TSpecWayDlg& d) {
      d.ShowNode(Node(kA, 1, 2));
      wl::TListWindowEx& list = d.List();
      ASSERT_EQ(list.GetItemCount(), 1);
      // Main (column 3) is not introduced: nothing changes.
      ASSERT_TRUE(wt::ClickListCell(list, 0, 3));
      EXPECT_EQ(d.CellImage(0, 0), 1);
      // Passenger (column 4) is: it is set, shown as switched on.
      ASSERT_TRUE(wt::ClickListCell(list, 0, 4));
      EXPECT_EQ(d.CellImage(0, 1), 3);
      if (apply) EXPECT_TRUE(wt::Click(d, kSpecWayApply));
    });
    EXPECT_EQ(result, apply ? kSpecWayApply : wl::IDCANCEL);
    EXPECT_EQ(Mask(1, 2), apply ? (before | kWayPassenger) : before)
        << (apply ? "901" : "closed");
  }
}

}  // namespace
