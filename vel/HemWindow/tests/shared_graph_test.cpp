// The graph's periodic work on a workstation that shares the executed graph
// through a folder: the shift file that another workstation wrote there
// becomes this one's graph.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemPeriodicWork.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"
#include "Net/HemNetState.h"
#include "testsupport/support.h"
#include "frame/Placement.h"

namespace {

class HemSharedGraph : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    InstallWindowStateSaving();
    GameClock::Instance().Set(kNow, 0);
  }
  // The graph file of `threads` threads, each a stop at station 12340.
  std::string GraphOf(int threads) {
    // The file is built in the game's own vReal, which is emptied before and after. A call
    // therefore wipes whatever graph is loaded: compare counts after it, not across it.
    Vect_thread& v = HEM_global().vReal;
    while (v.Count() > 0) v.RemoveAt(0);
    for (int i = 0; i < threads; ++i) {
      HemEvent events[1] = {Event(ha_STOP, kNow - 600 + i, 12340)};
      EXPECT_GE(v.Append(Thread(events, 1, 2000 + i)), 0);
    }
    const std::string bytes = HEM_global().SaveGraph();
    while (v.Count() > 0) v.RemoveAt(0);
    return bytes;
  }
  // The same moment sets the clock and names the shift file. If the two differed, the graph would
  // look for another file than the one the tests write.
  static constexpr time_t kNow = 1725264000 + 10 * 3600 + 1;
};

TEST_F(HemSharedGraph, ThePeriodicWorkTakesTheSharedShiftFileWhenItChanges) {
  const std::filesystem::path net = folder_.path() / "net";
  std::filesystem::create_directories(net);
  const std::filesystem::path shift = net / HemShiftFileName(kNow);
  testsupport::WriteFile(shift, GraphOf(2));
  // The settings name the shared folder and must be in place before NetHemInit. The test stores
  // its file there first, so the first periodic run already finds it.
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n[ГИД]\r\nСеть_ГИД=" + net.string() + "\r\n");
  THemGlobal& g = HEM_global();
  g.NetHemInit();
  HEM_PeriodicWork();
  EXPECT_EQ(g.vReal.Count(), 2);
  EXPECT_EQ(folder_.Read("worksave.hem"), testsupport::ReadFile(shift)) << "the shared file is the working copy";

  // Two minutes on, the changed file replaces the graph.
  testsupport::WriteFile(shift, GraphOf(3));
  std::error_code ec;
  // Both writes may fall within one tick of the file system's clock. Moving the time 5 s on makes
  // the change visible without waiting.
  std::filesystem::last_write_time(shift, std::filesystem::last_write_time(shift) + std::chrono::seconds(5), ec);
  // GraphOf(3) has just emptied vReal, so this thread is the graph's only one. A count of 3
  // afterwards, not 1 or 4, shows that the file replaced the graph and was not added to it.
  HEM_global().vReal.Append(Thread(nullptr, 0, 7));
  GameClock::Instance().Set(kNow + 120, 0);
  HEM_PeriodicWork();
  EXPECT_EQ(g.vReal.Count(), 3) << "the local thread went with the old graph";
}

TEST_F(HemSharedGraph, ThePeriodicTasksWaitWhileAFullLoadIsShown) {
  const std::filesystem::path net = folder_.path() / "net";
  std::filesystem::create_directories(net);
  testsupport::WriteFile(net / HemShiftFileName(kNow), GraphOf(2));
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n[ГИД]\r\nСеть_ГИД=" + net.string() + "\r\n");
  THemGlobal& g = HEM_global();
  g.NetHemInit();
  // A first progress report of 1 out of 10 puts the load in progress. The later report with
  // kHemProgressEnd in both places ends it, and the same periodic call then takes the file.
  HemNetDownloadProgress(1, 1, 10);
  ASSERT_TRUE(HemNetLoadInProgress());
  HEM_PeriodicWork();
  EXPECT_EQ(g.vReal.Count(), 0) << "no task ran while the download window was open";
  HemNetDownloadProgress(1, kHemProgressEnd, kHemProgressEnd);
  ASSERT_FALSE(HemNetLoadInProgress());
  HEM_PeriodicWork();
  EXPECT_EQ(g.vReal.Count(), 2);
}

TEST_F(HemSharedGraph, ADamagedOrUnchangedSharedFileLeavesTheGraphAsItIs) {
  const std::filesystem::path net = folder_.path() / "net";
  std::filesystem::create_directories(net);
  const std::filesystem::path shift = net / HemShiftFileName(kNow);
  // A file cut short in the middle of its threads.
  std::string damaged = GraphOf(3);
  // Two thirds of the bytes keep the beginning of the file but not its end. The bytes are made
  // before the first refresh because GraphOf empties the graph.
  damaged.resize(damaged.size() * 2 / 3);
  testsupport::WriteFile(shift, GraphOf(2));
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n[ГИД]\r\nСеть_ГИД=" + net.string() + "\r\n");
  THemGlobal& g = HEM_global();
  g.NetHemInit();
  // NetHemRefresh returns 1 when it has taken a file and 0 when it has not, be the file unchanged
  // or unreadable. The error text checked at the end tells the two zeros apart.
  ASSERT_EQ(g.NetHemRefresh(), 1);
  ASSERT_EQ(g.vReal.Count(), 2);
  EXPECT_EQ(g.NetHemRefresh(), 0) << "an unchanged file is not read again";
  testsupport::WriteFile(shift, damaged);
  std::error_code ec;
  // The new time makes the refresh look into the damaged file. Without it, 0 could just mean that
  // the file was thought unchanged.
  std::filesystem::last_write_time(shift, std::filesystem::last_write_time(shift) + std::chrono::seconds(5), ec);
  EXPECT_EQ(g.NetHemRefresh(), 0);
  EXPECT_EQ(g.vReal.Count(), 2) << "the graph read before stays whole";
  EXPECT_NE(SeriousErr().find("не прочитан полностью"), std::string::npos);
}

}  // namespace
