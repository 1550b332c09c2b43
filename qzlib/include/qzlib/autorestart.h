#pragma once
// Automatic restart after a fatal stop.
//
// The option "AR" with the value N.W allows N starts within the window W,
// whose characters read from the right count minutes, tens of minutes, hours
// and tens of hours (further ones days and tens of days). The program
// appends the history of the starts to the value that it hands to the next
// instance: N.W.T0.D1.D2... with T0 the oldest remembered start in seconds
// since 1 January 1901 and each Di the seconds since the start before it.
// The history travels from instance to instance on the command line alone.
//
// The decision is made once at start-up (Init); the fatal stop only reads it
// (Restart). The new instance is started with an argument vector, no shell
// in between, so arguments with blanks or quotes arrive unchanged.
#include <cstdint>
#include <string>
#include <vector>

class AutoRestart {
 public:
  // Seconds since 1 January 1901.
  using NowSource = int64_t (*)();
  using Sleeper = void (*)(uint32_t milliseconds);
  // Releases what the new instance needs free: the station model's storage,
  // the black box, the field channels. Installed by the shell.
  using ReleaseHook = void (*)();

  // How long the start-up waits when the value carries remembered starts.
  static constexpr uint32_t kHistoryWaitMs = 10'000;

  // The process's object, on the platform's clock and sleep.
  static AutoRestart& Instance();
  // Lets the fatal stop call Instance().Restart().
  static void ConnectToFatalStop();
  // Seconds since 1 January 1901 now (universal time: instances compare
  // these values only with each other).
  static int64_t PlatformNow();

  explicit AutoRestart(NowSource now = nullptr, Sleeper sleep = nullptr);

  // Once, after the command line has been read: `args` are the program's
  // arguments without the program's own name, as main received them.
  void Init(const std::vector<std::string>& args);
  void SetArmed(bool armed) { armed_ = armed; }
  void AddReleaseHook(ReleaseHook hook) { releaseHooks_.push_back(hook); }

  // From the fatal stop: a new instance when armed and allowed.
  void Restart();
  // Starts the program file (the path set at start-up) with the new command
  // line in the current folder; returns whether it was started.
  bool StartNewInstance();

  bool Disabled() const { return disabled_; }
  bool RestartAllowed() const { return restartAllowed_; }
  bool LimitReached() const { return limitReached_; }
  bool Armed() const { return armed_; }
  uint32_t AllowedCount() const { return allowedCount_; }
  uint32_t WindowSeconds() const { return window_; }
  // After Init: the history handed to the next instance.
  const std::vector<int64_t>& Starts() const { return starts_; }
  const std::string& OptionValue() const { return optionValue_; }
  const std::string& NewOptionValue() const { return newOptionValue_; }
  // The arguments of the next instance (without the program's name).
  const std::vector<std::string>& NewCommandLine() const { return newCommandLine_; }
  // The process id of the instance started last, or -1.
  int StartedPid() const { return startedPid_; }

 private:
  void ParseValue(const std::string& value);

  NowSource now_;
  Sleeper sleep_;
  bool disabled_ = true;
  uint32_t allowedCount_ = 0;
  uint32_t window_ = 0;
  std::string windowChars_;
  std::vector<int64_t> starts_;
  std::vector<std::string> newCommandLine_;
  std::string optionValue_;
  bool hasOptionValue_ = false;
  std::string newOptionValue_;
  bool restartAllowed_ = false;
  bool limitReached_ = false;
  bool armed_ = false;
  std::vector<ReleaseHook> releaseHooks_;
  int startedPid_ = -1;
};
