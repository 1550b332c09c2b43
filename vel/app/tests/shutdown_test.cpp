// The bounded waits of the shut-down, in this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

#include "Net/TeamFeature.h"
#include "app/BoundedWait.h"
#include "app/VelApp.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

// A gate that a blocked call waits at until the test opens it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> entered{0}, left{0};
  void Pass() {
    ++entered;
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return open; });
    ++left;
  }
  void Open() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
};

std::shared_ptr<Gate> g_gate;

// The error log of these tests goes to a folder of their own.
class ErrorFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_.emplace("velapp-shutdown");
    SetErrorFolder(dir_->path().string());
  }
  void TearDown() override { dir_.reset(); }
  std::optional<testsupport::TempFolder> dir_;
};
const auto* const g_errorFolder = ::testing::AddGlobalTestEnvironment(new ErrorFolderEnvironment);

void BlockedLeave(int32_t) { g_gate->Pass(); }

TEST(BoundedWait, ACallThatReturnsInTimeIsWaitedFor) {
  int value = 0;
  EXPECT_TRUE(CallWithTimeout([&value] { value = 7; }, 10000));
  EXPECT_EQ(value, 7);
}

TEST(BoundedWait, ACallThatDoesNotReturnIsLeftRunningAndFinishesLater) {
  auto gate = std::make_shared<Gate>();
  EXPECT_FALSE(CallWithTimeout([gate] { gate->Pass(); }, 50));
  EXPECT_EQ(gate->left.load(), 0);
  gate->Open();
  while (gate->left.load() == 0) std::this_thread::yield();
}

// A thread object whose thread may not end when asked.
struct Worker {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::thread thread{[g = gate] { g->Pass(); }};
  std::atomic<bool>* destroyed = nullptr;
  ~Worker() {
    if (destroyed) destroyed->store(true);
    if (thread.joinable()) thread.join();
  }
};

bool StopWithin(Worker& w, uint32_t) {
  // The thread is blocked: it does not end within the wait.
  return w.gate->left.load() > 0;
}

TEST(BoundedWait, AThreadStillRunningAfterItsWaitIsNotDeleted) {
  std::atomic<bool> destroyed{false};
  auto owner = std::make_unique<Worker>();
  owner->destroyed = &destroyed;
  Worker* raw = owner.get();
  EXPECT_FALSE(StopThreadBounded(owner, 100, "test", &StopWithin));
  EXPECT_EQ(owner, nullptr);
  EXPECT_FALSE(destroyed.load());
  // Once it has ended it can go.
  raw->gate->Open();
  raw->thread.join();
  delete raw;
  EXPECT_TRUE(destroyed.load());
}

TEST(BoundedWait, APupilsCloseDoesNotHangOnAServerThatDoesNotAnswer) {
  g_gate = std::make_shared<Gate>();
  {
    TVelApp app;
    SetTeamMode(2);
    app.SetCloseRequested();
    SetPupilLeaveCall(&BlockedLeave);
    EXPECT_TRUE(app.CanClose());
    EXPECT_EQ(g_gate->entered.load(), 1);
    EXPECT_EQ(g_gate->left.load(), 0);
    EXPECT_EQ(app.Watchdog().closing.load(), 1);
    SetPupilLeaveCall(nullptr);
    SetTeamMode(0);
  }
  g_gate->Open();
  while (g_gate->left.load() == 0) std::this_thread::yield();
}

}  // namespace
