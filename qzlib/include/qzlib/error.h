#pragma once
// Error raising, the error log and the fatal stop.
//
// Impossible states end the program through SystemFailure: a stack dump
// ("dmp" file) and a record in system.err next to the program, the message in
// the error window when one is installed, the automatic restart when armed,
// then exit code 1 — or 77 when the stop runs on a thread other than the main
// thread. Serious but non-fatal errors go to LogError (serious.err), each
// distinct text once per run.
#include <boost/format.hpp>
#include <csignal>
#include <ctime>
#include <string>

[[noreturn]] void SystemFailure(const std::string& message);
// "Сбой системы:#%s=> %s : %d" with the text, the source file and the line.
[[noreturn]] void SystemFailureAt(const char* text, const char* file, int line);
[[noreturn]] void SystemFailureText(const char* text);
// The fatal stop of a crash signal (the Linux form of an unhandled structured
// exception): the fixed text "Обнаружена критическая ошибка. Выполнение
// программы прекращено", with the signal's details in system.err.
[[noreturn]] void SystemFailureSeh(int signal, const siginfo_t* info, const void* context);

// The error raisers with the format library's positional formats.
[[noreturn]] void RaiseErrorFmt(const char* format, const std::string& text);
[[noreturn]] void RaiseErrorFmt2(const char* format, const std::string& first, const std::string& second);
template <typename... Args>
[[noreturn]] void SystemFailureFmt(const char* format, const Args&... args) {
  boost::format f(format);
  f.exceptions(boost::io::no_error_bits);
  (void)(f % ... % args);
  SystemFailure(f.str());
}

// Raises the fatal stop at the caller's place with a text such as "\"name\"".
#define SYSTEM_FAILURE_HERE(text) ::SystemFailureAt((text), __FILE__, __LINE__)

// printf-style; appends an entry to serious.err unless the same text was
// already written to that file in this run (the first 32 texts per file are
// remembered). A format holding "++++Stack" or "(+dmp)" also
// writes a stack dump and names it in the entry.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool InSystemFailure();

// Once, at program entry on the main thread: remembers the main thread and
// installs the crash-signal, terminate and pure-virtual handlers.
void InstallCrashHandlers();
// At the start of every program thread: remembers the main thread when not
// yet known and gives the thread its alternate signal stack.
void InstallThreadCrashHandlers();
// Names the calling thread (seen by debuggers and in /proc).
void SetThreadName(const char* name);
// Whether the calling thread is the one that installed the crash handlers.
bool IsMainThread();

// What the fatal stop calls in the layers above this library (the window
// layer, the game clock, the automatic restart, the launcher of outside
// programs), which install these at their start, so that this library does
// not depend on them. Each may stay unset: a tool or a test without that
// layer has none.
namespace fatal_hooks {
// One-time start of the outside workstation programs; returns whether it
// started any (they may have changed the system clock).
using LauncherStart = bool (*)();
// Restores a system clock and time zone that the outside programs changed.
using ClockRestore = void (*)();
// The game clock's current time (seconds, C run-time form).
using GameTime = time_t (*)();
// Shows the message in the error window; called only on the main thread.
using ShowError = void (*)(const std::string& message);
// Starts a new instance when the automatic restart is armed and allows it.
using Restart = void (*)();
// Flushes buffered trace files before the process ends.
using Flush = void (*)();

void SetLauncherStart(LauncherStart hook);
void SetClockRestore(ClockRestore hook);
void SetGameTime(GameTime hook);
void SetShowError(ShowError hook);
void SetRestart(Restart hook);
void AddFlush(Flush hook);
}  // namespace fatal_hooks

// The folder of serious.err, system.err and the dumps: the program's folder
// unless set otherwise (tests point it at a folder of their own).
std::string ErrorFolder();
void SetErrorFolder(const std::string& folder);
// Writes a stack dump named after the program, its version, the local date
// and time and a counter; returns its full path ("" on failure). The
// counter goes on past the names of dumps already in the folder, so that
// stops of several processes within one second keep a file each.
std::string WriteMiniDump();

// A run without anyone at the screen (the program entry's --run-seconds):
// what would wait for a person ends such a run with a reason instead of
// waiting, or of ending as if all had gone well.
void SetUnattendedRun(bool on);
bool IsUnattendedRun();
// The exit status of an unattended run that could not start what it was
// asked to start.
inline constexpr int kNotStartedStatus = 4;
// Ends an unattended run that cannot start: the reason (1251) goes to
// stderr and to serious.err, buffered traces are flushed, and the process
// exits with kNotStartedStatus.
[[noreturn]] void EndUnattendedStart(const std::string& reason);

// The text with every line end (CR LF, LF CR, a lone CR) made one LF: the
// diagnostics files keep one line end, whatever the messages carry.
std::string WithLfLineEnds(const std::string& text);
