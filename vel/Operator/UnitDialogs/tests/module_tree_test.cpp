// The navigator of the modules on the sample model, offscreen: the stations
// with their units and the counts in their texts, the refresh, the hiding
// instead of closing, the icon's clicks and the double click that opens a
// unit's dialog.
#include "Operator/ModuleTreeDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Operator/TrainDlg.h"
#include "Tu/DepotDialog.h"
#include "movement/Yards.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "placed_units.h"
#include "recstore/engine.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

// Works on a private copy of the sample model: each fixture test loads it into the record store,
// puts units or depots there, opens one CDialogModuleDlg and judges it by its tree's items, its
// icon and the windows it opens. The record store, station table, exchange mode and testing hooks
// are shared by the whole process, so SetUp and TearDown bracket each test. Content has to be in
// the store before Open, or be followed by a refresh, for the checks to find it in the tree.
// Messages are sent straight to the dialog and queued ones run through Pump, so no test waits for
// real time.
constexpr int32_t kBerezino = 12340;

// A notification area whose icons the user sees and clicks.
class ClickableTray : public TrayPort {
 public:
  bool Notify(TrayOperation, const TrayIconData&) override { return true; }
  // The handle is a bare token, nonzero for a positive resource id, so DestroyIcon has nothing to
  // release.
  uintptr_t LoadIcon(int resourceId) override { return resourceId > 0 ? 1 : 0; }
  void DestroyIcon(uintptr_t) override {}
};

// The old text is cut at its first parenthesis, whether or not a count follows: "Бере(зино" with 2
// units becomes "Бере (2 пе)". One space stands before the new count, added only if the name does
// not already end in one. With 0 units no count is written and the space stays, as in "Березино ".
TEST(ModuleTreeText, TheStationTextCarriesItsUnitCount) {
  struct Case {
    const char* now;
    int32_t units;
    const char* text;
  } cases[] = {
      {"Березино", 25, "Березино (25 пе)"},
      {"Березино (3 пе)", 4, "Березино (4 пе)"},
      {"Березино (3 пе)", 0, "Березино "},
      {"Бере(зино", 2, "Бере (2 пе)"},
      {"Березино ", 1, "Березино (1 пе)"},
      {"", 1, " (1 пе)"},
  };
  for (const Case& c : cases) EXPECT_EQ(StationNodeText(c.now, c.units), qz::Value(c.text)) << c.now << " " << c.units;
  // An overlong name is cut: of 600 characters 510 are left.
  EXPECT_EQ(StationNodeText(std::string(600, 'x'), 0).size(), 510u);
}

class ModuleTree : public ::testing::Test {
 protected:
  // The order matters: the copy must exist before it is loaded, and tests then change the loaded
  // model freely. A failed ASSERT here skips the test's body but not TearDown, which therefore has
  // to cope with a half-built fixture.
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    GameClock::Instance().Set(40000, 0);
    wl::testing::BoxLog().clear();
    // The hook answers a message box at once, since offscreen nobody could press its button.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  // Goes from the windows down to the data: queued messages run while the dialog still exists,
  // then the windows go, and only then are the hooks, the yards, the store and the station table
  // taken away.
  void TearDown() override {
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    // Null when SetUp failed or the test never called Open.
    if (dlg_) {
      // WM_CLOSE would only hide this dialog, so it is destroyed outright before the object that
      // Open allocated is freed.
      dlg_->Destroy(wl::IDCANCEL);
      delete dlg_;
    }
    // Unit dialogs opened by a double click are top-level windows of their own and do not belong
    // to dlg_, so they are found by caption.
    while (wl::TWindow* w = wl::testing::FindTopLevel(plat::ToUtf8("Поезд №2001"))) {
      // Without this exit a window already closed but still listed would be found again and again.
      if (!w->IsWindow()) break;
      w->Destroy(wl::IDCANCEL);
    }
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    ClearLocomotiveYards();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    // The fixture's members are destroyed after TearDown, so the process must not still stand in
    // the test's folder by then.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Call it once per test: the fixture keeps a single pointer, and TearDown destroys and frees
  // only that dialog.
  CDialogModuleDlg& Open(TrayPort& tray = DefaultTrayPort()) {
    dlg_ = new CDialogModuleDlg(nullptr, tray);
    EXPECT_TRUE(dlg_->Create());
    wl::testing::Pump();
    return *dlg_;
  }
  // Item texts are UTF-8 in the toolkit; they are turned back into the code page of this source's
  // literals so that the two compare byte for byte.
  std::string Text(wl::HTREEITEM item) { return plat::FromUtf8(dlg_->Tree().GetItemText(item)); }
  // Walks the direct children from the top down, so index 0 is the uppermost unit. Nodes of other
  // kinds, such as depots, are passed over.
  std::vector<wl::HTREEITEM> Units(wl::HTREEITEM station) {
    std::vector<wl::HTREEITEM> out;
    for (wl::HTREEITEM i = dlg_->Tree().GetChild(station); i != 0; i = dlg_->Tree().GetNextSibling(i))
      if (dlg_->NodeOf(i).kind == ModuleTreeNodeKind::Unit) out.push_back(i);
    return out;
  }

  testsupport::TempFolder dir_{"module-tree"};
  // (it outlives the dialog, whose icon it shows)
  ClickableTray clickableTray_;
  CDialogModuleDlg* dlg_ = nullptr;
};

TEST_F(ModuleTree, TwentyFiveUnitsShowTheirCountAndTheRefreshNamesTheirPlace) {
  // Numbers 3001 to 3025 with heads at 100, 140 and so on up to 1060 m. A lone locomotive is 20 m
  // long, so 20 m stay free between neighbours.
  for (int i = 0; i < 25; ++i) Place(3001 + i, 1, 100 + 40 * i, 0);
  CDialogModuleDlg& d = Open();
  const wl::HTREEITEM station = d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, kBerezino);
  ASSERT_NE(station, 0u);
  EXPECT_EQ(Text(station).rfind("Березино", 0), 0u) << Text(station);
  EXPECT_NE(Text(station).find(" (25 пе)"), std::string::npos) << Text(station);
  std::vector<wl::HTREEITEM> units = Units(station);
  ASSERT_EQ(units.size(), 25u);
  for (wl::HTREEITEM u : units) EXPECT_EQ(Text(u).find("(Н2П)"), std::string::npos) << "first fill: " << Text(u);
  EXPECT_EQ(d.NodeOf(units.front()).value, 3025) << "the last snapshot at the top";

  // The timer's message is sent by hand, so the refresh runs at once.
  d.SendMessage(wl::WM_TIMER, CDialogModuleDlg::kRefreshTimer);
  // The station's handle is still used after the refresh, while its unit items are collected anew.
  units = Units(station);
  ASSERT_EQ(units.size(), 25u);
  for (wl::HTREEITEM u : units) {
    const std::string t = Text(u);
    // The suffix is 6 bytes because Text returns a single-byte code page. The size check comes
    // first to keep the subtraction from wrapping around on a short text.
    EXPECT_TRUE(t.size() > 6 && t.substr(t.size() - 6) == " (Н2П)") << t;
  }
  EXPECT_TRUE(d.IsWindow()) << "the refresh runs while the dialog lives";
  // The faults group follows the stations.
  EXPECT_NE(d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Faults, 0), 0u);
}

TEST_F(ModuleTree, UnitsThatLeaveGoAndNewOnesComeFirst) {
  const Unit a = Place(3101, 1, 100, 0);
  Place(3102, 1, 300, 0);
  CDialogModuleDlg& d = Open();
  const wl::HTREEITEM station = d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, kBerezino);
  ASSERT_EQ(Units(station).size(), 2u);
  // The first unit leaves the track (and so the station).
  Change(a.at, [](recstore::PeRec& r) { r.G_PE = r.H_PE = r.SG_PE = r.SH_PE = r.PG_PE = r.PH_PE = 0; });
  // Placed before the refresh, so a single pass has to drop 3101 and add 3103. The count stays at
  // 2 although the units differ.
  Place(3103, 1, 500, 0);
  d.RefreshStations();
  const std::vector<wl::HTREEITEM> units = Units(station);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(d.NodeOf(units[0]).value, 3103);
  EXPECT_EQ(d.NodeOf(units[1]).value, 3102);
  EXPECT_NE(Text(station).find("(2 пе)"), std::string::npos) << Text(station);
}

TEST_F(ModuleTree, ClosingHidesAndTheIconBringsItBack) {
  CDialogModuleDlg& d = Open(clickableTray_);
  EXPECT_FALSE(d.Shown()) << "it starts hidden";
  EXPECT_TRUE(d.Icon().Added()) << "behind its icon";
  // The rows run in order on one dialog, so each starts from the state the row before left. The
  // click for icon 2 expects false because the cancel before it hid the window. For icon messages
  // w is the icon's number and l the mouse message.
  struct Step {
    uint32_t msg;
    wl::WPARAM w;
    wl::LPARAM l;
    bool shownAfter;
  } steps[] = {
      {CDialogModuleDlg::kIconMessage, 1, 0x200, false},  // a mouse move over the icon
      {CDialogModuleDlg::kIconMessage, 1, 0x201, true},   // left click
      {wl::WM_CLOSE, 0, 0, false},
      {CDialogModuleDlg::kIconMessage, 1, 0x204, true},   // right click
      {wl::WM_COMMAND, wl::IDCANCEL, 0, false},
      {CDialogModuleDlg::kIconMessage, 2, 0x201, false},  // another icon's click
      {CDialogModuleDlg::kIconMessage, 1, 0x203, true},   // left double click
  };
  for (const Step& s : steps) {
    d.SendMessage(s.msg, s.w, s.l);
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    EXPECT_EQ(d.Shown(), s.shownAfter) << s.msg << " " << s.l;
    EXPECT_TRUE(d.IsWindow()) << "never closed";
  }
}

TEST_F(ModuleTree, WithoutAClickableIconItStartsShownAndClosingStillHides) {
  // The default port of a display without a notification area keeps its
  // icons in a list that no user sees.
  CDialogModuleDlg& d = Open();
  // An added icon alone does not let the dialog start hidden; the icon must also be clickable.
  EXPECT_TRUE(d.Icon().Added());
  EXPECT_FALSE(d.Icon().Clickable());
  EXPECT_TRUE(d.Shown()) << "nothing else could show it";
  EXPECT_TRUE(d.IsWindowVisible());
  d.SendMessage(wl::WM_CLOSE);
  for (int i = 0; i < 3; ++i) wl::testing::Pump();
  EXPECT_FALSE(d.Shown());
  EXPECT_TRUE(d.IsWindow()) << "never closed";
}

TEST_F(ModuleTree, ADoubleClickOnATrainOpensItsDialog) {
  Place(2001, 0, 500, 2);
  CDialogModuleDlg& d = Open();
  d.SendMessage(wl::WM_SYSCOMMAND, 0xF120, 0);
  wl::testing::Pump();
  const wl::HTREEITEM station = d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, kBerezino);
  // The train's item has to be unfolded before it can be double-clicked.
  d.Tree().Expand(station, wl::TVE_EXPAND);
  wl::testing::Pump();
  const wl::HTREEITEM train = d.FindNode(station, ModuleTreeNodeKind::Unit, 2001);
  ASSERT_NE(train, 0u);
  // A double click on an item with children opens nothing.
  ASSERT_TRUE(wl::testing::DoubleClickTreeItem(d.Tree(), station));
  EXPECT_EQ(d.LastOpened(), nullptr);
  // A double click on an item with children also folds or unfolds it, so the station is expanded
  // again to bring the train back into view.
  d.Tree().Expand(station, wl::TVE_EXPAND);
  wl::testing::Pump();
  ASSERT_TRUE(wl::testing::DoubleClickTreeItem(d.Tree(), train));
  for (int i = 0; i < 3; ++i) wl::testing::Pump();
  ASSERT_NE(d.LastOpened(), nullptr);
  EXPECT_EQ(d.LastOpened()->GetCaption(), "Поезд №2001");
}

// Seven depots at Березино: the query is asked again with room for all, and
// a double click on one opens its depot dialog for its track.
TEST_F(ModuleTree, EveryDepotGetsItsNodeAndOpensItsDialog) {
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-" + std::to_string(i) + ",1,1,30,7П")) << i;
  std::vector<std::string> modal;
  // Destroying the window ends its modal loop; otherwise the double click below would not return.
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    modal.push_back(plat::FromUtf8(w.GetCaption()));
    w.Destroy(wl::IDCANCEL);
  });
  CDialogModuleDlg& d = Open();
  const wl::HTREEITEM station = d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, kBerezino);
  std::vector<wl::HTREEITEM> depots;
  for (wl::HTREEITEM i = d.Tree().GetChild(station); i != 0; i = d.Tree().GetNextSibling(i))
    if (d.NodeOf(i).kind == ModuleTreeNodeKind::Depot) depots.push_back(i);
  // Depots keep their loading order, ТЧ-1 first, while units show the newest first.
  ASSERT_EQ(depots.size(), 7u);
  EXPECT_EQ(Text(depots[0]), "Депо ТЧ-1");
  EXPECT_EQ(Text(depots[6]), "Депо ТЧ-7");
  d.SendMessage(wl::WM_SYSCOMMAND, 0xF120, 0);
  d.Tree().SelectItem(depots[2]);
  // The handler is called directly, with the depot handed over as the tree's selection, so no
  // mouse position is needed.
  d.TreeDblClk();
  EXPECT_EQ(modal.size(), 1u) << "the depot dialog ran";
  // The hook holds a reference to the local list, so it must go before the list does; TearDown
  // still pumps messages before it clears hooks.
  wl::testing::SetModalHook(nullptr);
}

// A station code beyond 18 bits keeps its own node.
TEST_F(ModuleTree, ALargeStationCodeGetsItsOwnNode) {
  ASSERT_FALSE(StationTable().empty());
  // 18 bits reach 262143. Cut to them, 300000 would become 37856 and the search below would miss
  // the node. The code is changed before Open because the tree is filled from the table.
  StationTable()[0].EsrCode = 300000;
  CDialogModuleDlg& d = Open();
  EXPECT_NE(d.FindNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, 300000), 0u);
}

}  // namespace
