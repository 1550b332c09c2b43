// The program entry of the workstation for now: reads the command line and
// the settings, chooses the team and exchange modes and runs the main tick
// on a plain window until the window is closed. "--run-seconds=N" closes it
// after N seconds of real time (for runs without anyone at the screen).
#include <cstdlib>
#include <string>
#include <vector>

#include "Net/TeamFeature.h"
#include "Simulate/ModelLock.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/grammar.h"
#include "qzlib/profile.h"
#include "shell/CommandLine.h"
#include "shell/ExchangeMode.h"
#include "shell/MainTick.h"
#include "wl/window.h"

namespace {

constexpr unsigned kRunLimitTimerId = 2;

class TShellApp : public wl::TApplication {
 public:
  TShellApp() : wl::TApplication("vel") {}
  wl::TWindow* tickWindow = nullptr;
  bool ProcessAppMsg(wl::TMsg&) override {
    PreFilterIdleTick(tickWindow && tickWindow->IsWindow());
    return false;
  }
  bool IdleAction(long idleCount) override {
    return AppIdleAction(idleCount, wl::TApplication::IdleAction(idleCount));
  }
};

class TRunWindow : public TMainTickWindow {
 public:
  TRunWindow() : TMainTickWindow(nullptr, "vel") {}
  void EvTimer(unsigned timerId) override {
    if (timerId == kRunLimitTimerId) CloseWindow();
    else TMainTickWindow::EvTimer(timerId);
  }
  void CleanupWindow() override {
    TMainTickWindow::CleanupWindow();
    if (wl::TApplication* app = wl::GetApplicationObject()) app->Quit(0);
  }
};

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

}  // namespace

int main(int argc, char** argv) {
  SetThreadName("==> VelApp: MainThread");
  SetProgramPath(plat::FromUtf8(argv[0]).c_str());
  InstallCrashHandlers();

  std::vector<std::string> args;
  long runSeconds = 0;
  const std::string runOption = "--run-seconds=";
  for (int i = 1; i < argc; ++i) {
    std::string a = plat::FromUtf8(argv[i]);
    if (a.compare(0, runOption.size(), runOption) == 0) runSeconds = std::strtol(a.c_str() + runOption.size(), nullptr, 10);
    else args.push_back(a);
  }
  const std::string commandLine = JoinArguments(args);

  GameClock::Instance();
  ParseCommandLine(commandLine.c_str());

  CommandLineArgs start(commandLine.c_str());
  auto it = start.Options.find("I");
  std::string settings = it != start.Options.end() && !it->second.empty() ? it->second
                                                                          : ProgramFolder(true) + "ambrin.ini";
  if (!ProfileSetFile(settings.c_str())) RaiseErrorFmt("Отсутствует файл настроек '%s'", settings);
  if (CurrentTeamMode().Mode == 0) SetTeamMode(TeamModeFromSettings());

  TShellApp app;
  TRunWindow window;
  app.tickWindow = &window;
  window.Attr.Style |= wl::WS_VISIBLE | wl::WS_CAPTION | wl::WS_SYSMENU | wl::WS_THICKFRAME;
  window.Attr.W = 640;
  window.Attr.H = 480;
  app.SetMainWindow(&window);

  ModelLock::Instance().CreateOwned();
  SetKeyStepMode(KeyStepModeFromSettings());
  SelectExchangeMode();

  if (!window.Create() || !window.StartMainTimer()) SystemFailureAt("A", "velapp", 1242);
  if (runSeconds > 0) window.SetTimer(kRunLimitTimerId, static_cast<unsigned>(runSeconds * 1000));
  InstallThreadCrashHandlers();
  const int status = app.Run();
  ModelLock::Instance().ReleaseOwned();
  return status;
}
