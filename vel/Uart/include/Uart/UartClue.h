#pragma once
// The program's own thread base: the channel threads, the outside links and
// the peer exchange derive from it and put their work in Run. One object
// runs one thread at a time; the owner asks it to stop and waits for it
// before destroying it.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class UartClue {
 public:
  // The values of the thread's state word: 2 counts as running.
  enum class State : int32_t { NotStarted = 0, Running = 1, Running2 = 2, Finished = 3, Failed = 4 };

  explicit UartClue(std::string name = "UartClue");
  // Destroying a thread that still runs is the owner's fault: it is logged,
  // asked to stop and waited for.
  virtual ~UartClue();
  UartClue(const UartClue&) = delete;
  UartClue& operator=(const UartClue&) = delete;

  // Asks Run to leave its loop; nothing else.
  virtual void RequestStop() { stopRequest_ = true; }

  // Starts the thread: its handle, or 0 when it runs already (logged) or
  // cannot be created (state 4, logged). An object whose thread ended
  // starts anew.
  uintptr_t Start();
  // Waits for the thread to end; true when it has ended.
  bool Join();
  State GetState() const { return state_.load(); }
  bool IsRunning() const {
    const State s = state_.load();
    return s == State::Running || s == State::Running2;
  }
  // The result of the last Run (0 after an exception).
  int ExitCode() const { return exitCode_.load(); }
  uintptr_t Handle() const { return handle_; }
  const std::string& Name() const { return name_; }

  bool StopRequested() const { return stopRequest_.load(); }
  // Set by Run once its port is open and it enters its loop.
  bool IsReady() const { return ready_.load(); }
  void SetReady(bool on) { ready_ = on; }

 protected:
  // The thread's work; its result is the thread's exit code.
  virtual int Run() = 0;

 private:
  void ThreadProc();

  std::string name_;
  std::atomic<State> state_{State::NotStarted};
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> ready_{false};
  std::atomic<int> exitCode_{0};
  uintptr_t handle_ = 0;
  std::thread thread_;
};
