#pragma once
// The program's own thread base: the channel threads, the outside links and
// the peer exchange derive from it and put their work in Run.
#include <atomic>
#include <string>
#include <thread>

class UartClue {
 public:
  enum class State { NotStarted, Running, Finished, Failed };

  explicit UartClue(std::string name);
  virtual ~UartClue();
  UartClue(const UartClue&) = delete;
  UartClue& operator=(const UartClue&) = delete;

  // Starts the thread; false when it runs already.
  bool Start();
  // Waits for the thread to end; true when it has ended.
  bool Join();
  State GetState() const { return state_.load(); }
  const std::string& Name() const { return name_; }

 protected:
  // The thread's work; its result is the thread's exit code.
  virtual int Run() = 0;

 private:
  void ThreadProc();

  std::string name_;
  std::atomic<State> state_{State::NotStarted};
  std::thread thread_;
};
