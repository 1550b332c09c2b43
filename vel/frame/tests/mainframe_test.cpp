// The main frame with its menu, status bar, MDI client and children.
#include <gtest/gtest.h>

#include <thread>

#include <cstring>
#include <memory>

#include "platform/registry.h"
#include "frame/Clock.h"
#include "frame/MainFrame.h"
#include "frame/ToolBar.h"
#include "shell/ExchangeMode.h"
#include "Tu/Ampermetr.h"
#include "Tu/TuWork.h"
#include "qzlib/trace.h"
#include "frame_support.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;
using wl::TRect;

// Seconds since midnight: 28800 + 300 + 3 = 29103, which the clock gadget must show as 08:05:03.
constexpr int32_t kFixedTime = 8 * 3600 + 5 * 60 + 3;

// A station window as the window-state store sees it.
class StationDoc : public wl::TWindow, public WindowStateIdentity {
 public:
  StationDoc(int32_t code, int32_t number, wl::TSize picture) : wl::TWindow(nullptr), code_(code), number_(number), picture_(picture) {}
  // Both ends of 700..799 belong to kWsStation700, so station 750 is stored under that kind while
  // 1234 and 12340 are kWsStation. The kind is part of the key that the store's Find takes, next
  // to code and number.
  int32_t WindowStateKind() const override { return code_ >= 700 && code_ <= 799 ? kWsStation700 : kWsStation; }
  int32_t StationCode() const override { return code_; }
  int32_t StationNumber() const override { return number_; }
  wl::TSize NaturalSize() const override { return picture_; }
 private:
  int32_t code_, number_;
  wl::TSize picture_;
};

// Builds a complete main window for each test, together with the window-state store and the
// application it depends on. The exchange mode and the registered store are shared by the whole
// process, so they are set before the window is built.
class MainWindow : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\nРежим=управление\r\n");
    // A simulator whose game clock stands still.
    SetExchangeMode(Exchange::Local);
    GameClock::Instance().Set(kFixedTime, 0);
    store_ = std::make_unique<CAllWindowsState>();
    store_->Load();
    SetAllWindowsState(store_.get());
    app_ = std::make_unique<wl::TApplication>("vel");
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs; it copes
    // with a partly built fixture because frame_ starts as null and deleting null does nothing.
    ASSERT_TRUE(frame_->Create());
    frame_->MoveToStartRect();
    frame_->Show(wl::SW_SHOWNORMAL);
    // The tests' coordinates count on this frame of 800 by 600 at the origin: the cutting test,
    // for one, narrows it from 800 to 400.
    frame_->MoveWindow(TRect(0, 0, 800, 600));
    wl::testing::Pump();
    store_->SetActive(true);
  }
  // Undoes SetUp from the top down: the frame goes first, while the application it was built on
  // and the store its children report to still exist. Resetting either earlier would leave the
  // frame's destruction working with dead objects.
  void TearDown() override {
    delete frame_;
    app_.reset();
    store_.reset();
    SetExchangeMode(Exchange::Field);
    FrameTest::TearDown();
  }
  // Returns a child that is already created and has handled its queued messages, so its record can
  // be looked up at once. Creation is checked with EXPECT because the ASSERT macros need a
  // function returning void. Callers don't delete the pointer, and it must not be used once the
  // child is closed.
  TVelMDIChild* OpenStation(int32_t code, int32_t number, wl::TSize picture) {
    auto* child = new TVelMDIChild(*VelMDIClient(), "station", new StationDoc(code, number, picture));
    EXPECT_TRUE(child->Create());
    wl::testing::Pump();
    return child;
  }

  std::unique_ptr<CAllWindowsState> store_;
  std::unique_ptr<wl::TApplication> app_;
  // Held as a raw pointer and deleted by TearDown, which must do so before app_ is reset.
  TVelDecMDIFrame* frame_ = nullptr;
};

TEST_F(MainWindow, FrameWithMenuStatusBarAndClock) {
  EXPECT_STREQ(frame_->GetClassName(), "VelMainWindow");
  ASSERT_NE(frame_->GetMenu(), nullptr);
  EXPECT_NE(frame_->GetMenu()->FindPopup(ResourceText(kTextPopupStations).narrow), nullptr);
  ASSERT_NE(VelStatusBar(), nullptr);
  // The time gadget shows the clock text once the bar refreshes it.
  wl::TGadget* clock = VelStatusBar()->GadgetWithId(kClockGadgetId);
  ASSERT_NE(clock, nullptr);
  // SetUp has already set the game clock, yet the gadget still holds its initial text: it takes
  // the time only when Refresh is called.
  EXPECT_EQ(clock->GetText(), "00:00:00");
  clock->Refresh();
  EXPECT_EQ(clock->GetText(), "08:05:03");
  VelStatusBar()->LayoutSession();
  VelStatusBar()->EvSize(0, VelStatusBar()->GetClientRect().Size());
  // The tool tip of the clock gadget.
  EXPECT_TRUE(VelStatusBar()->HasTool(kClockGadgetId));
  std::string tip = VelStatusBar()->RequestToolTipText(kClockGadgetId);
  // Only the start of the tip is fixed to the clock text; more may follow, as long as the whole
  // stays within 79 bytes.
  EXPECT_EQ(tip.substr(0, 8), "08:05:03");
  EXPECT_LE(tip.size(), 79u);
  // Mprintf writes into the message field.
  Mprintf("Поезд %d прибыл", 2401);
  // Gadget id 0 is the message field, where the formatted text is expected with 2401 in place of
  // %d.
  ASSERT_NE(VelStatusBar()->GadgetWithId(0), nullptr);
  EXPECT_EQ(VelStatusBar()->GadgetWithId(0)->GetText(), "Поезд 2401 прибыл");
  VelStatusBar()->SetText("Готов");
  OpenStation(1234, 1, wl::TSize(300, 200));
  wl::testing::Pump();
  // Checks only that the picture could be written; its contents are not compared with anything.
  ASSERT_TRUE(wl::testing::SaveScreenshot(*frame_, ft::ScreenshotPath("main_frame.png")));
}

TEST_F(MainWindow, AStationWindowOpensAtItsNaturalSizeThenWhereItWasLeft) {
  TVelMDIChild* child = OpenStation(1234, 5, wl::TSize(300, 200));
  // Opening the window is what made this record. A negative index would mean that there is none
  // for this code, number and kind.
  int idx = store_->Find(1234, 5, kWsStation);
  ASSERT_GE(idx, 0);
  TRect first = store_->GetRect(idx);
  EXPECT_EQ(first.TopLeft(), wl::TPoint(0, 0));
  // A lower bound, since the window's own border and caption come on top of the 300 by 200
  // picture.
  EXPECT_GE(first.Width(), 300);
  EXPECT_GE(first.Height(), 200);
  // Moved by the operator, then closed: the record keeps the last place.
  child->MoveWindow(TRect(40, 30, 340, 260));
  wl::testing::Pump();
  // The record follows the move at once, before any close or save.
  EXPECT_EQ(store_->GetRect(idx), TRect(40, 30, 340, 260));
  child->SendMessage(wl::WM_CLOSE);
  wl::testing::Pump();
  WindowStateRecord r;
  // Closing keeps the record at the same index and only clears its open flag, which is why idx can
  // be used again after the reopening.
  ASSERT_TRUE(store_->Get(r, idx));
  EXPECT_EQ(r.open, 0);
  EXPECT_EQ(VelMDIClient()->GetMDIChildren().size(), 0u);
  // Opened again: the recorded place.
  TVelMDIChild* again = OpenStation(1234, 5, wl::TSize(300, 200));
  ASSERT_TRUE(store_->Get(r, idx));
  EXPECT_EQ(r.open, 1);
  // GetWindowRect gives screen coordinates, while the store keeps places relative to the MDI
  // client. Subtracting the client's origin on the screen makes the two comparable.
  TRect client = again->GetWindowRect();
  TRect clientArea = VelMDIClient()->GetClientRect();
  wl::TPoint origin = VelMDIClient()->ClientToScreen(wl::TPoint(0, 0));
  client.Offset(-origin.x, -origin.y);
  EXPECT_EQ(client, TRect(40, 30, 340, 260)) << clientArea.Width();
}

TEST_F(MainWindow, ActivationMovesTheRecordToTheEndOfTheOrderOfUse) {
  TVelMDIChild* a = OpenStation(1234, 1, wl::TSize(100, 100));
  TVelMDIChild* b = OpenStation(1300, 2, wl::TSize(100, 100));
  // The windows were opened in the order a, b. Activating b and then a must turn that round, so
  // that a's record ends up last.
  VelMDIClient()->ActivateChild(b);
  VelMDIClient()->ActivateChild(a);
  WindowStateRecord last;
  ASSERT_TRUE(store_->Get(last, store_->Count() - 1));
  EXPECT_EQ(last.code, 1234);
  store_->Save();
  std::string f = Read("windowstate.ws");
  // The saved list runs from the least to the most recently used, each entry written as
  // code:number.
  EXPECT_NE(f.find("LRU=1300:2,1234:1"), std::string::npos) << f;
}

// The ammeter follows the active station window: wanted by a station of
// the simulator, whose next station selection it then displays; not
// wanted by a station of 700..799.
TEST_F(MainWindow, TheAmmeterFollowsTheActiveStationWindow) {
  uint32_t two;
  const float nominal = 2.0f;
  // The nominal value travels as the raw bits of a float in a 32-bit integer. Copying the bytes
  // keeps the bit pattern, where a plain conversion would give the integer 2.
  std::memcpy(&two, &nominal, 4);
  ASSERT_NE(CreateAmpermetrWindow(frame_->GetHandle(), 0, two), 0u);
  wl::TWindow* ammeter = AmpermetrWindow();
  ASSERT_NE(ammeter, nullptr);
  EXPECT_FALSE(ammeter->IsWindowVisible());

  TVelMDIChild* a = OpenStation(12340, 1, wl::TSize(100, 100));
  TVelMDIChild* approach = OpenStation(750, 2, wl::TSize(100, 100));
  VelMDIClient()->ActivateChild(a);
  EXPECT_FALSE(ammeter->IsWindowVisible()) << "hidden until the user shows it (no profile)";
  // The place used when no profile exists; the profile test expects 300 and 200 here instead.
  EXPECT_EQ(AmpermetrRect().left, 676);
  EXPECT_EQ(AmpermetrRect().top, 126);
  AmpermetrToggle();
  EXPECT_TRUE(ammeter->IsWindowVisible());
  AmpermetrSetStation(12340);
  EXPECT_EQ(AmpermetrStation(), 12340);

  VelMDIClient()->ActivateChild(approach);
  EXPECT_FALSE(ammeter->IsWindowVisible());
  // Attached to no window, the next selection still takes its station.
  AmpermetrSetStation(750);
  EXPECT_EQ(AmpermetrStation(), 750);
  AmpermetrSetStation(12340);
  EXPECT_EQ(AmpermetrStation(), 750) << "one selection per attach";

  VelMDIClient()->ActivateChild(a);
  // The toggle made before the switch to station 750 is remembered, so returning to a wanted
  // station shows the ammeter without another toggle.
  EXPECT_TRUE(ammeter->IsWindowVisible());
  // The user's hiding holds while the windows change.
  AmpermetrToggle();
  VelMDIClient()->ActivateChild(approach);
  VelMDIClient()->ActivateChild(a);
  EXPECT_FALSE(ammeter->IsWindowVisible());
  AmpermetrToggle();
  EXPECT_TRUE(ammeter->IsWindowVisible());
  // The ammeter was created on the frame's handle, so it is destroyed here while the frame still
  // exists.
  DestroyAmpermetrWindow();
}

// The user's profile places the ammeter at the first activation, shown
// when it says so.
TEST_F(MainWindow, TheAmmeterTakesTheUsersProfileAtTheFirstActivation) {
  plat::RegKey key;
  // The profile has to be written before the first activation, because that is when it is read.
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\Profiles\\PopupAmpermetr", key),
            plat::RegOk);
  key.SetDword("x", 300);
  key.SetDword("y", 200);
  key.SetDword("visible", 1);
  uint32_t two;
  const float nominal = 2.0f;
  std::memcpy(&two, &nominal, 4);
  ASSERT_NE(CreateAmpermetrWindow(frame_->GetHandle(), 0, two), 0u);
  TVelMDIChild* a = OpenStation(12340, 1, wl::TSize(100, 100));
  VelMDIClient()->ActivateChild(a);
  // No toggle is called in this test: visible = 1 in the profile is enough to show the window.
  EXPECT_TRUE(AmpermetrWindow()->IsWindowVisible());
  EXPECT_TRUE(AmpermetrIsVisible());
  EXPECT_EQ(AmpermetrRect().left, 300);
  EXPECT_EQ(AmpermetrRect().top, 200);
  DestroyAmpermetrWindow();
}

TEST_F(MainWindow, AShrinkingClientCutsItsChildren) {
  TVelMDIChild* wide = OpenStation(1234, 1, wl::TSize(2000, 100));
  wide->MoveWindow(TRect(0, 0, 700, 200));
  wl::testing::Pump();
  // The narrow child is given the smallest width the system allows, so it cannot be cut and has to
  // be moved instead.
  int minW = wl::GetSystemMetrics(wl::SM_CXMIN);
  TVelMDIChild* narrow = OpenStation(1300, 2, wl::TSize(10, 100));
  narrow->MoveWindow(TRect(600, 0, 600 + minW, 100));
  wl::testing::Pump();
  frame_->MoveWindow(TRect(0, 0, 400, 600));
  wl::testing::Pump();
  // The edge both children must end at: the client's new width less one sizing border. If it came
  // to 380 with a minimum width of 112, the wide child would span 0 to 380 and the narrow one 268
  // to 380.
  int right = VelMDIClient()->GetClientRect().Width() - wl::GetSystemMetrics(wl::SM_CXFRAME);
  wl::TPoint origin = VelMDIClient()->ClientToScreen(wl::TPoint(0, 0));
  TRect w = wide->GetWindowRect();
  w.Offset(-origin.x, -origin.y);
  EXPECT_EQ(w.right, right);
  EXPECT_EQ(w.left, 0);
  TRect n = narrow->GetWindowRect();
  n.Offset(-origin.x, -origin.y);
  EXPECT_EQ(n.right, right);
  EXPECT_EQ(n.left, right - minW);
  EXPECT_GE(n.left, 0);
}

TEST_F(MainWindow, CommandsOfTheFrameAndTheirEnablers) {
  wl::TCommandEnabler restore(kCmRestoreProgram), maxAll(kCmMaximizeAllScreens);
  frame_->EvCommandEnable(restore);
  frame_->EvCommandEnable(maxAll);
  EXPECT_FALSE(restore.Enabled());
  EXPECT_TRUE(maxAll.Enabled());
  frame_->SendMessage(wl::WM_COMMAND, kCmMaximizeAllScreens, 0);
  // Fresh enablers are used for the second query, so the answers given before the command cannot
  // be mistaken for new ones.
  wl::TCommandEnabler restore2(kCmRestoreProgram), maxAll2(kCmMaximizeAllScreens);
  frame_->EvCommandEnable(restore2);
  frame_->EvCommandEnable(maxAll2);
  EXPECT_TRUE(restore2.Enabled());
  EXPECT_FALSE(maxAll2.Enabled());
  // The system's maximise is swallowed: the frame is not maximised by it.
  frame_->SendMessage(wl::WM_COMMAND, kCmRestoreProgram, 0);
  // The program is restored first; otherwise the frame's state could come from the earlier command
  // and not from this message.
  frame_->SendMessage(wl::WM_SYSCOMMAND, wl::SC_MAXIMIZE, 0);
  wl::TWindow::TPlacement p;
  ASSERT_TRUE(frame_->GetWindowPlacement(p));
  EXPECT_NE(p.showCmd, wl::SW_MAXIMIZE);
}

TEST_F(MainWindow, PostedNotificationsReachTheShellThroughTheMdiClient) {
  static std::vector<std::pair<uint32_t, wl::LPARAM>> seen;
  seen.clear();
  // Returning true marks the message as handled and hands result to the sender; returning false
  // leaves it to the client's own handling.
  ProcessFrameServices().notification = [](uint32_t msg, wl::WPARAM, wl::LPARAM l, wl::LRESULT& result) {
    if (msg != 1304) return false;
    seen.emplace_back(msg, l);
    result = 7;
    return true;
  };
  // Posted from another thread, as the network threads do.
  const wl::THandle client = VelMDIClient()->GetHandle();
  // Joining before Pump guarantees that the message is already queued. The thread uses only the
  // handle copied beforehand and touches no window object.
  std::thread([client] { EXPECT_TRUE(wl::PostMessage(client, 1304, 0, 42)); }).join();
  wl::testing::Pump();
  EXPECT_EQ(VelMDIClient()->SendMessage(1304, 0, 43), 7);
  // Other messages keep their own handling.
  EXPECT_EQ(VelMDIClient()->SendMessage(wl::WM_TIMECHANGE, 0, 0), 1);
  ProcessFrameServices().notification = nullptr;
  // The posted 42 comes before the sent 43, and WM_TIMECHANGE is absent because the hook declined
  // it.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, wl::LPARAM>>{{1304, 42}, {1304, 43}}));
}

TEST_F(MainWindow, TheMdiClientCarriesTheMainTickTimers) {
  static std::vector<std::pair<unsigned, unsigned>> ticks;
  ticks.clear();
  ProcessFrameServices().mainTimer = [](unsigned id, unsigned loco) { ticks.emplace_back(id, loco); };
  // The timer messages are sent by hand, so nothing here waits for real time. The main timer
  // reports loco 0, while the LocoNet timer reports 17 for both id and loco.
  VelMDIClient()->SendMessage(wl::WM_TIMER, kMainTimerId, 0);
  VelMDIClient()->StartLocoNetClockTimer(90000);
  VelMDIClient()->SendMessage(wl::WM_TIMER, kLocoNetTimerId, 0);
  ProcessFrameServices().mainTimer = nullptr;
  EXPECT_EQ(ticks, (std::vector<std::pair<unsigned, unsigned>>{{1, 0}, {17, 17}}));
  EXPECT_TRUE(VelMDIClient()->StartMainTimer());
  EXPECT_EQ(VelMDIClient()->SendMessage(wl::WM_TIMECHANGE, 0, 0), 1);
}

TEST_F(MainWindow, TheLoadingPassPrunesTheFramesMenuForThisWorkstation) {
  // A local simulator without layout, panel or station telecontrol menu:
  // the loading pass's step leaves the frame's own menu without the
  // protocol viewers and the items the simulator cannot use.
  wl::TMenu* menu = frame_->GetMenu();
  ASSERT_NE(menu, nullptr);
  // Proves that the items are there beforehand, so their absence later is the work of
  // BuildMainMenus.
  for (unsigned id : {kCmChannelProtocol, kCmProtocolEc, kCmStationTuMenu, kCmLocoSendCommand})
    ASSERT_TRUE(menu->Contains(id)) << id;
  BuildMainMenus();
  for (unsigned id : {kCmChannelProtocol, kCmProtocolEc, kCmStationTuMenu, kCmLocoSendCommand})
    EXPECT_FALSE(frame_->GetMenu()->Contains(id)) << id;
  // The game's own items stay; the team mode's pruning is not this step's.
  for (unsigned id : {kCmComputeForecast, kCmParticipants, kCmScenario, kCmTrainOnOffTime, kCmSaveGame})
    EXPECT_TRUE(frame_->GetMenu()->Contains(id)) << id;
  ASSERT_NE(VelToolBar(), nullptr);
  EXPECT_NE(VelToolBar()->GadgetWithId(kCmTrainRadio), nullptr);
}

TEST_F(MainWindow, FieldEquipmentWithTheSpecialViewGetsItsOwnMenus) {
  // Mode and settings change after the window was built in SetUp; BuildMainMenus must go by the
  // values in force when it is called.
  SetExchangeMode(Exchange::Field);
  UseSettings("[настройка]\r\nРежим=управление\r\nВид=Диспетчер\r\n");
  BuildMainMenus();
  wl::TMenu* menu = frame_->GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->Contains(kCmStationTimetable));
  ASSERT_NE(VelToolBar(), nullptr);
  EXPECT_EQ(VelToolBar()->GadgetWithId(kCmTrainRadio), nullptr);  // no train radio on field equipment
  EXPECT_NE(VelToolBar()->GadgetWithId(kCmScale), nullptr);
  EXPECT_TRUE(menu->Contains(kCmOrdersFirst + 5));
  EXPECT_TRUE(menu->Contains(kCmHelpFirst));
  // Guards the indexing of the top-level items below.
  ASSERT_GT(menu->Items().size(), 5u);
  EXPECT_EQ(wl::TMenu::ItemText(menu->Items()[3]), ResourceText(kTextPopupOrders).narrow);
  EXPECT_EQ(wl::TMenu::ItemText(menu->Items()[4]), ResourceText(kTextPopupViewReports).narrow);
}

// Works on the menu resource alone, without a frame, so the pruning functions can be called
// directly with chosen arguments.
class MainMenu : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
    menu_ = wl::TMenu::Load(LanguageModule(), kMainMenuId);
    ASSERT_NE(menu_, nullptr);
  }
  std::unique_ptr<wl::TMenu> menu_;
};

TEST_F(MainMenu, APupilHasNoSaveGameItemAndLatvianNoLanguageChoice) {
  size_t at = 0;
  // Gives the list that directly holds the item and stores its index in at. The entry after it
  // must be a separator, since pruning is expected to take both and shorten the list by two.
  auto* list = menu_->ListHolding(kCmSaveGame, &at);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE((*list)[at + 1].separator);
  size_t before = list->size();
  PruneMainMenuAtStart(*menu_, 2, false);
  EXPECT_FALSE(menu_->Contains(kCmSaveGame));
  EXPECT_EQ(list->size(), before - 2);  // with the separator after it
  EXPECT_FALSE(menu_->Contains(kCmSwitchLanguage));
  auto teacher = wl::TMenu::Load(LanguageModule(), kMainMenuId);
  // The opposite arguments, 1 and true, on a freshly loaded menu keep both items that 2 and false
  // removed.
  PruneMainMenuAtStart(*teacher, 1, true);
  EXPECT_TRUE(teacher->Contains(kCmSaveGame));
  EXPECT_TRUE(teacher->Contains(kCmSwitchLanguage));
}

TEST_F(MainMenu, PruningByMode) {
  struct Case {
    // The rows fill this structure by position, so a field added or moved there silently shifts
    // the flags. The first and last rows differ only in the fourth flag, the special view, which
    // swaps in the orders, reports and help items.
    MainMenuMode mode;
    std::vector<unsigned> gone, kept;
  } cases[] = {
      {{Exchange::Field, false, false, false, true, false, true}, {kCmStationTimetable, kCmMarks, kCmFaultReconcile, kCmCopyBlackBox, kCmLocoSendCommand, kCmLocoCalibration}, {kCmChannelProtocol, kCmTractCheck, kCmProtocolEc}},
      {{Exchange::Local, true, false, false, false, false, true}, {kCmChannelProtocol, kCmProtocolEc, kCmProtocolTu, kCmStationTuMenu}, {kCmTrainGraphWindow, kCmComputeForecast, kCmParticipants, kCmScenario, kCmTrainOnOffTime, kCmFailures, kCmRepair, kCmSaveGame}},
      {{Exchange::Local, false, true, false, true, false, true}, {kCmParticipants, kCmScenario, kCmTrainOnOffTime, kCmFailures, kCmRepair, kCmWarningInput, kCmEditThreads, kCmStationInput}, {kCmTrainGraphWindow}},
      {{Exchange::Pupil, false, false, false, true, false, false}, {kCmTrainGraphWindow, kCmServerArchive, kCmChannelProtocol, kCmProtocolEc}, {kCmBlackBoxArchive, kCmGraphProperties}},
      {{Exchange::Field, false, false, true, true, false, true}, {kCmWarningInput, kCmWarningCancel, kCmRecalcSpeeds, kCmAsoupHelp}, {kCmOrdersFirst, kCmOrdersFirst + 5, kCmViewReportsFirst + 2, kCmHelpFirst}},
  };
  for (const Case& c : cases) {
    // Pruning changes the menu it is given, so every case starts from a newly loaded one.
    auto menu = wl::TMenu::Load(LanguageModule(), kMainMenuId);
    PruneMainMenuByMode(*menu, c.mode);
    for (unsigned id : c.gone) EXPECT_FALSE(menu->Contains(id)) << static_cast<int>(c.mode.exchangeMode) << " " << id;
    for (unsigned id : c.kept) EXPECT_TRUE(menu->Contains(id)) << static_cast<int>(c.mode.exchangeMode) << " " << id;
  }
  // The special view's pop-ups go to positions 3, 4 and 5.
  auto menu = wl::TMenu::Load(LanguageModule(), kMainMenuId);
  PruneMainMenuByMode(*menu, {Exchange::Field, false, false, true, true, false, true});
  // Positions count from zero, so the orders pop-up is the fourth entry of the menu bar and help
  // the sixth.
  EXPECT_EQ(wl::TMenu::ItemText(menu->Items()[3]), ResourceText(kTextPopupOrders).narrow);
  EXPECT_EQ(wl::TMenu::ItemText(menu->Items()[5]), ResourceText(kTextPopupHelp).narrow);
}

TEST_F(MainMenu, TheSpecialViewSettingMustNameTheViewExactly) {
  const struct {
    const char* value;
    bool special;
  } cases[] = {{"Диспетчер", true}, {"", false}, {"Диспетчер2", false}, {"Диспетче", false}, {"диспетчер", false}};
  // An extra character, a missing last letter, a small first letter and an empty value all fail:
  // the comparison is neither by prefix nor blind to case.
  for (const auto& c : cases) EXPECT_EQ(IsSpecialViewName(c.value), c.special) << c.value;
}

}  // namespace
