// The window-state file "windowstate.ws".
#include <gtest/gtest.h>

#include "HemWindow/HemPeriodicWork.h"
#include "frame/MainFrame.h"
#include "frame/ModelHooks.h"
#include "frame/Placement.h"
#include "frame_support.h"
#include "qzlib/GameSlots.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;
using wl::TRect;

class WindowState : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseSettings("[настройка]\r\nРежим=управление\r\n");
    CAllWindowsState::SetStationIndexByCode([](int32_t code) { return code == 701 ? 3 : -1; });
  }
  void TearDown() override {
    CAllWindowsState::SetStationIndexByCode(nullptr);
    FrameTest::TearDown();
  }
  std::string Lru() {
    std::string f = Read("windowstate.ws");
    size_t at = f.find("LRU=");
    return at == std::string::npos ? "" : f.substr(at + 4, f.find_first_of("\r\n", at) - at - 4);
  }
};

constexpr const char* kFile =
    "[Mainwindow]\r\n"
    "TRect=10,20,1010,760\r\n"
    "LRU=Гид,1234:5,701,bad,9:9\r\n"
    "[Гид]\r\n"
    "TRect=0,0,500,400\r\n"
    "WindowIsOpen=1\r\n"
    "Масштаб=3\r\n"
    "[1234:5]\r\n"
    "; written by hand\r\n"
    "TRect = 5,6,305,206\r\n"
    "WindowIsOpen=0\r\n"
    "[701]\r\n"
    "TRect=1,2,101,102\r\n"
    "WindowIsOpen=1\r\n"
    "[9:9]\r\n"
    "TRect=1,1,1,50\r\n";

TEST_F(WindowState, LoadReadsTheRecordsInOrderOfUse) {
  Write("windowstate.ws", kFile);
  CAllWindowsState s;
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.GetMainRect(), TRect(10, 20, 1010, 760));
  // "bad" gives no kind, "9:9" has an empty rectangle: both skipped.
  ASSERT_EQ(s.Count(), 3);
  WindowStateRecord r;
  ASSERT_TRUE(s.Get(r, 0));
  EXPECT_EQ(r.kind, kWsGraph);
  EXPECT_EQ(r.scale, 3);
  EXPECT_EQ(r.open, 1);
  ASSERT_TRUE(s.Get(r, 1));
  EXPECT_EQ(r.kind, kWsStation);
  EXPECT_EQ(r.code, 1234);
  EXPECT_EQ(r.number, 5);
  EXPECT_EQ(r.rect, TRect(5, 6, 305, 206));
  EXPECT_EQ(r.open, 0);
  EXPECT_EQ(r.scale, 1);  // the default of a missing scale
  // A code alone takes the station's index.
  ASSERT_TRUE(s.Get(r, 2));
  EXPECT_EQ(r.kind, kWsStation700);
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(s.Find(0, 0, kWsGraph), 0);
  EXPECT_EQ(s.Find(1234, 5, kWsStation700), 1);  // station kinds are alike
  EXPECT_EQ(s.Find(0, 0, 3), -1);
}

TEST_F(WindowState, SaveKeepsTheOrderOfUseAndRewritesOnlyChangedSections) {
  Write("windowstate.ws", kFile);
  {
    CAllWindowsState s;
    ASSERT_TRUE(s.Load());
    s.SetRect(0, 1, 1, 2, 2);  // not active: ignored
    EXPECT_FALSE(s.IsModified());
    s.SetActive(true);
    s.MoveToEnd(0);  // the train graph became active
    s.SetRect(2, 7, 8, 407, 308);
    s.Save();
  }
  std::string f = Read("windowstate.ws");
  // The section written by hand was not touched.
  EXPECT_NE(f.find("; written by hand\r\nTRect = 5,6,305,206\r\nWindowIsOpen=0\r\n"), std::string::npos) << f;
  EXPECT_NE(f.find("[Гид]\r\nTRect=7,8,407,308\r\nWindowIsOpen=1\r\nМасштаб=3\r\n"), std::string::npos) << f;
  // "701" comes back under its full name, with its place.
  EXPECT_EQ(Lru(), "1234:5,701:3,Гид");
  CAllWindowsState again;
  ASSERT_TRUE(again.Load());
  ASSERT_EQ(again.Count(), 3);
  EXPECT_EQ(again.GetRect(1), TRect(1, 2, 101, 102));
  EXPECT_EQ(again.GetRect(2), TRect(7, 8, 407, 308));
}

TEST_F(WindowState, AMissingFileIsCreatedByTheFirstSave) {
  CAllWindowsState s;
  EXPECT_FALSE(s.Load());
  EXPECT_FALSE(s.IsLoaded());
  s.SetActive(true);
  WindowStateRecord r;
  r.kind = kWsStation;
  r.code = 1200;
  r.number = 2;
  r.rect = TRect(0, 0, 200, 100);
  r.open = 1;
  r.dirty = true;
  s.Append(r);
  s.SetMainRect(0, 0, 800, 600);
  s.Save();
  EXPECT_EQ(Lru(), "1200:2");
  EXPECT_NE(Read("windowstate.ws").find("[1200:2]\r\nTRect=0,0,200,100\r\nWindowIsOpen=1\r\n"), std::string::npos);
  EXPECT_NE(Read("windowstate.ws").find("TRect=0,0,800,600"), std::string::npos);
}

TEST_F(WindowState, WithoutAPathNothingIsWritten) {
  // Never loaded (as under the control-panel extension): no path.
  CAllWindowsState s;
  s.SetActive(true);
  WindowStateRecord r;
  r.kind = kWsGraph;
  r.rect = TRect(0, 0, 10, 10);
  r.dirty = true;
  s.Append(r);
  s.Save();
  EXPECT_FALSE(Exists("windowstate.ws"));
}

class RecordingWindow : public wl::TWindow {
 public:
  RecordingWindow() : wl::TWindow(nullptr, "target") {}
  std::vector<unsigned> commands;
  wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
    commands.push_back(id);
    return 0;
  }
};

TEST_F(WindowState, AStationWhoseCodeChangedIsDroppedAndNotReopened) {
  Write("windowstate.ws",
        "[Mainwindow]\r\nLRU=Гид,1234:5,1300:6,1400:7\r\n"
        "[Гид]\r\nTRect=0,0,50,50\r\nWindowIsOpen=1\r\n"
        "[1234:5]\r\nTRect=0,0,50,50\r\nWindowIsOpen=1\r\n"
        "[1300:6]\r\nTRect=0,0,50,50\r\nWindowIsOpen=1\r\n"
        "[1400:7]\r\nTRect=0,0,50,50\r\nWindowIsOpen=0\r\n");
  RecordingWindow target;
  ASSERT_TRUE(target.Create());
  CAllWindowsState s;
  ASSERT_TRUE(s.Load());
  s.SetActive(true);
  // The codes of a station table with the stations 5 and 7 unchanged.
  ReopenLastWindows(s, target, true, [](int32_t number) { return number == 5 ? 1234 : number == 7 ? 1400 : 9999; });
  wl::testing::Pump();
  // The graph and the open station with its code; the closed one stays
  // in the store without being opened.
  EXPECT_EQ(target.commands, (std::vector<unsigned>{kCmTrainGraphWindow, kCmTrainGraphWindow + 5}));
  EXPECT_EQ(s.Count(), 3);
  s.Save();
  EXPECT_EQ(Lru(), "Гид,1234:5,1400:7");
}

TEST_F(WindowState, WithoutAStationTableTheStationRecordsStayAndOnlyTheGraphReopens) {
  Write("windowstate.ws",
        "[Mainwindow]\r\nLRU=Гид,1234:5\r\n"
        "[Гид]\r\nTRect=0,0,50,50\r\nWindowIsOpen=1\r\n"
        "[1234:5]\r\nTRect=0,0,50,50\r\nWindowIsOpen=1\r\n");
  RecordingWindow target;
  ASSERT_TRUE(target.Create());
  CAllWindowsState s;
  ASSERT_TRUE(s.Load());
  // The station model is not built: its table has no station.
  ReopenLastWindows(s, target, true);
  wl::testing::Pump();
  EXPECT_EQ(target.commands, (std::vector<unsigned>{kCmTrainGraphWindow}));
  EXPECT_EQ(s.Count(), 2);
  // Without the train graph nothing reopens.
  target.commands.clear();
  ReopenLastWindows(s, target, false);
  wl::testing::Pump();
  EXPECT_TRUE(target.commands.empty());
}

TEST_F(WindowState, ChangesNeedAnActiveStoreAndAnIndexInside) {
  Write("windowstate.ws", kFile);
  CAllWindowsState s;
  ASSERT_TRUE(s.Load());
  s.SetActive(true);
  s.SetOpen(7);
  s.SetScale(-1, 4);
  s.MoveToEnd(3);
  EXPECT_FALSE(s.IsModified());
  s.SetClosed(0);
  EXPECT_TRUE(s.IsModified());
  WindowStateRecord r;
  EXPECT_FALSE(s.Get(r, 3));
  EXPECT_TRUE(s.Get(r, 0));
  EXPECT_TRUE(r.dirty);
  EXPECT_EQ(r.open, 0);
}

// The train graph's periodic work writes what changed in the process's
// store every 10 game seconds, at second 1 of each ten, as installed by the
// start-up.
TEST_F(WindowState, ThePeriodicWorkWritesTheChangesEveryTenGameSeconds) {
  Write("windowstate.ws", kFile);
  GameSlots game;
  game.Install();
  InstallModelHooks();
  CAllWindowsState s;
  ASSERT_TRUE(s.Load());
  s.SetActive(true);
  SetAllWindowsState(&s);
  constexpr int32_t kStart = 1725264000 + 10 * 3600 + 5;  // hh:00:05
  GameClock& clock = GameClock::Instance();
  clock.Set(kStart, 0);
  HEM_PeriodicWork();
  s.SetRect(0, 7, 8, 407, 308);
  clock.Set(kStart + 5, 0);
  HEM_PeriodicWork();
  EXPECT_EQ(Read("windowstate.ws").find("TRect=7,8,407,308"), std::string::npos) << "not before hh:00:11";
  clock.Set(kStart + 6, 0);
  HEM_PeriodicWork();
  EXPECT_NE(Read("windowstate.ws").find("[Гид]\r\nTRect=7,8,407,308\r\n"), std::string::npos);
  EXPECT_FALSE(s.IsModified());
  SetAllWindowsState(nullptr);
}

}  // namespace
