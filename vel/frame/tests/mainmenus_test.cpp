// The main menus' station items and tool-bar buttons, and what the loading
// pass's step of the main menus does on a built main window: the bar's
// trace line, and the channels' protocol that Scroll Lock opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "display_indicator.h"
#include "frame/MainFrame.h"
#include "frame/MenuTexts.h"
#include "frame/ToolBar.h"
#include "frame_support.h"
#include "platform/display_keys.h"
#include "platform/files.h"
#include "shell/ExchangeMode.h"
#include "testsupport/support.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;

// The station windows' commands of the stations 1 to 4.
constexpr unsigned kStation1 = kCmTrainGraphWindow + 1, kStation2 = kCmTrainGraphWindow + 2,
                   kStation3 = kCmTrainGraphWindow + 3, kStation4 = kCmTrainGraphWindow + 4;

ShownStation Station(int32_t number, int32_t code, const char* name) {
  ShownStation s;
  s.number = number;
  s.facts.code = code;
  s.facts.displayName = name;
  return s;
}

class MainMenuStationItems : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    menu_ = wl::TMenu::Load(LanguageModule(), kMainMenuId);
    ASSERT_NE(menu_, nullptr);
    // The bar as the main window builds it has the scale button among its
    // first gadgets.
    bar_.Insert(std::make_unique<TLangButton>(kCmPrintPreview, kCmPrintPreview));
    bar_.Insert(std::make_unique<TLangButton>(445u, kCmScale));
  }
  std::vector<unsigned> StationPopupIds() {
    std::vector<unsigned> ids;
    if (wl::TMenuItem* p = menu_->FindPopup(ResourceText(kTextPopupStations).narrow))
      for (const wl::TMenuItem& it : p->popup) ids.push_back(it.id);
    return ids;
  }
  std::unique_ptr<wl::TMenu> menu_;
  wl::TControlBar bar_{nullptr};
  // Two node stations and one ordinary, all shown here.
  const std::vector<ShownStation> stations_ = {Station(1, 701, "Узел"), Station(2, 123, "Березино"),
                                               Station(3, 702, "Узел 2")};
};

TEST_F(MainMenuStationItems, NodeStationsGetButtonsAndEveryShownStationAnItem) {
  BuildStationItems(*menu_, &bar_, stations_, true, LanguageModule());
  // The pack's placeholder item went; the fixed items stay below the stations.
  EXPECT_EQ(StationPopupIds(), (std::vector<unsigned>{kStation1, kStation2, kStation3, kCmCloseAllStationWindows,
                                                      kCmCloseDistrictStationWindows, kCmCloseNode700Windows}));
  EXPECT_EQ(bar_.GadgetIds(), (std::vector<unsigned>{kCmPrintPreview, 0, kCmScale, kStation1, kStation3, 0, kCmTrainGraphWindow,
                                                     kCmGraphProperties, kCmGraphDistrict, 0, kCmComputeForecast,
                                                     kCmShowForecast, 0}));
  struct Button {
    unsigned id, glyph;
    wl::TButtonGadget::TType type;
  } const buttons[] = {{kStation1, 511, wl::TButtonGadget::Command},
                       {kStation3, 512, wl::TButtonGadget::Command},
                       {kCmTrainGraphWindow, 443, wl::TButtonGadget::Command},
                       {kCmGraphProperties, kCmGraphProperties, wl::TButtonGadget::Command},
                       {kCmGraphDistrict, kCmGraphDistrict, wl::TButtonGadget::Command},
                       {kCmComputeForecast, 30, wl::TButtonGadget::Command},
                       {kCmShowForecast, 31, wl::TButtonGadget::NonExclusive}};
  for (const Button& b : buttons) {
    const wl::TButtonGadget* g = bar_.GadgetWithId(b.id);
    ASSERT_NE(g, nullptr) << b.id;
    EXPECT_EQ(g->GetResId(), b.glyph) << b.id;
    EXPECT_EQ(g->GetButtonType(), b.type) << b.id;
    // Every glyph is in the pack: a button without one would be blank.
    EXPECT_TRUE(TLangButton(b.glyph, b.id).GetGlyphDib()) << "glyph " << b.glyph;
  }
  for (unsigned id : {kCmTrainGraphWindow, kCmShowForecast, kCmForecastExchange, kCmForecastLink,
                      kCmForecastInputCheck, kCmEditThreads, kCmStationInput, kStation1, kStation2, kStation3}) {
    const std::string picture = menu_->CheckPicturePath(id);
    EXPECT_NE(picture.find("glyph2010.png"), std::string::npos) << id << ": " << picture;
    EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
  }
  EXPECT_TRUE(menu_->Contains(kCmTrainGraphWindow));
  std::string line = "Tool bar:";
  for (unsigned id : {kCmPrintPreview, kCmScale, kStation1, kStation3, kCmTrainGraphWindow, kCmGraphProperties,
                      kCmGraphDistrict, kCmComputeForecast, kCmShowForecast})
    line += " " + std::to_string(id);
  EXPECT_EQ(ToolBarTraceLine(bar_), line);
}

TEST_F(MainMenuStationItems, WithoutTheGraphItsItemAndButtonsAreGone) {
  BuildStationItems(*menu_, &bar_, stations_, false, LanguageModule());
  EXPECT_FALSE(menu_->Contains(kCmTrainGraphWindow));
  EXPECT_EQ(bar_.GadgetIds(), (std::vector<unsigned>{kCmPrintPreview, 0, kCmScale, kStation1, kStation3, 0}));
  EXPECT_TRUE(menu_->CheckPicturePath(kCmShowForecast).empty());
  EXPECT_FALSE(menu_->CheckPicturePath(kCmStationInput).empty());
}

TEST_F(MainMenuStationItems, AStationListWithoutItsFixedItemsKeepsOnlyTheStations) {
  // A pack whose list lacks the closing items: all its items are the old
  // station items. A bar without a scale button gets no separator there.
  wl::TMenuItem* popup = menu_->FindPopup(ResourceText(kTextPopupStations).narrow);
  ASSERT_NE(popup, nullptr);
  popup->popup.resize(1);
  wl::TControlBar bare(nullptr);
  BuildStationItems(*menu_, &bare, {Station(4, 123, "Березино")}, false, LanguageModule());
  EXPECT_EQ(StationPopupIds(), (std::vector<unsigned>{kStation4}));
  EXPECT_EQ(bare.GadgetIds(), (std::vector<unsigned>{0}));
}

// The main window of a local simulator with the train graph, as the
// loading pass has it when it builds the main menus.
class MainMenuOfTheMainWindow : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\nРежим=управление\r\n");
    SetExchangeMode(Exchange::Local);
    HEM_global().graphOn = true;
    store_ = std::make_unique<CAllWindowsState>();
    store_->Load();
    SetAllWindowsState(store_.get());
    app_ = std::make_unique<wl::TApplication>("vel");
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    ASSERT_TRUE(frame_->Create());
    frame_->Show(wl::SW_SHOWNORMAL);
    wl::testing::Pump();
  }
  void TearDown() override {
    delete frame_;
    app_.reset();
    SetAllWindowsState(nullptr);
    store_.reset();
    HEM_global().graphOn = false;
    SetExchangeMode(Exchange::Field);
    FrameTest::TearDown();
  }
  size_t ProtocolWindows() const {
    size_t n = 0;
    for (wl::TMDIChild* child : VelMDIClient()->GetMDIChildren())
      if (child->GetCaption().find(ResourceText(kTextChannelProtocol).narrow) != std::string::npos) ++n;
    return n;
  }
  std::unique_ptr<CAllWindowsState> store_;
  std::unique_ptr<wl::TApplication> app_;
  TVelDecMDIFrame* frame_ = nullptr;
};

TEST_F(MainMenuOfTheMainWindow, TheBarEndsWithTheGraphsAndForecastsButtons) {
  BuildMainMenus();
  ASSERT_NE(VelToolBar(), nullptr);
  const std::vector<unsigned> ids = VelToolBar()->GadgetIds();
  const std::vector<unsigned> tail = {kCmTrainGraphWindow, kCmGraphProperties, kCmGraphDistrict, 0,
                                      kCmComputeForecast,  kCmShowForecast,    0};
  ASSERT_GE(ids.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), ids.end() - static_cast<std::ptrdiff_t>(tail.size())))
      << ToolBarTraceLine(*VelToolBar());
  EXPECT_FALSE(frame_->GetMenu()->CheckPicturePath(kCmShowForecast).empty());
}

// Without a display, and on a display whose Scroll Lock is off, the
// channels' protocol stays closed (the step asks the display itself).
TEST_F(MainMenuOfTheMainWindow, ScrollLockOffLeavesTheChannelsProtocolClosed) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  ::unsetenv("DISPLAY");
  const bool on = plat::ScrollLockOn();
  if (display) ::setenv("DISPLAY", kept.c_str(), 1);
  ASSERT_FALSE(on);
  ::unsetenv("DISPLAY");
  BuildMainMenus();
  wl::testing::Pump();
  if (display) ::setenv("DISPLAY", kept.c_str(), 1);
  EXPECT_EQ(ProtocolWindows(), 0u);
}

// On a display whose Scroll Lock is lit the step posts the channels'
// protocol command (kCmChannelProtocol), and the protocol opens. The indicator is lit on
// a private virtual display by the keyboard extension, as a user's key
// would light it there; the test runs again on that display, its second
// run marked by VEL_FRAME_SCROLL_LOCK_LIT.
TEST_F(MainMenuOfTheMainWindow, ScrollLockOnOpensTheChannelsProtocol) {
  const char* const kMark = "VEL_FRAME_SCROLL_LOCK_LIT";
  if (std::getenv(kMark) == nullptr) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string self = (plat::ProgramFolder() / plat::ProgramBaseName()).string();
    const std::string name = "MainMenuOfTheMainWindow.ScrollLockOnOpensTheChannelsProtocol";
    const plat::CapturedRun run = testsupport::RunTool(
        {testsupport::VirtualDisplayTool(), "env", std::string(kMark) + "=1", self, "--gtest_filter=" + name});
    EXPECT_EQ(run.startError, 0);
    EXPECT_TRUE(run.Succeeded()) << run.out << run.err;
    EXPECT_NE(run.out.find("[       OK ] " + name), std::string::npos) << "the run on the display\n" << run.out;
    return;
  }
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  ASSERT_FALSE(plat::ScrollLockOn()) << "a fresh display has Scroll Lock off";
  ft::LitDisplayIndicator lit("Scroll Lock");
  ASSERT_TRUE(lit.Lit()) << "the display took the indicator's new state";
  ASSERT_TRUE(plat::ScrollLockOn()) << "the program reads the lit indicator";
  EXPECT_EQ(ProtocolWindows(), 0u);
  BuildMainMenus();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ProtocolWindows() == 0 && std::chrono::steady_clock::now() < deadline) wl::testing::Pump();
  EXPECT_EQ(ProtocolWindows(), 1u) << "waited 20 s for the channels' protocol window";
}

}  // namespace
