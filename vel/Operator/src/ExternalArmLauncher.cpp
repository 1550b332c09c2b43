/*
 * Starts the outside workstation programs named in a list file, watches one of them and stops them
 * all at the end. Launch makes one attempt per launcher, and both Launched and IsRunning trigger
 * it, so asking about the state can start programs. The list is parsed into entries, each is
 * spawned, and its pid goes to the watched place or to the others. Stop works from those pids, and
 * Ended remembers the processes already collected.
 */
#include "Operator/ExternalArmLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "Operator/SystemClock.h"
#include "Se/SeGlobal.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/Exchange.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"

// Handed to each child, which so inherits this program's environment.
extern char** environ;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

}  // namespace

// Turns "+ prog a" into a watched "prog a" and "MIN prog" into a minimised "prog". A blank must
// follow MIN, so "MINI.EXE" stays an ordinary command. Lines starting with ";" are skipped.
std::vector<ProcessListEntry> ParseProcessList(std::string_view text) {
  std::vector<ProcessListEntry> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;  // a last line without its line end
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An overlong line is dropped whole, since a cut command could start something else.
    if (line.size() > kProcessListLineLimit) continue;
    if (!line.empty() && line[0] == ';') continue;
    ProcessListEntry e;
    std::string_view command;
    if (!line.empty() && line[0] == '+') {
      e.kind = ProcessListEntry::Watched;
      command = SkipBlanks(line.substr(1));
    } else if (line.size() > 3 && line.substr(0, 3) == "MIN" && IsBlank(line[3])) {
      e.kind = ProcessListEntry::Minimised;
      command = SkipBlanks(line.substr(3));
    } else {
      command = SkipBlanks(line);
    }
    // Drops blank lines and a prefix with nothing behind it.
    if (command.empty()) continue;
    e.command = std::string(command);
    out.push_back(std::move(e));
  }
  return out;
}

// Blanks separate words except inside quotes, and the quotes themselves are removed: "C:\My
// Dir\a.exe" /x gives C:/My Dir/a.exe and /x. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && IsBlank(command[i])) ++i;
    if (i >= command.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < command.size() && (quoted || !IsBlank(command[i])); ++i) {
      if (command[i] == '"')
        quoted = !quoted;
      else
        word += command[i];
    }
    words.push_back(std::move(word));
  }
  // Only the program's path gets forward slashes; backslashes in arguments may mean something to
  // the program and stay.
  if (!words.empty()) std::replace(words[0].begin(), words[0].end(), '\\', '/');
  return words;
}

ExternalArmLauncher& ExternalArmLauncher::Instance() {
  static ExternalArmLauncher launcher;
  return launcher;
}

ExternalArmLauncher::~ExternalArmLauncher() {
  // A launcher of its own leaves nothing running behind it.
  if (this != &Instance()) Stop();
}

void ExternalArmLauncher::Launch() {
  // Returning here, or below without a profile, does not use up the attempt, so a later call can
  // still launch.
  if (LoadingInProgress()) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (tried_) return;
  if (ProfileFilePath().empty()) return;
  // Set before the mode is checked: a mode that forbids the launch now is not asked again.
  tried_ = true;
  const bool forced = ProfileReadBool("настройка", "ПринудительноАРМ", false);
  if (ExchangeMode() != Exchange::Pupil && !forced) return;
  char path[261] = {};
  ProfileReadPath("настройка", "ВнешнийАРМ", "", path, sizeof path, false);
  LaunchFromList(path);
}

void ExternalArmLauncher::LaunchFromList(const std::string& path) {
  listPath_ = path;
  if (path.empty()) return;
  const std::filesystem::path file = plat::ToUtf8(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  std::string text;
  if (!plat::ReadWholeFile(file, text)) return;
  // The line cut by the limit has lost its line end, so the parser drops it and no half command is
  // run.
  if (text.size() > kProcessListFileLimit) text.resize(kProcessListFileLimit);
  StartProcesses(ParseProcessList(text));
  if (watched_ < 0) error_ += "В файле " + listPath_ + "\r\n" + "не указан процесс для слежения";
  if (!error_.empty()) wl::MessageBox(wl::kNoHandle, error_.c_str(), "Ошибка запуска внешнего АРМа", wl::MB_OK | wl::MB_ICONERROR);
  // Set even after errors, because Stop does nothing without it and the programs that did start
  // must be ended.
  started_ = true;
  tried_ = true;
}

bool ExternalArmLauncher::Launched() {
  Launch();
  return started_;
}

bool ExternalArmLauncher::IsRunning() {
  Launch();
  // With nothing launched the answer is true; false means a launch took place and its watched
  // program has ended or was never there.
  if (!started_) return true;
  return watched_ >= 0 && !Ended(watched_);
}

void ExternalArmLauncher::StartProcesses(const std::vector<ProcessListEntry>& entries) {
  for (const ProcessListEntry& e : entries) {
    const pid_t pid = StartProcess(e.command, e.kind == ProcessListEntry::Minimised);
    // The first failure ends the list, and the entries after it are not started.
    if (pid < 0) return;
    if (e.kind == ProcessListEntry::Watched) {
      // A later "+" takes the watch; the earlier one is still stopped at the end.
      if (watched_ >= 0) others_.push_back(watched_);
      watched_ = pid;
    } else {
      others_.push_back(pid);
    }
  }
}

pid_t ExternalArmLauncher::StartProcess(const std::string& command, bool /*minimised: no window state here*/) {
  std::vector<std::string> words = SplitCommandLine(command);
  // Reported when the command holds no words and nothing is spawned.
  int code = ENOENT;
  pid_t pid = -1;
  if (!words.empty()) {
    for (std::string& w : words) w = plat::ToUtf8(w);
    std::filesystem::path program = words[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's folder becomes the child's working folder only; a
    // program named with a relative folder is found from vel's own.
    if (program.has_parent_path()) {
      std::error_code ec;
      // Made absolute because the child changes folder before it runs the program; a relative path
      // would then be looked up inside the new folder.
      program = std::filesystem::absolute(program, ec);
      words[0] = program.string();
      posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    }
    std::vector<char*> argv;
    // The pointers refer into the words, which must not change until the spawn call has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    code = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) pid = -1;
  }
  if (pid >= 0) {
    DebugTrace().PrintFmt("Внешний АРМ: запущен %s (pid %d)", command.c_str(), static_cast<int>(pid));
    return pid;
  }
  error_ += "Ошибка (GetLastError код )" + std::to_string(code) + "при запуске процесса" + "\r\n" + command + "\r\n" +
            "см. файл " + listPath_ + "\n";
  return -1;
}

// A finished child can be collected by waitpid only once, so its pid is remembered for later
// questions. ECHILD, no such child to wait for, also counts as ended.
bool ExternalArmLauncher::Ended(pid_t pid) {
  if (std::find(reaped_.begin(), reaped_.end(), pid) != reaped_.end()) return true;
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid || (r < 0 && errno == ECHILD)) {
    reaped_.push_back(pid);
    return true;
  }
  return false;
}

// Asks with SIGTERM, polls every 10 ms until the grace time is over, then forces the end with
// SIGKILL.
void ExternalArmLauncher::EndProcess(pid_t pid) {
  if (pid <= 0 || Ended(pid)) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace_;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Ended(pid)) {
      DebugTrace().PrintFmt("Внешний АРМ: остановлен pid %d (SIGTERM)", static_cast<int>(pid));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  int status = 0;
  // Waits without a time limit, which is short after SIGKILL, and collects the child so that no
  // zombie stays.
  if (waitpid(pid, &status, 0) == pid || errno == ECHILD) reaped_.push_back(pid);
  DebugTrace().PrintFmt("Внешний АРМ: остановлен pid %d (SIGKILL)", static_cast<int>(pid));
}

// The watched program goes first, then the others from the last filed back. A second call finds no
// pids left and does nothing.
void ExternalArmLauncher::Stop() {
  if (!started_) return;
  // Without a watched program the others are stopped as well: nothing else
  // would end them.
  if (watched_ >= 0) EndProcess(watched_);
  watched_ = -1;
  while (!others_.empty()) {
    EndProcess(others_.back());
    others_.pop_back();
  }
}

void ExternalArmLauncher::ConnectToFatalStop() {
  fatal_hooks::SetLauncherStart([] { return ExternalArmLauncher::Instance().Launched(); });
  fatal_hooks::SetClockRestore([] { TheSystemClock().RevertTimeZone(); });
}
