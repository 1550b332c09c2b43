#pragma once
// Starting other programs with an argument vector (no shell between), and
// waiting for them.
#include "platform/tick.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {

struct StartedProcess {
  int pid = -1;   // > 0 when started
  int error = 0;  // errno value when not started
  explicit operator bool() const { return pid > 0; }
};

// Starts argv[0] with the arguments argv[1..] exactly as given: each element
// arrives as one argument, blanks and quotes included. argv[0] with a '/' is a
// path; without one it is looked up in PATH. The child inherits the
// environment (or gets `environment`, "NAME=value" texts, when given), starts
// in `workingFolder` when given, with no blocked signals and every signal at
// its default action. Failure to run the program (no such file, not
// executable, bad folder) is reported here, not as an exit code.
StartedProcess StartProcess(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& workingFolder = std::nullopt,
                            const std::optional<std::vector<std::string>>& environment = std::nullopt);

struct ProcessEnd {
  enum class State { Exited, TimedOut, Failed };
  State state = State::Failed;
  // Exited: the exit status; a child ended by a signal gives 128 + signal
  // number, as shells report it.
  int exitCode = -1;
  int error = 0;  // Failed: errno value (for example ECHILD)
};

// Waits up to `timeoutMs` (kInfinite: without limit) for a child started by
// this process and collects it. After TimedOut the child still runs and may
// be waited for again.
ProcessEnd WaitProcess(int pid, uint32_t timeoutMs = kInfinite);

// This process's id.
int ProcessId();

// Hands the free memory at the top of the process heap back to the system
// (where a Windows program compacts its heap).
void CompactHeap();

// Running a program with its output captured: standard input from
// /dev/null, standard output and standard error each into a text of its own.
struct CaptureOptions {
  std::optional<std::filesystem::path> workingFolder;
  std::optional<std::vector<std::string>> environment;  // as for StartProcess
};

struct CapturedRun {
  int startError = 0;  // errno value of a program that could not be started
  // Exited (exit code, or 128 + signal); TimedOut: the time limit ran out and
  // the child was killed and collected.
  ProcessEnd end;
  std::string out, err;
  bool Succeeded() const {
    return startError == 0 && end.state == ProcessEnd::State::Exited && end.exitCode == 0;
  }
};

// A child whose output a thread of this process collects while it runs, so
// that a child that writes much never blocks on a full pipe. A started child
// is always collected: Finish waits for it, and the destructor kills one that
// still runs and waits for it.
class CapturedProcess {
 public:
  CapturedProcess() = default;
  ~CapturedProcess();
  CapturedProcess(const CapturedProcess&) = delete;
  CapturedProcess& operator=(const CapturedProcess&) = delete;

  // Starts argv as StartProcess does; false when it could not be started
  // (StartError() tells why). A process starts one child at most.
  bool Start(const std::vector<std::string>& argv, const CaptureOptions& options = {});
  int Pid() const { return pid_; }
  int StartError() const { return startError_; }
  // True while the child runs; a child found ended is collected.
  bool Running();
  // Sends a signal to the child while it is not collected.
  void Signal(int signalNumber);
  // What the child has written to its standard output so far.
  std::string OutputSoFar();
  // Waits up to `timeoutMs` for the child to end (then kills it), collects
  // it and gives its end and everything it wrote.
  CapturedRun Finish(uint32_t timeoutMs = kInfinite);

 private:
  void Drain();
  void StopReader();

  int pid_ = -1;
  int startError_ = 0;
  bool collected_ = false;
  ProcessEnd end_;
  int fds_[2] = {-1, -1};  // read ends of the output and error pipes
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_, err_;
};

// This process's environment without its locale settings, plus LC_ALL=C:
// for a child whose messages the caller reads, in their untranslated form.
std::vector<std::string> EnvironmentInCLocale();

// Runs argv to its end (at most `timeoutMs`, after which the child is
// killed) with its output captured.
CapturedRun RunCaptured(const std::vector<std::string>& argv, const CaptureOptions& options = {},
                        uint32_t timeoutMs = kInfinite);

}  // namespace plat
