#include "Uart/UartClue.h"

#include "qzlib/error.h"

UartClue::UartClue(std::string name) : name_(std::move(name)) {}

UartClue::~UartClue() {
  // A derived class joins its thread before its own members go; this is the
  // last guard against destroying a joinable thread.
  if (thread_.joinable()) thread_.join();
}

bool UartClue::Start() {
  if (thread_.joinable()) return false;
  state_ = State::Running;
  thread_ = std::thread(&UartClue::ThreadProc, this);
  return true;
}

bool UartClue::Join() {
  if (thread_.joinable()) thread_.join();
  return state_ != State::Running;
}

void UartClue::ThreadProc() {
  // Every exception ends this thread alone, with its final state: the work
  // of one channel must not take the program down with it.
  try {
    InstallThreadCrashHandlers();
    SetThreadName(name_.c_str());
  } catch (...) {
  }
  try {
    Run();
    state_ = State::Finished;
  } catch (...) {
    state_ = State::Failed;
  }
}
