#include "Uart/UartClue.h"

#include <system_error>

#include "qzlib/error.h"

UartClue::UartClue(std::string name) : name_(std::move(name)) {}

UartClue::~UartClue() {
  if (IsRunning()) {
    // The owner should have stopped and waited for the thread; the thread
    // must not outlive the object it runs on all the same.
    LogError("UartClue::DestroyBeforeExit (+dmp)");
    UartClue::RequestStop();
  }
  if (thread_.joinable()) thread_.join();
}

uintptr_t UartClue::Start() {
  if (IsRunning()) {
    LogError("UartClue::Start: поток %s уже работает", name_.c_str());
    return 0;
  }
  if (thread_.joinable()) thread_.join();
  handle_ = 0;
  stopRequest_ = false;
  ready_ = false;
  state_ = State::Running;
  try {
    thread_ = std::thread(&UartClue::ThreadProc, this);
  } catch (const std::system_error&) {
    state_ = State::Failed;
    LogError("UartClue::CreationFailure (+dmp)");
    return 0;
  }
  handle_ = static_cast<uintptr_t>(thread_.native_handle());
  if (handle_ == 0) handle_ = 1;
  return handle_;
}

bool UartClue::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return !IsRunning();
}

void UartClue::ThreadProc() {
  int result = 0;
  bool handlers = true;
  try {
    InstallThreadCrashHandlers();
    SetThreadName(name_.c_str());
  } catch (...) {
    handlers = false;
  }
  // Every exception ends this thread alone: the work of one channel must
  // not take the program down with it.
  if (handlers) {
    try {
      result = Run();
    } catch (...) {
      result = 0;
    }
  }
  exitCode_ = result;
  state_ = State::Finished;
}
