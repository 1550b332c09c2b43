#pragma once
// The launcher of the configured outside workstation programs: one object
// per process (`Instance`). On a pupil's workstation (or with [настройка]
// "ПринудительноАРМ") it reads the process list file that [настройка]
// "ВнешнийАРМ" names, starts each listed program in the program's own
// folder, watches the one marked "+", and stops them all when vel ends.
//
// The programs are started without a shell (posix_spawn), each with its
// own working folder; vel's working folder never changes. Stopping sends
// SIGTERM and, to a program that has not ended after a grace time, SIGKILL.
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One entry of the process list file.
struct ProcessListEntry {
  enum Kind { Watched, Minimised, Normal };
  Kind kind = Normal;
  std::string command;
};

// The longest line of the process list file; a longer line is left out.
inline constexpr size_t kProcessListLineLimit = 1300;
// The largest process list file read; the rest is not read.
inline constexpr size_t kProcessListFileLimit = 1 << 20;

// The entries of the file's text in order: comment lines (";") and lines
// that match no form (blanks only, no line end, too long) are left out.
std::vector<ProcessListEntry> ParseProcessList(std::string_view text);
// The program and its arguments of a command line: words separated by
// blanks or tabs, a word in double quotes may hold blanks; '\' in the
// program's path is a folder separator.
std::vector<std::string> SplitCommandLine(std::string_view command);

class ExternalArmLauncher {
 public:
  static ExternalArmLauncher& Instance();
  // A launcher of its own (tests); the program uses Instance.
  ExternalArmLauncher() = default;
  ~ExternalArmLauncher();
  ExternalArmLauncher(const ExternalArmLauncher&) = delete;
  ExternalArmLauncher& operator=(const ExternalArmLauncher&) = delete;

  // The one attempt per run: nothing while the loading pass runs or before
  // the settings file is known (a later call tries again); then only on a
  // pupil's workstation or with "ПринудительноАРМ", the list file read and
  // its programs started. Errors are shown together in one box "Ошибка
  // запуска внешнего АРМа".
  void Launch();
  // The attempt's steps after the settings: reads the list file at `path`
  // (a missing or unreadable file starts nothing and shows nothing) and
  // starts its entries.
  void LaunchFromList(const std::string& path);
  // Launch, then whether the list was processed.
  bool Launched();
  // Launch; then, when the list was processed, whether the watched program
  // still runs (false without one); true when nothing was processed.
  bool IsRunning();
  // Stops the watched program and then the others, last started first;
  // nothing when the list was not processed.
  void Stop();

  // The entries in order, until a start fails: "+" becomes the watched
  // program, the others are kept in start order.
  void StartProcesses(const std::vector<ProcessListEntry>& entries);
  // Starts one program; its pid, or -1 with the failure added to the error
  // text (naming the command and the list file).
  pid_t StartProcess(const std::string& command, bool minimised);

  bool Started() const { return started_; }
  bool Attempted() const { return tried_; }
  pid_t WatchedPid() const { return watched_; }
  const std::vector<pid_t>& StartedPids() const { return others_; }
  const std::string& ErrorText() const { return error_; }
  // How long a program may take to end after SIGTERM before SIGKILL.
  void SetStopGrace(std::chrono::milliseconds grace) { grace_ = grace; }

  // Lets the fatal stop run the one-time start first, as it must before the
  // process ends, and restore the system clock when programs were started.
  static void ConnectToFatalStop();

 private:
  // Ends the program: SIGTERM, then SIGKILL after the grace time; reaped.
  void EndProcess(pid_t pid);
  bool Ended(pid_t pid);

  std::mutex lock_;
  std::string listPath_;
  std::string error_;
  std::vector<pid_t> others_;
  bool started_ = false;
  bool tried_ = false;
  pid_t watched_ = -1;
  std::vector<pid_t> reaped_;
  std::chrono::milliseconds grace_{3000};
};
