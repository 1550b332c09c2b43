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
//                     close (PNG)
// SIGTERM and SIGINT ask for a close without confirmation.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Operator/ExternalArmLauncher.h"
#include "app/VelApp.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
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

bool TakeOption(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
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

// Nobody is there to choose a file: the dialog ends as a cancel would.
std::optional<std::string> CancelFileDialogUnattended(const wl::testing::FileDialogRecord& dialog) {
  std::string line = "vel: file dialog in " + plat::ToUtf8(dialog.folder) + " cancelled (unattended run)\n";
  (void)!::write(2, line.data(), line.size());
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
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
    if (TakeOption(a, "--run-seconds", value)) unattended.runSeconds = std::strtol(value.c_str(), nullptr, 10);
    else if (TakeOption(a, "--screenshot", value)) unattended.screenshotPath = value;
    else args.push_back(plat::FromUtf8(a));
  }

  // The clock switches the time zone: before any other thread runs.
  GameClock::Instance();
  ExternalArmLauncher::ConnectToFatalStop();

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
      wl::testing::SetMessageBoxHook(&AnswerBoxUnattended);
      wl::testing::SetFileDialogHook(&CancelFileDialogUnattended);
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
