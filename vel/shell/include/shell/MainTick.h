#pragma once
// The main tick of the program: every 70 ms on timer 1 of the MDI client
// (until the MDI client exists, of a plain window), and from the
// application's message pre-filter at most once every 70 ms. It advances the
// game clock, runs the periodic work of the workstation and the cycle step,
// and yields the model lock. Also the idle work of the application and the
// key step of the frozen clock (kCmAutoScrollStep).
//
// Everything here runs on the GUI thread. A tick started again while one is
// running (a box opened inside a tick pumps messages, and timer 1 and the
// pre-filter both run the tick) does nothing.
#include <atomic>
#include <cstdint>

#include "vel/Timers.h"
#include "wl/window.h"

struct MainTickParts {
  bool (*inSystemFailure)();
  bool (*keyStepMode)();
  bool (*peerTime)();
  bool (*modelLocal)();
  void (*tickClock)(bool oneSecondOnly);
  int32_t (*gameTime)();
  // Reports a changed game time to the reports database (none: no reports
  // object).
  void (*reportGameTime)(int32_t gameTime);
  void (*tuPeriodicWork)();
  void (*eventSounds)();
  void (*tuPendingCommands)();
  void (*cycleStep)();
  // A pass of periodic work of its own after the cycle step (none by
  // default: the periodic task queue is row "TQueueQuery::renew" of the
  // train graph's periodic work).
  void (*periodicTasks)();
  void (*hemPeriodicWork)();
  void (*lgkPeriodicWork)();
  void (*spyFirstPass)(int);
  void (*spySecondPass)();
  void (*yieldModelLock)();
};

MainTickParts DefaultMainTickParts();
// The parts of the process's main tick (GUI thread only).
MainTickParts& ProcessMainTickParts();

void MainTick();
bool MainTickRunning();

inline constexpr uint32_t kIdleTickMs = 70;

// The watchdog's heartbeat that the tick refreshes (none: nothing to do).
void SetHeartbeatSlot(std::atomic<uint32_t>* heartbeat);
void RefreshHeartbeat();

// WM_TIMER of the MDI client: refreshes the heartbeat, then runs the LocoNet
// clock poll for its timer or the main tick for any other.
void MainTimerEvent(unsigned timerId, unsigned locoNetTimerId = kLocoNetTimerId);

// The idle part of the application's pre-filter: refreshes the heartbeat
// for every message; when the MDI client exists, on the main thread, runs
// the main tick unless one ran from here in the last 70 ms.
void PreFilterIdleTick(bool mdiClientExists);

// The step run of the station windows: key presses go to the main window
// while it runs; in mode 2 it ends when the watched byte of the model memory
// changes.
struct StepRunState {
  int32_t mode = 0;  // 0 off, 1 running, 2 running until the watched byte changes
  uint8_t enabled = 0;
  uint32_t watchedIndex = 0;
  uint8_t watchedValue = 0;
};
StepRunState& StepRun();

// The idle action of the application after the window layer's own: the
// step run's and the auto-scroll's key presses, then the model lock's
// yield. Returns `libraryAnswer`.
bool AppIdleAction(long idleCount, bool libraryAnswer);

// Joins the model lock to the GUI thread's loop once the lock is created:
// the program's dialogs let waiting threads into the model at their idle
// turns as the application's idle action does, and a thread that queues for
// the model wakes the loop for its next idle turn, so a remote call finds
// its way in while the program waits for input.
void ConnectModelLockToLoop();

// kCmAutoScrollStep: in key-step mode (and while the time does not come from the
// peer) moves the frozen clock one second and runs a cycle step; ends the
// run when the auto-scroll's shutdown time has come.
void AutoScrollTick();
// The shutdown time of the auto-scroll from a "date time" text, converted
// from local time; -1 when the text gives none.
int64_t ShutdownTimeFromText(const char* text);

// How the shell asks the application to close (the shut-down installs its
// own); without one, WM_CLOSE goes to the main window.
void SetAppCloseRequester(void (*requester)());
void AskAppToClose();

// The plain window that carries timer 1 and the notifications until the MDI
// client exists. Its handle is the target of the notifications while it
// exists.
class TMainTickWindow : public wl::TWindow {
 public:
  TMainTickWindow(wl::TWindow* parent, const char* title);
  ~TMainTickWindow() override;
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvTimer(unsigned timerId) override;
  // Starts timer 1 at 70 ms; false when it cannot be set.
  bool StartMainTimer();

  // The notifications go to their handlers (DispatchNotification).
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
};
