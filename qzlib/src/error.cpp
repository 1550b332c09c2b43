#include "qzlib/error.h"
#include "qzlib/FailureFormat.h"

#include "qzlib/DryRun.h"
#include "qzlib/GameSlots.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/codepage.h"
#include "platform/stackdump.h"
#include "qzlib/crc.h"

namespace {

constexpr int kVersionMajor = VEL_VERSION_MAJOR;
constexpr int kVersionMinor = VEL_VERSION_MINOR;
constexpr int kVersionBuild = VEL_VERSION_BUILD;
constexpr mode_t kErrFileMode = 0640;
// How long the fatal stop after a crash signal may take before the process
// is ended without it: the error window closes itself after 15 s.
constexpr unsigned kCrashStopSeconds = 30;

std::atomic<pid_t> g_mainThread{0};
std::atomic<bool> g_inFailure{false};
std::atomic<int> g_dumpCounter{0};
std::atomic<bool> g_unattended{false};

fatal_hooks::LauncherStart g_launcherStart = nullptr;
fatal_hooks::ClockRestore g_clockRestore = nullptr;
fatal_hooks::GameTime g_gameTime = nullptr;
fatal_hooks::ShowError g_showError = nullptr;
fatal_hooks::Restart g_restart = nullptr;
std::vector<fatal_hooks::Flush>& FlushHooks() {
  static std::vector<fatal_hooks::Flush> hooks;
  return hooks;
}

std::mutex& FolderLock() {
  static std::mutex m;
  return m;
}
std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

pid_t CurrentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

std::filesystem::path ProgramPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("vel") : p;
}

// The crash lock: re-entrant so that a failure inside the fatal stop on the
// same thread passes again; entered and never left.
std::recursive_mutex& CrashLock() {
  static std::recursive_mutex lock;
  return lock;
}

int OpenForAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kErrFileMode);
}

void WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string CTimeText(time_t t) {
  char buf[64];
  if (ctime_r(&t, buf) == nullptr) return "?\n";
  return buf;
}

std::string ErrFilePath(const char* name) { return (std::filesystem::path(ErrorFolder()) / name).string(); }

// The dump file's name for a counter value.
std::string DumpPath(int number) {
  time_t now = time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  char name[256];
  std::snprintf(name, sizeof name, "%s_%d.%d.%d_%02u%02u%02u_%02u%02u%02u_%d.dmp",
                ProgramPath().stem().c_str(), kVersionMajor, kVersionMinor, kVersionBuild,
                static_cast<unsigned>(lt.tm_year % 100), static_cast<unsigned>(lt.tm_mon + 1),
                static_cast<unsigned>(lt.tm_mday), static_cast<unsigned>(lt.tm_hour),
                static_cast<unsigned>(lt.tm_min), static_cast<unsigned>(lt.tm_sec), number);
  return (std::filesystem::path(ErrorFolder()) / name).string();
}

// Stops of other processes of the program (a restarted instance, a second
// workstation in the same folder) count from 1 too: within one second
// they would name the same file. A name already taken passes to the next
// number, so that each stop keeps a dump of its own.
constexpr int kMaxDumpNameTries = 1000;

// Writes the dump of the current stack; "" when the file cannot be created.
std::string WriteDump(const std::string& header) {
  std::string path;
  int fd = -1;
  for (int tries = 0; tries < kMaxDumpNameTries; ++tries) {
    path = DumpPath(++g_dumpCounter);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kErrFileMode);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return path;
  if (!header.empty()) WriteAll(fd, header);
  char thread[64];
  std::snprintf(thread, sizeof thread, "thread %d\n", static_cast<int>(CurrentTid()));
  WriteAll(fd, thread);
  plat::WriteStackTrace(fd, 2);
  ::close(fd);
  return path;
}

void RunFlushHooks() {
  for (auto hook : FlushHooks()) hook();
  std::fflush(nullptr);
}

[[noreturn]] void EndProcess() {
  RunFlushHooks();
  if (!IsMainThread() && g_mainThread.load() != 0) {
    // Another thread failed: the process ends at once with 77, so that the
    // main thread does not go on running a model in an impossible state.
    ::_exit(77);
  }
  static std::atomic<bool> exiting{false};
  if (exiting.exchange(true)) ::_exit(1);  // a failure inside exit handlers
  std::exit(1);
}

// Steps shared by both forms of the fatal stop. `lead` is written first,
// `trail` after the time lines, `shown` goes to the error window.
[[noreturn]] void FatalStop(const std::string& lead, const std::string& trail, const std::string& shown,
                            const std::string& dumpHeader) {
  // 1. Outside programs may have changed the system clock: run their
  //    one-time start when it has not run, and restore the clock if needed.
  //    A failure inside that start (its settings unreadable) comes back
  //    here: it is not started again (the launcher holds its lock) and the
  //    stop goes on with that failure.
  static std::atomic<bool> launching{false};
  if (g_launcherStart && !launching.exchange(true) && g_launcherStart() && g_clockRestore) g_clockRestore();
  // 2. A second thread failing meanwhile waits here until the process ends.
  CrashLock().lock();
  // 3.
  g_inFailure = true;
  // 5. The dump of the current stack.
  std::string dump = WriteDump(dumpHeader);
  // 6. The record in system.err.
  std::string entry;
  if (!lead.empty()) entry += lead;
  entry += "\nФайл дампа: " + dump + "\n";
  entry += "\n\n\nВремя системное   = " + CTimeText(time(nullptr));
  entry += "Время программное = " + CTimeText(g_gameTime ? g_gameTime() : time(nullptr));
  if (!trail.empty()) entry += trail;
  // The next record begins on a line of its own.
  if (entry.back() != '\n') entry += '\n';
  int fd = OpenForAppend(ErrFilePath("system.err"));
  if (fd >= 0) {
    WriteAll(fd, WithLfLineEnds(entry));
    ::close(fd);
  }
  // 7. The error window, only where windows live; without one the message
  //    goes to the console.
  if (g_showError && IsMainThread()) {
    g_showError(shown);
  } else {
    std::string console = plat::ToUtf8(shown) + "\n";
    WriteAll(2, console);
  }
  // 8. A new instance when the automatic restart allows it.
  if (g_restart) g_restart();
  // 9./10.
  EndProcess();
}

extern "C" void OnCrashSignal(int sig, siginfo_t* info, void* context) {
  // Back to the default action first: a second fault in the stop itself then
  // ends the process rather than looping.
  std::signal(sig, SIG_DFL);
  // The stop runs in a program that has just failed: the failed code may
  // hold the allocator's or another lock that the stop needs, and it would
  // then wait for ever (holding the model's port, so that a restarted
  // instance could not start). An alarm at its default action ends the
  // process when the stop has not ended it in time.
  std::signal(SIGALRM, SIG_DFL);
  ::alarm(kCrashStopSeconds);
  SystemFailureSeh(sig, info, context);
}

[[noreturn]] void OnTerminate() {
  SystemFailure((boost::format("Критическая ошибка (%s)") % "term_func").str());
}

// The alternate signal stack of one thread. It is switched off before its
// memory goes at the thread's end, so that a signal in the thread's last
// moments never runs on freed memory.
struct AltStack {
  std::vector<char> memory;
  ~AltStack() {
    if (memory.empty()) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};

void InstallAltStack() {
  // Each thread needs its own alternate stack, so that a stack overflow can
  // still reach the handler. The stack stays with the thread for its life.
  thread_local AltStack stack;
  if (!stack.memory.empty()) return;
  stack.memory.resize(64 * 1024);
  stack_t ss{};
  ss.ss_sp = stack.memory.data();
  ss.ss_size = stack.memory.size();
  sigaltstack(&ss, nullptr);
}

}  // namespace

extern "C" void __cxa_pure_virtual() {
  SystemFailure((boost::format("Критическая ошибка (%s)") % "purecall").str());
}

void SystemFailure(const std::string& message) { FatalStop(message, message, message, ""); }

void SystemFailureAt(const char* text, const char* file, int line) {
  SystemFailure((boost::format("Сбой системы:#%s=> %s : %d") % text % file % line).str());
}

void SystemFailureText(const char* text) { SystemFailure(text ? text : ""); }

void SystemFailureSeh(int signal, const siginfo_t* info, const void* context) {
  (void)context;
  static const std::string kFixed = "Обнаружена критическая ошибка. Выполнение программы прекращено";
  char details[160];
  std::snprintf(details, sizeof details, "Критическая ошибка (0x%X) IP=0x%lX\nsignal=%d code=%d\n",
                static_cast<unsigned>(signal), info ? reinterpret_cast<unsigned long>(info->si_addr) : 0ul,
                signal, info ? info->si_code : 0);
  FatalStop("", kFixed, kFixed, details);
}

void RaiseErrorFmt(const char* format, const std::string& text) { SystemFailureFmt(format, text); }

void SystemFailureFormat(const char* format, const std::string& text) { SystemFailureFmt(format, text); }

void RaiseErrorFmt2(const char* format, const std::string& first, const std::string& second) {
  SystemFailureFmt(format, first, second);
}

namespace {

// The texts LogError has written in a game: their CRC-32 values, the first
// 32 of them. A game slot, so that a new game (and each test's game) writes
// each text again; a call with no game in hand uses the process's table.
// The memory is of one file as well: a new error folder (another
// workstation folder) starts with none.
struct ErrorLogMemory {
  static constexpr int kRemembered = 32;
  std::mutex lock;
  std::string file;
  uint32_t crcs[kRemembered] = {};
  int count = 0;

  // Whether the text is new to the file, remembering it while there is room.
  bool FirstTime(const std::string& path, const char* text, size_t length) {
    std::lock_guard<std::mutex> guard(lock);
    if (path != file) {
      file = path;
      count = 0;
    }
    if (length == 0) return true;
    const uint32_t crc = Crc32(text, length);
    for (int i = 0; i < count; ++i)
      if (crcs[i] == crc) return false;
    if (count < kRemembered) crcs[count++] = crc;
    return true;
  }
};

constinit const GameSlot<ErrorLogMemory> kErrorLogMemory("error log memory");

// Serialises the appends of threads that log at once.
std::mutex& SeriousErrLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void LogError(const char* format, ...) {
  if (InDryRun()) return;
  char text[5120];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // cuts at 5119 characters
  va_end(args);
  const size_t length = std::strlen(text);

  const std::string file = ErrFilePath("serious.err");
  if (!kErrorLogMemory->FirstTime(file, text, length)) return;
  std::string entry = "\n" + CTimeText(time(nullptr)) + std::string(text, length) + "\n";
  std::lock_guard<std::mutex> guard(SeriousErrLock());
  if (std::strstr(format, "++++Stack") || std::strstr(format, "(+dmp)"))
    entry += "\nФайл дампа: " + WriteDump("") + "\n";
  int fd = OpenForAppend(file);
  if (fd < 0) return;
  WriteAll(fd, WithLfLineEnds(entry));
  ::close(fd);
}

bool InSystemFailure() { return g_inFailure.load(); }

bool IsMainThread() { return g_mainThread.load() == CurrentTid(); }

void InstallCrashHandlers() {
  pid_t none = 0;
  g_mainThread.compare_exchange_strong(none, CurrentTid());
  InstallAltStack();
  struct sigaction sa {};
  sa.sa_sigaction = OnCrashSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  std::set_terminate(OnTerminate);
}

void InstallThreadCrashHandlers() {
  pid_t none = 0;
  g_mainThread.compare_exchange_strong(none, CurrentTid());
  InstallAltStack();
  std::set_terminate(OnTerminate);
}

void SetThreadName(const char* name) {
  // The kernel keeps 15 bytes of a thread's name, in UTF-8 here.
  std::string utf8 = plat::ToUtf8(name ? name : "");
  if (utf8.size() > 15) {
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  pthread_setname_np(pthread_self(), utf8.c_str());
}

namespace fatal_hooks {
void SetLauncherStart(LauncherStart hook) { g_launcherStart = hook; }
void SetClockRestore(ClockRestore hook) { g_clockRestore = hook; }
void SetGameTime(GameTime hook) { g_gameTime = hook; }
void SetShowError(ShowError hook) { g_showError = hook; }
void SetRestart(Restart hook) { g_restart = hook; }
void AddFlush(Flush hook) { FlushHooks().push_back(hook); }
}  // namespace fatal_hooks

std::string ErrorFolder() {
  std::lock_guard<std::mutex> guard(FolderLock());
  if (!FolderOverride().empty()) return FolderOverride();
  return ProgramPath().parent_path().string();
}

void SetErrorFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(FolderLock());
  FolderOverride() = folder;
}

std::string WriteMiniDump() { return WriteDump(""); }

void SetUnattendedRun(bool on) { g_unattended = on; }
bool IsUnattendedRun() { return g_unattended.load(); }

void EndUnattendedStart(const std::string& reason) {
  LogError("%s", reason.c_str());
  WriteAll(2, "vel: " + plat::ToUtf8(WithLfLineEnds(reason)) + "\n");
  RunFlushHooks();
  std::exit(kNotStartedStatus);
}

std::string WithLfLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out.push_back(c);
      continue;
    }
    out.push_back('\n');
    // The second character of a CR LF or LF CR pair belongs to the same end.
    const char other = c == '\r' ? '\n' : '\r';
    if (i + 1 < text.size() && text[i + 1] == other) ++i;
  }
  return out;
}
