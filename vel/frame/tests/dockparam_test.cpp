// The train graph's indicator bar: one ratio gadget per counted indicator,
// the gadgets' texts, the shown option, and the bar the main window makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/RatioGadget.h"
#include "frame/AppCommands.h"
#include "frame/DockParamWindow.h"
#include "frame/MainFrame.h"
#include "frame_support.h"
#include "frame/RegKeys.h"
#include "qzlib/GameSlots.h"
#include "shell/ExchangeMode.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/testing.h"

namespace {

// Builds a row whose speeds agree with its ratio: the running speed is fixed at 80, so 0.75 gives
// a sectional speed of 60. The default ratio 0 stands for an indicator without a result, though
// its running speed is still 80.
TrainCategoryRow Indicator(int16_t low, int16_t high, const char* name, int32_t flags, double ratio = 0) {
  TrainCategoryRow r;
  r.low = low;
  r.high = high;
  r.shortName = name;
  r.flags = flags;
  r.sectionalSpeed = ratio * 80;
  r.runningSpeed = 80;
  r.ratio = ratio;
  return r;
}

class DockParam : public ft::FrameTest {
 protected:
  // The game slots go in before the base set-up and come out after the base tear-down, so both run
  // with them in place.
  void SetUp() override {
    game_ = std::make_unique<GameSlots>();
    game_->Install();
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\n");
    // The middle row lacks kCategoryCounted and so must get no gadget; the tests expect the keys
    // of the first and the third.
    HEM_global().categories.indicators.rows = {
        Indicator(1, 999, "Пасс", kCategoryIndicatorRow | kCategoryCounted, 0.75),
        Indicator(1000, 3999, "Груз", kCategoryIndicatorRow),
        Indicator(6001, 6999, "Приг", kCategoryIndicatorRow | kCategoryCounted),
    };
  }
  void TearDown() override {
    FrameTest::TearDown();
    game_.reset();
  }
  // Packs the range into a gadget id, low bound in the high word: 1 to 999 gives 0x000103E7. The
  // casts through uint16_t keep a negative bound from spreading its sign into the other half.
  static unsigned Key(int16_t low, int16_t high) { return unsigned(uint16_t(low)) << 16 | uint16_t(high); }
  // Null both when the bar has no gadget of that id and when the gadget is of another kind.
  static TRatioGadget* Gadget(wl::TControlBar& bar, unsigned id) {
    return dynamic_cast<TRatioGadget*>(bar.GadgetWithId(id));
  }
  std::unique_ptr<GameSlots> game_;
};

TEST_F(DockParam, DockParamRebuildingTwiceLeavesOneGadgetPerCountedIndicator) {
  TDockParamWindow bar(nullptr);
  bar.RebuildIndicators();
  bar.RebuildIndicators();
  // Compares the whole list in row order, so a second rebuild that appended instead of replacing
  // would show as repeated ids.
  EXPECT_EQ(bar.GadgetIds(), (std::vector<unsigned>{Key(1, 999), Key(6001, 6999)}));
  ASSERT_NE(Gadget(bar, Key(1, 999)), nullptr);
  EXPECT_EQ(Gadget(bar, Key(1, 999))->Label(), "Пасс");
  EXPECT_EQ(HemIndicatorBar(), &bar) << "the graph reaches the bar while it lives";
}

// The ratio gadgets of the docked bar, as the bar shows and clears them.
class RatioGadget : public DockParam {};

TEST_F(RatioGadget, GadgetsShowTheSpeedsOrClearWithoutARatio) {
  TDockParamWindow bar(nullptr);
  bar.RebuildIndicators();
  ShowIndicatorSpeeds(HemIndicatorBar(), HEM_global().categories.indicators);
  EXPECT_EQ(Gadget(bar, Key(1, 999))->Text(), "Пасс 60.00/80.00=0.75");
  // The ratio decides, not the speeds: this row has a running speed of 80 but a ratio of 0.
  EXPECT_EQ(Gadget(bar, Key(6001, 6999))->Text(), "Приг -/-");
  bar.ClearIndicator(Key(1, 999));
  EXPECT_EQ(Gadget(bar, Key(1, 999))->Text(), "Пасс -/-");
  bar.ShowIndicatorValues(Key(6001, 6999), 1, 2, 0.5);
  EXPECT_EQ(Gadget(bar, Key(6001, 6999))->Text(), "Приг 1.00/2.00=0.50");
  // The id would be the range 1 to 9029, which no row has; the call just has to return.
  bar.ShowIndicatorValues(0x12345, 1, 2, 3);  // no such gadget: nothing
}

// The third case has zero speeds with a ratio of 1 and still shows numbers, while three zeros show
// dashes. Setting, clearing and setting again checks that the clearing leaves nothing behind in
// the values that Refresh draws from.
TEST_F(RatioGadget, RefreshShowsItsStoredValues) {
  struct Case {
    double a, b, c;
    std::string text;
  } const cases[] = {{0, 0, 0, "Л -/-"}, {10, 20, 0.5, "Л 10.00/20.00=0.50"}, {0, 0, 1, "Л 0.00/0.00=1.00"}};
  for (const Case& c : cases) {
    TRatioGadget g(7, "Л", 4, 0, 0xFFFFFF);
    g.SetRatio(c.a, c.b, c.c);
    g.Clear();
    g.SetRatio(c.a, c.b, c.c);
    // Taken after the last SetRatio, so the rise checked below can come only from Refresh.
    const unsigned before = g.GlyphVersion();
    g.Refresh();
    EXPECT_EQ(g.Text(), c.text);
    EXPECT_GT(g.GlyphVersion(), before) << "the picture is made again";
  }
}

TEST_F(DockParam, DockParamShowingKeepsTheGraphsOptionBit) {
  TDockParamWindow bar(nullptr);
  // Bit 0x20 belongs to some other option; showing may add bit 1 and hiding may take it away, but
  // 0x20 has to survive both.
  HEM_global().options = 0x20;
  bar.ShowBar(wl::SW_SHOWNA);
  EXPECT_TRUE(bar.Shown());
  EXPECT_EQ(HEM_global().options, 0x21u);
  bar.ShowBar(wl::SW_HIDE);
  EXPECT_FALSE(bar.Shown());
  EXPECT_EQ(HEM_global().options, 0x20u);
}

// One long run over a single main window; its steps build on each other, as each show starts from
// the place the previous step left in the registry.
TEST_F(DockParam, DockParamBarIsMadeHiddenWithTheMainWindowAndCtrlROpensTheReport) {
  SetExchangeMode(Exchange::Field);
  // Answers message boxes with OK, so that none waits for a user during the run.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  auto app = std::make_unique<wl::TApplication>("vel");
  app->SetLangId(CurrentLanguageId());
  TVelDecMDIFrame* frame = BuildMainWindow(*app, LanguageModule(), "vel");
  ASSERT_TRUE(frame->Create());
  frame->Show(wl::SW_SHOWNORMAL);
  wl::testing::Pump();
  TDockParamWindow* bar = DockParamWindow();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsWindow());
  EXPECT_FALSE(bar->IsWindowVisible());
  ASSERT_NE(Gadget(*bar, kIndicatorPlaceholderId), nullptr);
  EXPECT_EQ(Gadget(*bar, kIndicatorPlaceholderId)->Text(), ResourceText(kTextIndicatorBarPlaceholder).narrow);
  EXPECT_NE(Gadget(*bar, Key(1, 999)), nullptr) << "the counted indicators join it when it is made";
  // The bar keeps its place under this key; the test reads what hiding stored and writes values
  // for the next showing to take up.
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\HEM\\ParamWindow", key),
            plat::RegOk);
  // The right button's menu is the pack's menu 103, the accounting period
  // its default; choosing "hide" hides the bar.
  bar->ShowBar(wl::SW_SHOW);
  wl::testing::Pump();
  EXPECT_TRUE(bar->IsWindowVisible());
  std::vector<wl::TMenuItem> shown;
  // The hook stands in for the user: it keeps the items for the checks below and returns the id of
  // the chosen one.
  wl::testing::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) {
    shown = items;
    return unsigned(kCmIndicatorHide);
  });
  // The point is packed with x in the low word and y in the high one, here 5 and 5.
  bar->SendMessage(wl::WM_RBUTTONDOWN, 0, wl::LPARAM(5 | 5 << 16));
  wl::testing::SetPopupMenuHook(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].id, kCmIndicatorPeriod);
  EXPECT_TRUE(shown[0].isDefault);
  EXPECT_EQ(shown[0].text, HemPackMenu(kIndicatorBarMenuId).at(0).text) << "the pack's text";
  EXPECT_FALSE(shown[0].text.empty());
  EXPECT_EQ(shown[1].id, kCmIndicatorHide);
  EXPECT_FALSE(shown[1].isDefault);
  wl::testing::Pump();
  EXPECT_FALSE(bar->IsWindowVisible()) << "the menu's hide command";
  // Hidden docked at the bottom, it keeps that edge; a stored place 0
  // floats it at its point, and hiding it then keeps 0 and its corner.
  uint32_t placement = 99;
  EXPECT_EQ(key.GetDword("Placement", placement), plat::RegOk);
  EXPECT_EQ(placement, 2u) << "hidden at the bottom edge";
  // Written while the bar is hidden, because ShowBar reads the place when it shows the bar.
  key.SetDword("Placement", 0);
  key.SetDword("Pos.X", 120);
  key.SetDword("Pos.Y", 90);
  bar->ShowBar(wl::SW_SHOW);
  wl::testing::Pump();
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_TRUE(bar->IsFloating());
  EXPECT_EQ(bar->GetWindowRect().TopLeft(), wl::TPoint(120, 90));
  bar->ShowBar(wl::SW_HIDE);
  uint32_t x = 0, y = 0;
  EXPECT_EQ(key.GetDword("Placement", placement), plat::RegOk);
  key.GetDword("Pos.X", x);
  key.GetDword("Pos.Y", y);
  EXPECT_EQ(placement, 0u);
  EXPECT_EQ(wl::TPoint(int32_t(x), int32_t(y)), wl::TPoint(120, 90));
  key.SetDword("Placement", 3);
  bar->ShowBar(wl::SW_SHOW);
  wl::testing::Pump();
  EXPECT_EQ(bar->Edge(), wl::alLeft) << "a stored edge docks it there";
  // Closing hides the bar without destroying it: the object is still queried on the next line.
  bar->SendMessage(wl::WM_CLOSE);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(HEM_global().options & 1u, 0u) << "closing clears the shown bit";

  // The teacher's Ctrl+R: the accelerator names the command, which opens
  // the report through the opener the application set.
  const wl::TAccelTable* accels = LanguageModule()->Pack()->FindAccelerators(100);
  ASSERT_NE(accels, nullptr);
  bool ctrlR = false;
  // Looks at the whole table, since the entry is found by its command; the key must be R with Ctrl
  // and no other modifier.
  for (const wl::TAccelEntry& e : accels->entries)
    if (e.id == kCmPlayersReport) ctrlR = e.key == 'R' && e.ctrl && !e.shift && !e.alt;
  EXPECT_TRUE(ctrlR);
  int opened = 0;
  frame->SendMessage(wl::WM_COMMAND, kCmPlayersReport, 0);
  EXPECT_EQ(opened, 0) << "no opener: nothing";
  // The opener refers to the local counter, so it is taken out again before the test ends.
  SetPlayersReportOpener([&] { ++opened; });
  frame->SendMessage(wl::WM_COMMAND, kCmPlayersReport, 0);
  EXPECT_EQ(opened, 1);
  SetPlayersReportOpener(nullptr);

  // The frame goes before the application it was built on, and the message box hook stays until
  // both are gone, to answer a box raised while they close.
  delete frame;
  app.reset();
  wl::testing::SetMessageBoxHook(nullptr);
  // The bar went with the main window, and the global pointer to it must have been cleared.
  EXPECT_EQ(DockParamWindow(), nullptr);
}

}  // namespace
