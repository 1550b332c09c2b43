#include "qzlib/autorestart.h"


#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <numeric>
#include <thread>

#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

// Seconds from 1 January 1901 to 1 January 1970: 69 years, 17 of them leap.
constexpr int64_t k1901To1970 = (69LL * 365 + 17) * 86400;

void PlatformSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// One argument as the command-line grammar sees it: an option ("/" or "-",
// not "--", a name, optionally ":" or "=" and a value) or a plain argument.
struct Argument {
  bool isOption = false;
  std::string name;
  bool hasValue = false;
  std::string value;
};

Argument ReadArgument(const std::string& text) {
  Argument a;
  const bool prefixed = text.size() >= 2 && (text[0] == '/' || (text[0] == '-' && text[1] != '-'));
  if (!prefixed) {
    a.value = text;
    return a;
  }
  const size_t separator = text.find_first_of(":=", 1);
  a.name = text.substr(1, separator == std::string::npos ? std::string::npos : separator - 1);
  if (a.name.empty()) {
    a.value = text;
    return a;
  }
  a.isOption = true;
  if (separator != std::string::npos) {
    a.hasValue = true;
    a.value = text.substr(separator + 1);
  }
  return a;
}

bool IsAR(const Argument& a) { return a.isOption && a.name.size() == 2 && plat::EqualNoCase1251(a.name, "AR"); }

// The leading integer of a text, as the C run-time reads it; none gives 0.
int64_t LeadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The window: one character per digit from the right. Beyond the four
// settled places (minutes, tens of minutes, hours, tens of hours) we go on
// with days and tens of days and so on; a workstation uses at most four.
uint32_t WindowFromChars(const std::string& chars) {
  static constexpr int64_t kPlaces[] = {60, 600, 3600, 36000, 86400, 864000};
  int64_t total = 0;
  int64_t unit = 0;
  size_t place = 0;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it, ++place) {
    unit = place < std::size(kPlaces) ? kPlaces[place] : unit * 10;
    const int digit = (*it >= '0' && *it <= '9') ? *it - '0' : 0;
    total += digit * unit;
    if (unit > std::numeric_limits<uint32_t>::max() || total > std::numeric_limits<uint32_t>::max())
      return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(total);
}

}  // namespace

AutoRestart& AutoRestart::Instance() {
  // Never destroyed: the fatal stop may run during the end of the process.
  static AutoRestart* instance = new AutoRestart();
  return *instance;
}

void AutoRestart::ConnectToFatalStop() {
  fatal_hooks::SetRestart([] { Instance().Restart(); });
}

int64_t AutoRestart::PlatformNow() { return static_cast<int64_t>(time(nullptr)) + k1901To1970; }

AutoRestart::AutoRestart(NowSource now, Sleeper sleep)
    : now_(now ? now : &AutoRestart::PlatformNow), sleep_(sleep ? sleep : &PlatformSleep) {}

void AutoRestart::ParseValue(const std::string& value) {
  const size_t firstDot = value.find('.');
  const int64_t n = LeadingInteger(value.substr(0, firstDot));
  allowedCount_ = n < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(n, std::numeric_limits<uint32_t>::max()));
  disabled_ = allowedCount_ == 0;
  window_ = 0;
  if (firstDot == std::string::npos) {
    disabled_ = true;
    return;
  }
  const size_t windowEnd = value.find('.', firstDot + 1);
  windowChars_ = value.substr(firstDot + 1, windowEnd == std::string::npos ? std::string::npos : windowEnd - firstDot - 1);
  if (windowChars_.empty()) {
    disabled_ = true;
    return;
  }
  window_ = WindowFromChars(windowChars_);
  disabled_ = window_ == 0;  // so N = 0 with a window is enabled
  for (size_t from = windowEnd; from != std::string::npos;) {
    const size_t to = value.find('.', from + 1);
    const std::string part = value.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
    if (!part.empty()) starts_.push_back(LeadingInteger(part));
    from = to;
  }
}

void AutoRestart::Init(const std::vector<std::string>& args) {
  disabled_ = true;
  allowedCount_ = window_ = 0;
  windowChars_.clear();
  starts_.clear();
  optionValue_.clear();
  hasOptionValue_ = false;
  newOptionValue_.clear();
  newCommandLine_.clear();

  // 1. The value of the last option "AR".
  std::vector<Argument> parsed;
  parsed.reserve(args.size());
  int lastAR = -1;
  for (const std::string& text : args) {
    parsed.push_back(ReadArgument(text));
    if (IsAR(parsed.back())) {
      lastAR = static_cast<int>(parsed.size()) - 1;
      hasOptionValue_ = parsed.back().hasValue;
      optionValue_ = parsed.back().value;
    }
  }

  // 2. Its parts; a value with remembered starts makes the start-up wait,
  //    so that a workstation failing at once does not restart in a loop.
  if (hasOptionValue_) ParseValue(optionValue_);
  if (!starts_.empty()) sleep_(kHistoryWaitMs);

  // 3., 4. The decision.
  const int64_t now = now_();
  const bool countReached = starts_.size() + 1 >= allowedCount_;
  if (disabled_) {
    restartAllowed_ = false;
  } else {
    const bool withinWindow = !starts_.empty() && now - starts_.front() < static_cast<int64_t>(window_);
    restartAllowed_ = !(withinWindow && countReached);
  }
  limitReached_ = countReached;

  // 5. This start joins the history; at the limit the oldest drops out.
  if (starts_.empty()) {
    starts_.push_back(now);
  } else {
    starts_.push_back(now - std::accumulate(starts_.begin(), starts_.end(), int64_t{0}));
    if (limitReached_ && starts_.size() > 1) {
      starts_[1] += starts_[0];
      starts_.erase(starts_.begin());
    }
  }

  // 6. The value for the next instance.
  if (!disabled_) {
    newOptionValue_ = std::to_string(allowedCount_) + "." + windowChars_;
    for (int64_t s : starts_) newOptionValue_ += "." + std::to_string(s);
  }

  // 7. The next instance's arguments: options written with "/" and "=".
  for (size_t i = 0; i < parsed.size(); ++i) {
    const Argument& a = parsed[i];
    if (!a.isOption) {
      newCommandLine_.push_back(a.value);
    } else if (IsAR(a)) {
      if (!disabled_ && static_cast<int>(i) == lastAR) newCommandLine_.push_back("/" + a.name + "=" + newOptionValue_);
    } else {
      newCommandLine_.push_back("/" + a.name + (a.hasValue ? "=" + a.value : std::string()));
    }
  }
}

void AutoRestart::Restart() {
  if (armed_) StartNewInstance();
}

bool AutoRestart::StartNewInstance() {
  if (!restartAllowed_) return false;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  const std::string program = ProgramFilePath();
  if (program.empty() || newCommandLine_.empty()) return false;

  for (ReleaseHook hook : releaseHooks_) hook();
  // The old run's traces are written before the new run starts its own.
  FlushTraces();

  armed_ = false;  // at most one restart per run
  // The new instance computes its game time from the zone the user had.
  std::vector<std::string> argv;
  argv.reserve(newCommandLine_.size() + 1);
  argv.push_back(plat::ToUtf8(program));
  argv.insert(argv.end(), newCommandLine_.begin(), newCommandLine_.end());
  const plat::StartedProcess started =
      plat::StartProcess(argv, ec ? std::nullopt : std::optional<std::filesystem::path>(folder),
                         GameClock::EnvironmentForNewProgram());
  startedPid_ = started ? started.pid : -1;
  return static_cast<bool>(started);
}
