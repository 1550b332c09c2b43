// The main tool bar: its buttons by the start and the workstation, the
// edge it remembers in the registry, "ToolBarShow", and the clock's pause
// button and speed box.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "frame/MainFrame.h"
#include "frame/ToolBar.h"
#include "Net/TeamFeature.h"
#include "frame_support.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;

constexpr const char* kKey = "SOFTWARE\\Ambrin\\VEL\\ToolBar";

class ToolBarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\nРежим=управление\r\n");
    app_ = std::make_unique<wl::TApplication>("vel");
  }
  void TearDown() override {
    delete frame_;
    app_.reset();
    FrameTest::TearDown();
  }
  // The main window as the program builds it.
  CVelToolBar* Build() {
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    EXPECT_TRUE(frame_->Create());
    frame_->Show(wl::SW_SHOWNORMAL);
    wl::testing::Pump();
    return VelToolBar();
  }
  static void SetValue(const char* name, const plat::RegValue& v) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, kKey, key), plat::RegOk);
    ASSERT_EQ(key.SetValue(name, v), plat::RegOk);
  }

  std::unique_ptr<wl::TApplication> app_;
  TVelDecMDIFrame* frame_ = nullptr;
};

bool Has(const std::vector<unsigned>& ids, unsigned id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(ToolBarTest, TheButtonsFollowTheStartAndTheWorkstation) {
  struct Case {
    const char* what;
    ToolBarFacts facts;
    std::vector<unsigned> present, absent;
  } cases[] = {
      {"a control workstation",
       {false, "", false, false, false},
       {kCmUndo, kCmStationInput, kCmPrintPreview, kCmDutyShift, kCmScale, kCmZoomIn, kCmZoomOut, kCmTrainRadio},
       {kCmSwitchLanguage, kCmFreeEdit, kCmEditThreads, kCmPrint, kCmPause, kCmSpeedBoxPlace}},
      {"a display start",
       {true, "русский", true, true, false},
       {kCmSwitchLanguage, kCmPrint, kCmPrintPreview, kCmScale, kCmTrainRadio},
       {kCmUndo, kCmFreeEdit, kCmStationInput, kCmDutyShift, kCmZoomIn, kCmZoomOut, kCmCommandQueue}},
      {"a simulator with a graph sheet",
       {false, "латышский", true, false, true},
       {kCmSwitchLanguage, kCmFreeEdit, kCmEditThreads, kCmPause, kCmSpeedBoxPlace},
       {kCmPrint}},
      {"another language name", {false, "english", false, false, false}, {}, {kCmSwitchLanguage}},
  };
  for (const Case& c : cases) {
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    auto* bar = new CVelToolBar(frame_, c.facts);  // the frame deletes it
    const std::vector<unsigned> ids = bar->GadgetIds();
    for (unsigned id : c.present) EXPECT_TRUE(Has(ids, id)) << c.what << ": " << id;
    for (unsigned id : c.absent) EXPECT_FALSE(Has(ids, id)) << c.what << ": " << id;
    EXPECT_EQ(bar->PauseButton() != nullptr, c.facts.clockGadgets) << c.what;
    EXPECT_EQ(bar->SpeedBox() != nullptr, c.facts.clockGadgets) << c.what;
    // The scale button lies over the toggle after it, the zoom buttons.
    const auto scale = std::find(ids.begin(), ids.end(), kCmScale);
    ASSERT_NE(scale, ids.end());
    if (!c.facts.displayStart) {
      EXPECT_EQ(*(scale + 1), kCmZoomIn) << c.what;
    }
    delete frame_;
    frame_ = nullptr;
  }
}

TEST_F(ToolBarTest, TheEdgeComesFromAFourByteEdgeSlipAndDockingWritesIt) {
  struct Case {
    const char* what;
    std::optional<plat::RegValue> stored;
    int edge;
  } cases[] = {
      {"no value", std::nullopt, wl::alTop},
      {"four bytes", plat::RegValue{plat::RegType::Dword, std::string("\x02\x00\x00\x00", 4)}, wl::alBottom},
      {"a value above 255 is its low byte", plat::RegValue{plat::RegType::Dword, std::string("\x02\x01\x00\x00", 4)},
       wl::alBottom},
      {"two bytes", plat::RegValue{plat::RegType::Binary, std::string("\x02\x00", 2)}, wl::alTop},
  };
  for (const Case& c : cases) {
    plat::RegDeleteTree(plat::RegHive::CurrentUser, kKey);
    if (c.stored) SetValue("EdgeSlip", *c.stored);
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    auto* bar = new TSmartDockableControlBar("\\ToolBar", frame_);
    EXPECT_EQ(bar->SavedEdge(), c.edge) << c.what;
    delete frame_;
    frame_ = nullptr;
  }
  // Docked at the bottom: the next start docks there.
  CVelToolBar* bar = Build();
  ASSERT_NE(bar, nullptr);
  bar->DockAt(wl::alBottom);
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::CurrentUser, kKey, key), plat::RegOk);
  uint32_t edge = 0;
  EXPECT_EQ(key.GetDword("EdgeSlip", edge), plat::RegOk);
  EXPECT_EQ(edge, static_cast<uint32_t>(wl::alBottom));
  delete frame_;
  frame_ = nullptr;
  EXPECT_EQ(Build()->Edge(), wl::alBottom);
  EXPECT_GT(VelToolBar()->GetWindowRect().top, VelMDIClient()->GetWindowRect().top);
}

TEST_F(ToolBarTest, DockableBarDockedLeftDocksLeftAtTheNextStartAndAnUnknownEdgeAtTheTop) {
  CVelToolBar* bar = Build();
  ASSERT_NE(bar, nullptr);
  bar->DockAt(wl::alLeft);
  delete frame_;
  frame_ = nullptr;
  bar = Build();
  EXPECT_EQ(bar->Edge(), wl::alLeft);
  EXPECT_TRUE(bar->IsVertical());
  wl::testing::Pump();
  EXPECT_LE(bar->GetWindowRect().right, VelMDIClient()->GetWindowRect().left);
  delete frame_;
  frame_ = nullptr;
  SetValue("EdgeSlip", plat::RegValue{plat::RegType::Dword, std::string("\x07\x00\x00\x00", 4)});
  EXPECT_EQ(Build()->Edge(), wl::alTop);
}

TEST_F(ToolBarTest, ToolBarShowZeroKeepsTheBarHidden) {
  SetValue("ToolBarShow", plat::RegValue{plat::RegType::String, "0"});
  Build();
  EXPECT_FALSE(ToolBarVisible());
  delete frame_;
  SetValue("ToolBarShow", plat::RegValue{plat::RegType::String, "1"});
  Build();
  EXPECT_TRUE(ToolBarVisible());
}

TEST_F(ToolBarTest, ThePauseButtonAndTheSpeedBoxDriveTheGameClock) {
  SetTeamMode(3);  // a local trainer runs the clock here
  CVelToolBar* bar = Build();
  SetTeamMode(0);
  ASSERT_NE(bar->PauseButton(), nullptr);
  ASSERT_NE(bar->SpeedBox(), nullptr);
  GameClock& clock = GameClock::Instance();
  clock.Resume();
  clock.SetSpeed(1);
  wl::testing::Pump();
  EXPECT_EQ(bar->SpeedBox()->GetCount(), 10);
  EXPECT_EQ(bar->SpeedBox()->GetSelIndex(), 0);
  EXPECT_TRUE(bar->PauseButton()->IsWindowVisible());

  // The pause button pauses; the continue gadget underneath then shows and
  // continues.
  bar->PauseButton()->Click();
  wl::testing::Pump();
  EXPECT_TRUE(clock.IsPaused());
  EXPECT_FALSE(bar->PauseButton()->IsWindowVisible());
  ASSERT_TRUE(bar->PressGadget(kCmPause));
  wl::testing::Pump();
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_TRUE(bar->PauseButton()->IsWindowVisible());

  // The speed box sets the clock's speed; a speed set elsewhere shows in it.
  bar->SpeedBox()->SetSelIndex(4);
  bar->SpeedBox()->SendMessage(wl::WM_COMMAND, 0, 0);  // nothing: not the box's notification
  bar->SendMessage(wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(kCtlSpeedBox), wl::CBN_SELCHANGE),
                   static_cast<wl::LPARAM>(bar->SpeedBox()->GetHandle()));
  EXPECT_EQ(clock.Speed(), 5);
  clock.SetSpeed(8);
  wl::testing::Pump();
  EXPECT_EQ(bar->SpeedBox()->GetSelIndex(), 7);
  clock.SetSpeed(1);
}

}  // namespace
