/*
 * Drives a thread object through start, stop, restart and destruction by way of a Worker whose
 * mode picks how its Run ends. The tests watch the state, the exit code and a count of runs, and
 * two of them also read the error log from a folder made for the test. A test that needs a live
 * thread waits for its ready flag first, since a successful Start does not show how far Run has
 * come.
 */
#include "Uart/UartClue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "qzlib/error.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WaitUntil;

namespace {
class Worker : public UartClue {
 public:
  // mode 0 returns 5 at once, 1 and 2 throw, 3 runs until asked to stop.
  explicit Worker(int mode) : UartClue("канал 1"), mode_(mode) {}
  // Stops and joins while the Worker's own members still exist, as the base destructor runs only
  // after they are gone.
  ~Worker() override {
    if (joinInDestructor) {
      RequestStop();
      Join();
    }
  }
  std::atomic<int> runs{0};
  bool joinInDestructor = true;

 protected:
  int Run() override {
    ++runs;
    if (mode_ == 1) throw std::runtime_error("channel broke");
    // An int is no std::exception, so a handler for that class alone would not catch it.
    if (mode_ == 2) throw 7;
    if (mode_ == 3) {
      SetReady(true);
      while (!StopRequested()) std::this_thread::yield();
    }
    return 5;
  }

 private:
  int mode_;
};

// Points the error log at a folder of the test's own.
class UartClueLog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("uartclue-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Taken before the switch, so that TearDown can put the earlier folder back for the tests that
    // follow.
    saved_ = ErrorFolder();
    SetErrorFolder(folder_.string());
  }
  void TearDown() override {
    SetErrorFolder(saved_);
    fs::remove_all(folder_);
  }
  std::string Log() {
    // A missing log reads as empty text, so a search in it gives npos instead of failing on the
    // read.
    std::error_code ec;
    return fs::exists(folder_ / "serious.err", ec) ? ReadFile(folder_ / "serious.err") : std::string();
  }
  fs::path folder_;
  std::string saved_;
};
}  // namespace

TEST(UartClue, RunEndsWithStateThreeWhateverItDoes) {
  struct {
    int mode;
    int exitCode;
  } cases[] = {{0, 5}, {1, 0}, {2, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.mode);
    Worker w(c.mode);
    EXPECT_EQ(w.GetState(), UartClue::State::NotStarted);
    EXPECT_EQ(w.Handle(), 0u);
    ASSERT_NE(w.Start(), 0u);
    EXPECT_NE(w.Handle(), 0u);
    EXPECT_TRUE(w.Join());
    EXPECT_EQ(w.GetState(), UartClue::State::Finished);
    EXPECT_EQ(w.GetState(), UartClue::State::Finished) << "it stays ended";
    EXPECT_EQ(w.ExitCode(), c.exitCode);
    EXPECT_EQ(w.runs.load(), 1);
  }
}

TEST_F(UartClueLog, AThreadObjectRunsOneThreadAtATime) {
  Worker w(3);
  ASSERT_NE(w.Start(), 0u);
  ASSERT_TRUE(WaitUntil([&] { return w.IsReady(); }, "the thread to get ready"));
  EXPECT_EQ(w.GetState(), UartClue::State::Running);
  EXPECT_EQ(w.Start(), 0u) << "a second thread on a running object";
  EXPECT_EQ(w.runs.load(), 1);
  EXPECT_NE(Log().find("уже работает"), std::string::npos);
  w.RequestStop();
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(w.GetState(), UartClue::State::Finished);
  // An ended object starts anew, with its flags cleared.
  ASSERT_NE(w.Start(), 0u);
  // The restart must have cleared the ready flag: left set from the first run, it could end this
  // wait before Run is entered again, with the count still at 1.
  ASSERT_TRUE(WaitUntil([&] { return w.IsReady(); }, "the restarted thread to get ready"));
  EXPECT_FALSE(w.StopRequested());
  EXPECT_EQ(w.runs.load(), 2);
}

TEST_F(UartClueLog, DestroyingALiveThreadIsLoggedStoppedAndJoined) {
  {
    Worker ended(0);
    ended.Start();
    ended.Join();
  }
  EXPECT_EQ(Log().find("UartClue::DestroyBeforeExit"), std::string::npos) << "an ended thread is no fault";
  {
    Worker never(0);
  }
  EXPECT_EQ(Log().find("UartClue::DestroyBeforeExit"), std::string::npos);
  auto* live = new Worker(3);
  // Leaves the stop and the join to the base class, the path that writes the log entry.
  live->joinInDestructor = false;
  ASSERT_NE(live->Start(), 0u);
  ASSERT_TRUE(WaitUntil([&] { return live->IsReady(); }, "the thread to get ready"));
  delete live;  // returns only once the thread has ended
  EXPECT_NE(Log().find("UartClue::DestroyBeforeExit (+dmp)"), std::string::npos);
}
