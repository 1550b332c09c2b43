// The program entry of the workstation.
//
// Besides the program's own arguments it takes two of ours for a run
// without anyone at the screen (CI, a server), given before or after the
// others:
//   --run-seconds=N   close through the normal shut-down after N seconds;
//                     message boxes are then answered with their default
//                     button and written to stderr, and the fatal stop's
//                     message goes to stderr instead of the error window
//   --screenshot=FILE save a picture of the main window just before that
//                     close, or before an earlier one of the program's own
//                     when it ends its game itself (a pupil whose server
//                     ended the game) (PNG); a picture that cannot be saved
//                     makes the exit status kScreenshotFailedStatus
// Their values are checked before anything starts: a bad one is reported on
// stderr with exit status 2, and so is any other word of two dashes and a
// letter (a mistyped option, never taken for a composition), with the
// usage. "--help" (or "-h") prints the usage and "--version" the program's
// version, both with status 0. An unattended run that cannot start what it
// was asked to start (nobody to choose its composition, the model's port
// taken, a component missing) says why on stderr and ends with a non-zero
// status; so does one that ends without the picture it was asked for.
// SIGTERM and SIGINT ask for a close without confirmation.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Operator/ExternalArmLauncher.h"
#include "Operator/SystemClock.h"
#include "Operator/TrayIcon.h"
#include "wl/rpcdialog.h"
#include "app/VelApp.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/CommandLine.h"
#include "shell/MainTick.h"
#include "watchdog/Watchdog.h"
#include "wl/errorwindow.h"
#include "wl/filedialog.h"
#include "wl/testing.h"

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int) { g_stopRequested.store(true); }

// Arguments in quotes where they hold blanks, as the grammar reads them.
std::string JoinArguments(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (!text.empty()) text += ' ';
    if (a.find(' ') != std::string::npos) text += '"' + a + '"';
    else text += a;
  }
  return text;
}

// The exit status of a bad value of our own options.
constexpr int kBadArgumentStatus = 2;
// The run limit becomes a timer of milliseconds in an int.
constexpr long kMaxRunSeconds = INT_MAX / 1000;

// "--name=value", or "--name" alone (which wants a value too: an empty one).
bool TakeOption(const std::string& arg, const char* name, std::string& value) {
  const size_t n = std::strlen(name);
  if (arg.compare(0, n, name) != 0 || (arg.size() > n && arg[n] != '=')) return false;
  value = arg.size() > n ? arg.substr(n + 1) : std::string();
  return true;
}

void WriteStderr(const std::string& utf8) { (void)!::write(2, utf8.data(), utf8.size()); }

// A program text (1251) on the console, which speaks UTF-8.
void Say(int fd, const std::string& text) {
  const std::string utf8 = plat::ToUtf8(text);
  (void)!::write(fd, utf8.data(), utf8.size());
}

[[noreturn]] void BadArgument(const std::string& arg, const std::string& why) {
  WriteStderr("vel: " + arg + ": " + plat::ToUtf8(why) + "\n");
  std::exit(kBadArgumentStatus);
}

long RunSecondsValue(const std::string& arg, const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 10 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const long seconds = digits ? std::strtol(value.c_str(), nullptr, 10) : 0;
  if (seconds < 1 || seconds > kMaxRunSeconds)
    BadArgument(arg, "нужно целое число секунд от 1 до " + std::to_string(kMaxRunSeconds));
  return seconds;
}

// The picture's folder must exist and take a new file: found out now, not
// after the whole run.
std::string ScreenshotValue(const std::string& arg, const std::string& value) {
  namespace fs = std::filesystem;
  if (value.empty()) BadArgument(arg, "не задан файл снимка");
  std::error_code ec;
  const fs::path file(value);
  if (fs::is_directory(file, ec)) BadArgument(arg, "это папка, а не файл");
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) BadArgument(arg, "нет папки '" + plat::FromUtf8(folder.string()) + "'");
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    BadArgument(arg, "папка '" + plat::FromUtf8(folder.string()) + "': " + plat::FromUtf8(std::strerror(errno)));
  return value;
}

// Nobody can answer a box: the default answer, and the box in the log.
int AnswerBoxUnattended(const wl::testing::BoxRecord& box) {
  std::string line = "vel: [" + box.caption + "] " + box.text + "\n";
  (void)!::write(2, line.data(), line.size());
  switch (box.type & wl::MB_TYPEMASK) {
    case wl::MB_YESNO: return wl::IDNO;
    case wl::MB_OK: return wl::IDOK;
    default: return wl::IDCANCEL;
  }
}

// Nobody is there to choose a file: the dialog gets no answer, and its
// caller ends the run with the reason.
std::optional<std::string> UnansweredFileDialog(const wl::testing::FileDialogRecord& dialog) {
  std::string line = "vel: a file dialog in " + plat::ToUtf8(dialog.folder) + " (*." +
                     plat::ToUtf8(dialog.defaultExtension) + ") has nobody to answer it (unattended run)\n";
  (void)!::write(2, line.data(), line.size());
  return std::string();
}

// A word of two dashes and a letter is one of our options, or a mistake.
bool OurOptionForm(const std::string& arg) {
  return arg.size() > 2 && arg[0] == '-' && arg[1] == '-' && std::isalpha(static_cast<unsigned char>(arg[2]));
}

}  // namespace

int main(int argc, char** argv) {
  // Asked for the usage or the version: answered before anything starts.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Say(1, UsageText());
      return 0;
    }
    if (a == "--version") {
      Say(1, std::string("vel ") + VEL_VERSION_TEXT + "\n");
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string value;
    const std::string a = argv[i];
    if (!OurOptionForm(a) || TakeOption(a, "--run-seconds", value) || TakeOption(a, "--screenshot", value)) continue;
    WriteStderr("vel: " + plat::ToUtf8("неизвестный параметр '") + a + "'\n");
    Say(2, UsageText());
    return kBadArgumentStatus;
  }
  SetThreadName("==> VelApp: MainThread");
  // The error files go to the program's folder as the program was started
  // (a link to the program keeps them beside the link).
  if (SetProgramPath(plat::FromUtf8(argv[0]).c_str())) SetErrorFolder(plat::ToUtf8(ProgramFolder(false)));
  InstallCrashHandlers();

  UnattendedRun unattended;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    const std::string a = argv[i];
    if (TakeOption(a, "--run-seconds", value)) unattended.runSeconds = RunSecondsValue(a, value);
    else if (TakeOption(a, "--screenshot", value)) unattended.screenshotPath = ScreenshotValue(a, value);
    else args.push_back(plat::FromUtf8(a));
  }

  // The clock switches the time zone: before any other thread runs.
  GameClock::Instance();
  ExternalArmLauncher::ConnectToFatalStop();
  // The operator dialogs stay above the outside workstation programs.
  SetLauncherWindowRegistrar(&RegisterTopmostWindow);
  // A run that ended without putting the machine's clock back left its state.
  TheSystemClock().RestoreLeftOver();

  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  int status = 0;
  {
    TVelApp app;
    app.SetArguments(args, JoinArguments(args));
    app.SetUnattended(unattended);
    SetStopRequestFlag(&g_stopRequested);
    if (unattended.runSeconds > 0) {
      SetUnattendedRun(true);
      wl::testing::SetMessageBoxHook(&AnswerBoxUnattended);
      wl::testing::SetFileDialogHook(&UnansweredFileDialog);
    }
    else InstallErrorWindowForFatalStop();

    TThreadDeadChecker watchdog(app.Watchdog());
    watchdog.Start();
    SetHeartbeatSlot(&app.Watchdog().heartbeat);
    InstallThreadCrashHandlers();

    status = app.Run();

    SetHeartbeatSlot(nullptr);
    // The watchdog ends within one poll; its destructor waits for it in any
    // case, before the state it reads goes away with the application.
    watchdog.Stop(1000);
    SetStopRequestFlag(nullptr);
  }
  return status;
}
