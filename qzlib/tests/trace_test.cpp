/*
 * Drives the trace classes, the message formatter and the timing watch with small flush sizes and
 * a fake clock, then compares the files they leave in the test's folder. Printed lines gather in a
 * buffer and reach the file at a flush, so what a test reads depends on the flush size and on the
 * calls before it. The settings file, the message hook and the tick are shared by the whole
 * process, so tests set them before use.
 */
#include "qzlib/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "test_support.h"

namespace {

// Starts each test with a settings path that names no existing file, so "<inipath>" cannot be
// resolved until the test calls SetSettingsFile. The base SetUp runs first because the paths are
// built from its folder_.
class TraceTest : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
    ProfileSetFile((folder_ / "missing.ini").c_str());  // no settings file yet
  }
  void TearDown() override {
    // The settings path outlives the fixture, so it is pointed away from this test's vel.ini
    // before the base cleans up.
    ProfileSetFile((folder_ / "missing.ini").c_str());
    ErrorFolderTest::TearDown();
  }
  void SetSettingsFile() {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // ProfileSetFile is given its path.
    std::ofstream(folder_ / "vel.ini") << "[настройка]\r\n";
    ASSERT_TRUE(ProfileSetFile((folder_ / "vel.ini").c_str()));
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
};

// The clock in milliseconds: a test sets it by hand, which makes stamps and durations exact.
uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }

// The hook is a plain function pointer and cannot carry a context, so the texts are collected in a
// global that the test clears first.
std::vector<std::string> g_bar;
void RecordBar(const std::string& text) { g_bar.push_back(text); }

}  // namespace

TEST_F(TraceTest, LinesPrintedBeforeTheSettingsFileAreWrittenInOrderAtTheFirstFlush) {
  std::ofstream(folder_ / "trace.dbg") << "left by the previous run\n";
  // The large flush size keeps a few short lines from being written on their own, so the explicit
  // Flush calls alone decide when the file changes.
  D_Xprintf trace("<inipath>/trace.dbg", 1 << 20);
  trace.PrintText("один");
  trace.PrintFmt("%1% and %2%", "two", 2);
  trace.Flush();
  EXPECT_EQ(trace.Buffered(), std::string("один\ntwo and 2\n").size()) << "kept while the folder is unknown";
  EXPECT_EQ(Read("trace.dbg"), "left by the previous run\n") << "the old file goes at the first flush, not before";

  SetSettingsFile();
  trace.PrintText("три");
  trace.Flush();
  EXPECT_TRUE(trace.Resolved());
  EXPECT_EQ(trace.Path(), Path("trace.dbg"));
  EXPECT_EQ(Read("trace.dbg"), "один\ntwo and 2\nтри\n");
  trace.PrintText("четыре");
  trace.Flush();
  EXPECT_EQ(Read("trace.dbg"), "один\ntwo and 2\nтри\nчетыре\n") << "later flushes append";
}

// Another settings file (a workstation folder of its own, the next test of a
// run) moves the trace into its folder, afresh there.
TEST_F(TraceTest, AnotherSettingsFileMovesTheTraceToItsFolder) {
  SetSettingsFile();
  D_Xprintf trace("<inipath>/trace.dbg", 1 << 20);
  trace.PrintText("first");
  trace.Flush();
  const std::filesystem::path other = folder_ / "other";
  std::filesystem::create_directories(other);
  std::ofstream(other / "trace.dbg") << "left by the previous run\n";
  std::ofstream(other / "vel.ini") << "[настройка]\r\n";
  ASSERT_TRUE(ProfileSetFile((other / "vel.ini").c_str()));
  trace.PrintText("second");
  trace.Flush();
  EXPECT_EQ(trace.Path(), (other / "trace.dbg").string());
  EXPECT_EQ(Read("trace.dbg"), "first\n");
  EXPECT_EQ(testsupport::ReadFile(other / "trace.dbg"), "second\n");
}

TEST_F(TraceTest, WritesAtTheFlushSizeOrAtEveryLineWhenImmediate) {
  // The inner scope ends the trace's life before the last read, which then shows what the
  // destructor wrote.
  const std::string path = Path("sized.log");
  {
    D_Xprintf trace(path.c_str(), 10);
    // An empty text adds nothing, not even a line end: the file later starts with "abc".
    trace.PrintText("");
    trace.PrintText("abc");
    EXPECT_FALSE(std::filesystem::exists(path));
    trace.PrintText("defghi");  // 4 + 7 characters reach 10
    EXPECT_EQ(Read("sized.log"), "abc\ndefghi\n");
    trace.PrintText("x");
    // "x" and its line end make 2 characters, which already reaches the new size.
    trace.SetFlushSize(2);
    EXPECT_EQ(Read("sized.log"), "abc\ndefghi\nx\n") << "a smaller size flushes what it already holds";
    trace.SetFlushSize(1000);
    trace.PrintText("y");
    trace.SetImmediate(true);
    EXPECT_EQ(Read("sized.log"), "abc\ndefghi\nx\ny\n");
    trace.PrintText("z");
    EXPECT_EQ(Read("sized.log"), "abc\ndefghi\nx\ny\nz\n");
    trace.SetImmediate(false);
    trace.PrintText("last");
  }
  EXPECT_EQ(Read("sized.log"), "abc\ndefghi\nx\ny\nz\nlast\n") << "the destructor flushes the rest";
}

TEST_F(TraceTest, ConnectionLinesAreStampedAndNumberedWithinATick) {
  const std::string path = Path("conn.log");
  Conn_Xprintf conn(path.c_str(), 104857600, FakeTick);
  conn.PrintText("not enabled");
  // 5123 ms is stamped 5.123, and 65004 ms is 65.004, since seconds are not turned into minutes.
  // The number after the apostrophe counts lines within one tick and starts again at 001 when the
  // tick changes.
  g_tick = 5123;
  conn.SetEnabled(true);
  conn.PrintText("a");
  conn.PrintText("b");
  g_tick = 65004;
  conn.PrintText("c");
  conn.Flush();
  EXPECT_EQ(Read("conn.log"), "5.123'001 a\n5.123'002 b\n65.004'001 c\n");
  // Its flush size is 1000, whatever it was given.
  for (int i = 0; i < 100; ++i) conn.PrintText("0123456789");
  EXPECT_GT(Read("conn.log").size(), 1000u);
}

TEST_F(TraceTest, ThreadsPrintWholeLines) {
  const std::string path = Path("threads.log");
  {
    // A size of 64 holds only about two of these lines, so flushes keep happening while other
    // threads print.
    D_Xprintf trace(path.c_str(), 64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&trace, t] {
        for (int i = 0; i < 500; ++i) trace.PrintFmt("thread %1% line %2% ..........", t, i);
      });
    // All threads must end before the trace leaves the scope, as they hold a reference to it.
    for (auto& th : threads) th.join();
  }
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    ASSERT_EQ(line.substr(line.size() - 10), "..........") << line;
  EXPECT_EQ(lines, 2000);
}

TEST_F(TraceTest, MprintfCutsAnOverlongTextAndReportsIt) {
  g_bar.clear();
  SetMessageBarHook(RecordBar);
  const std::string exact(500, 'x');
  EXPECT_EQ(Mprintf("%s", exact.c_str()), exact);
  EXPECT_EQ(Read("serious.err"), "");
  // 501 characters: the last one is cut, and both the caller and the message bar get the first
  // 500.
  EXPECT_EQ(Mprintf("%s%c", exact.c_str(), 'y'), exact);
  EXPECT_EQ(Mprintf(nullptr), " ");
  EXPECT_EQ(Mprintf("Поезд %d", 2001), "Поезд 2001");
  SetMessageBarHook(nullptr);
  EXPECT_EQ(g_bar, (std::vector<std::string>{exact, exact, " ", "Поезд 2001"}));
  EXPECT_NE(Read("serious.err").find("Mprintf"), std::string::npos);
}

TEST_F(TraceTest, TheFatalStopFlushesTheDebugTrace) {
  SetSettingsFile();
  // The statement runs in a child process, so the parent can judge it only by the exit code and
  // the file left behind.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        DebugTrace().PrintText("before the stop");
        SystemFailure("stop");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.dbg"), "before the stop\n");
}

TEST(RunBannerText, NamesTheProgramWithoutUpSteps) {
  // Each ".." cancels the folder before it: "bin/.." and then "lib/.." drop out.
  const std::string banner = RunBanner("/opt/vel/bin/../lib/../vel");
  EXPECT_EQ(banner.rfind("Run /opt/vel/vel  ", 0), 0u) << banner;
  EXPECT_EQ(banner.substr(banner.size() - 16), "(5.2 build 1214)");
  EXPECT_EQ(RunBanner("../vel").rfind("Run ../vel  ", 0), 0u) << "no folder before the step";
}

TEST_F(TraceTest, TimingWatchReportsLongRunsAndNewMaxima) {
  const std::string path = Path("watch.log");
  // The sink would hold far more than these lines, yet the file is read without a Flush here: the
  // watch's reports must reach the file at once.
  D_Xprintf sink(path.c_str(), 1 << 20);
  TimingWatch withThreshold("draw", 50, false, FakeTick, &sink);
  g_tick = 1000;
  withThreshold.Start();
  g_tick = 1080;
  withThreshold.End();
  EXPECT_EQ(Read("watch.log"), "") << "inactive: nothing measured";
  withThreshold.SetActive(true);
  withThreshold.Start();
  g_tick = 1110;
  withThreshold.End();  // 30 ms: below the threshold
  withThreshold.Start();
  g_tick = 1190;
  withThreshold.End();
  EXPECT_EQ(Read("watch.log"), "draw - activate\n1.190'001 draw - 80 ms (encountered max 80)\n");

  // The sink stays in use after its file is removed, and its next write creates the file again.
  std::filesystem::remove(path);
  TimingWatch decaying("tick", 0, true, FakeTick, &sink);
  decaying.SetActive(true);
  g_tick = 2000;
  decaying.Start();
  g_tick = 2200;
  decaying.End();
  EXPECT_EQ(decaying.Maximum(), 198u) << "a hundredth off after the report";
  decaying.Start();
  g_tick = 2300;
  decaying.End();  // 100 ms: no new maximum
  // The hundredth is a whole number: 200 loses 2, then 198 loses 198 / 100 = 1. It comes off even
  // when a run gives no report.
  EXPECT_EQ(decaying.Maximum(), 197u);
  decaying.SetActive(false);
  EXPECT_EQ(Read("watch.log"), "tick - activate\n2.200'001 tick - 200 ms (new max value)\ntick - deactivate\n");
}
