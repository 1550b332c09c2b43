#pragma once
// The application object of the workstation: its start-up in the four team
// modes, the loading pass, the message loop with the main tick, and the
// shut-down with bounded waits.
//
// One TVelApp exists per process; the program entry builds it, starts the
// watchdog on its WatchdogState and runs it. Everything here runs on the GUI
// thread; the watchdog reads only WatchdogState.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Simulate/ModelState.h"
#include "com/com.h"
#include "vel/CommandIds.h"
#include "watchdog/Watchdog.h"
#include "wl/window.h"

class TeacherTransfer;
class GameSaver;
class PeriodicCountdown;

// The team link of a networked game (the hosts are kept by the command
// line's TeamLinkHosts). GUI thread only.
struct TeamLinkState {
  com::ComPtr<IUnknown> reports;  // Tallyhold.ReportsDBManager; none in team mode 0
  // Orchestrix.NSController on the teacher's workstation and the local
  // trainer (also handed to the networking through SetParticipantController).
  com::ComPtr<IUnknown> controller;
  int32_t participantId = 0;
  // The results database's password, a setting of the installation: read
  // from the first line of "vel-db.pass" in the user's configuration folder.
  // Never logged or shown.
  std::string databasePassword;
  GUID selectedGame{};
};
TeamLinkState& TeamLink();

// Ends the start-up with an exit status without running the message loop
// (a refused dialog, a missing component). Thrown inside InitInstance and
// caught by TVelApp::Run.
struct StartupEnd {
  int status;
};

// How a run without anyone at the screen behaves (all off by default).
struct UnattendedRun {
  // Closes the program through its normal shut-down after this many seconds
  // of real time (0: never).
  long runSeconds = 0;
  // Where a picture of the main window is saved just before that close; a
  // picture that cannot be saved, or a run that closes before it is taken,
  // makes the exit status kScreenshotFailedStatus.
  std::string screenshotPath;
};
inline constexpr int kScreenshotFailedStatus = 3;

class TVelApp : public wl::TApplication {
 public:
  TVelApp();
  ~TVelApp() override;

  // Runs the start-up, the message loop and TermInstance; the exit status.
  int Run();
  // The program's arguments (1251, without the program's name) and the same
  // as one command line.
  void SetArguments(const std::vector<std::string>& args, const std::string& commandLine);
  void InitInstance();
  int TermInstance(int status);
  // Asked when the main window closes: the confirmation (unless a close was
  // requested), the saves, the pupil's check-out, then CloseApplication.
  bool CanClose();
  bool CloseApplication();
  // An exception that left the message loop: the fatal stop.
  [[noreturn]] void Error(const std::exception& e);

  bool ProcessAppMsg(wl::TMsg& msg) override;
  bool IdleAction(long idleCount) override;
  void InitMainWindow() override;

  WatchdogState& Watchdog() { return watchdog_; }
  bool CloseRequested() const { return closeRequested_; }
  void SetCloseRequested() { closeRequested_ = true; }
  void SetUnattended(const UnattendedRun& run) { unattended_ = run; }
  const UnattendedRun& Unattended() const { return unattended_; }
  // Saves the picture of UnattendedRun; a failure is reported (stderr and
  // serious.err) and remembered for the exit status.
  void SaveUnattendedScreenshot();
  // The end of an unattended run (once): its picture and the traces of
  // what its menus would have shown. Its time being up, or the program
  // ending its game itself, come here before the close.
  void FinishUnattendedRun();

  // The exit command of the window library (kCmExit).
  void CmExit();

  // The saving of games on a server-side workstation (none elsewhere), and
  // the automatic save's schedule.
  GameSaver* Saver() const { return gameSaver_.get(); }
  PeriodicCountdown& AutoSaveSchedule() { return *autoSave_; }

  DECLARE_RESPONSE_TABLE(TVelApp)

 private:
  void StartTeamLink();
  void StartServerSide();
  void StartPupil();
  void RecordStartOfPlay();
  void RecordEndOfPlay();

  // The game: made by the loading pass, ended with the application, after
  // everything that the destructor's body shuts down.
  std::unique_ptr<ModelState> game_;
  // The start-up transfer's threads on the teacher's workstation and the
  // local trainer; they end before the controller is released.
  std::unique_ptr<TeacherTransfer> teacherTransfer_;
  // Made after the controller, released before it.
  std::unique_ptr<GameSaver> gameSaver_;
  std::unique_ptr<PeriodicCountdown> autoSave_;
  WatchdogState watchdog_;
  UnattendedRun unattended_;
  std::vector<std::string> args_;
  std::string commandLine_;
  bool confirmOpen_ = false;
  bool terminated_ = false;
  // The game runs from the first idle pass of the application's own loop
  // on (the controller is told once); the start-up's dialogs, the game
  // wizard among them, run before that loop.
  bool workingFlagSet_ = false;
  bool messageLoopEntered_ = false;
  bool initialised_ = false;
  bool mainWindowBuilt_ = false;
  bool closeRequested_ = false;
  bool comInitialised_ = false;
  bool screenshotFailed_ = false;
  bool screenshotSaved_ = false;
  bool unattendedRunFinished_ = false;
};

// The application object while it exists.
TVelApp* VelApp();

// Asks for a close without the confirmation: at once when there is no main
// window, else by the exit command posted to the main window.
void RequestAppClose();

// The closing calls of a pupil's workstation to the teacher's model (log-off
// and the last server time); installed by the networking of workstations.
// They run with a time limit: a server that does not answer cannot hold the
// close.
using PupilLeaveCall = void (*)(int32_t participantId);
void SetPupilLeaveCall(PupilLeaveCall call);
inline constexpr uint32_t kPupilLeaveTimeoutMs = 5000;

// A flag that another thread (a signal handler) sets to ask for a close
// without confirmation; polled by the GUI thread once the main window exists.
void SetStopRequestFlag(std::atomic<bool>* flag);

// The exit status when a component library that a team mode needs is not
// installed (or not registered).
inline constexpr int kMissingComponentStatus = 2;

// The closing confirmation's countdown (its texts: kCloseConfirmText and
// kCloseConfirmCaption).
inline constexpr int kCloseConfirmSeconds = 40;
