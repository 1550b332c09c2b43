// The main window's tool bar over a station window of the sample polygon,
// offscreen: the zoom buttons reach the active station window by the
// frame's command routing, the scale button opens its zoom dialog (and the
// scale toggle shows pressed meanwhile), and the main menu's item of the
// zoom dialog's number stays the repair service's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Se/ObjectTable.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "StationWindow/VelStation.h"
#include "frame/MainFrame.h"
#include "frame/ToolBar.h"
#include "sample_fixture.h"
#include "shell/ExchangeMode.h"
#include "shell/ShellSettings.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

class StationToolBarTest : public SampleFixture {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "cfg");
    config_.Set((dir_ / "cfg").string());
    IconSetTable().clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    ReadShellSettings();
    LoadObjectTable(false);
    LoadLanguage(25);
    SetExchangeMode(Exchange::Local);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    app_ = std::make_unique<wl::TApplication>("vel");
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    frame_->Attr.W = 800;
    frame_->Attr.H = 400;
    ASSERT_TRUE(frame_->Create());
    frame_->Show(wl::SW_SHOWNORMAL);
    auto* child = new TVelMDIChild(*VelMDIClient(), "станция", NewStationWindow(0, "станция", road_));
    ASSERT_TRUE(child->Create());
    VelMDIClient()->ActivateChild(child);
    station_ = dynamic_cast<TVelStation*>(child->GetClientWindow());
    ASSERT_NE(station_, nullptr);
    wl::testing::Pump();
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    delete frame_;
    app_.reset();
    SampleFixture::TearDown();
  }
  void Press(unsigned id) {
    ASSERT_TRUE(VelToolBar()->PressGadget(id)) << id;
    wl::testing::Pump();
  }

  CommandRoad road_{RoadMode::LocalModel, &SimExecuteCommand};
  std::unique_ptr<wl::TApplication> app_;
  TVelDecMDIFrame* frame_ = nullptr;
  TVelStation* station_ = nullptr;
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
};

TEST_F(StationToolBarTest, TheZoomButtonsStepTheActiveStationWindow) {
  ASSERT_NE(VelToolBar(), nullptr);
  EXPECT_TRUE(ToolBarVisible());
  Press(kCmZoomIn);
  Press(kCmZoomIn);
  EXPECT_EQ(station_->Station().Scale, 1.5);
  EXPECT_EQ(station_->Station().CellWidth, 12);
  Press(kCmZoomOut);
  EXPECT_EQ(station_->Station().Scale, 1.25);
  // The scale toggle belongs to the window and is never pressed by hand.
  VelToolBar()->UpdateButtonStates();
  EXPECT_FALSE(VelToolBar()->GadgetWithId(kCmScale)->GetEnabled());
  EXPECT_EQ(VelToolBar()->GadgetWithId(kCmScale)->GetButtonState(), wl::TButtonGadget::Up);
}

TEST_F(StationToolBarTest, TheScaleButtonOpensTheZoomDialogButTheMenusRepairItemDoesNot) {
  int opened = 0;
  wl::TButtonGadget::TState toggleWhileOpen = wl::TButtonGadget::Up;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    ++opened;
    VelToolBar()->UpdateButtonStates();
    toggleWhileOpen = VelToolBar()->GadgetWithId(kCmScale)->GetButtonState();
    wl::testing::Click(d, 102);  // 200 %
    wl::testing::Click(d, wl::IDOK);
  });
  ASSERT_NE(VelToolBar()->ScaleButton(), nullptr);
  VelToolBar()->ScaleButton()->Click();
  wl::testing::Pump();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(toggleWhileOpen, wl::TButtonGadget::Down);
  EXPECT_EQ(station_->Station().Scale, 2.0);
  VelToolBar()->UpdateButtonStates();
  EXPECT_EQ(VelToolBar()->GadgetWithId(kCmScale)->GetButtonState(), wl::TButtonGadget::Up);

  // The main menu's repair item has the zoom dialog's number; with the
  // station window active it still reaches the repair service.
  const size_t boxes = wl::testing::BoxLog().size();
  frame_->SendMessage(wl::WM_COMMAND, kCmRepair, 0);
  wl::testing::Pump();
  EXPECT_EQ(opened, 1);
  EXPECT_GT(wl::testing::BoxLog().size(), boxes);
}

TEST_F(StationToolBarTest, TheMenusToolBarItemHidesAndShowsTheBar) {
  const int clientTop = VelMDIClient()->GetWindowRect().top;
  frame_->SendMessage(wl::WM_COMMAND, kCmToolBar, 0);
  wl::testing::Pump();
  EXPECT_FALSE(ToolBarVisible());
  EXPECT_LT(VelMDIClient()->GetWindowRect().top, clientTop);
  frame_->SendMessage(wl::WM_COMMAND, kCmToolBar, 0);
  wl::testing::Pump();
  EXPECT_TRUE(ToolBarVisible());
  EXPECT_EQ(VelMDIClient()->GetWindowRect().top, clientTop);
}

}  // namespace
