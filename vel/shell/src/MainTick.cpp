/*
 * Drives the program's periodic work. A table of function pointers holds the routines, and one
 * pass calls the entries that are set in a fixed order, starting with the game clock and ending
 * with the yield of the model lock. Passes come from the window timer and from idle turns of the
 * message loop; a shared flag stops one pass from starting inside another. Idle turns also post
 * step keys for step runs and the auto-scroll, which measures its speed and asks the application
 * to close at a set game time. The window class at the end ties the timer and the posted
 * notifications to a real window.
 */
#include "shell/MainTick.h"

#include <cstring>
#include <ctime>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemPeriodicWork.h"
#include "Layout/LayoutHardware.h"
#include "Lgk/KtsController.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Simulate/ModelLock.h"
#include "Simulate/TQueueQuery.h"
#include "Spy/SpyBase.h"
#include "Tu/SoundReminders.h"
#include "Tu/TuWork.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "shell/CycleStep.h"
#include "shell/DateTime.h"
#include "shell/ExchangeMode.h"
#include "shell/Notifications.h"
#include "wl/rpcdialog.h"

namespace {

std::atomic<std::atomic<uint32_t>*> g_heartbeat{nullptr};
// A plain bool: it stops re-entry on one thread but does not guard against a second thread.
bool g_inTick = false;
uint32_t g_lastIdleTick = 0;
// Needed because a tick count of 0 is a valid time: without it g_lastIdleTick could not say that
// no idle pass has run yet.
bool g_idleTickEver = false;
void (*g_closeRequester)() = nullptr;

// Settings of the auto-scroll, read once on first use.
struct AutoScrollSettings {
  bool autoScroll = false;
  bool shutdownByTime = false;
  // Negative means no shutdown time: AppIdleAction then posts keys without limit and
  // AutoScrollTick does not ask for the close.
  int64_t shutdownTime = -1;
};
AutoScrollSettings AutoScroll() {
  // Idle turns before the settings file is known (early boxes of the
  // start-up) see the auto-scroll off.
  if (ProfileFilePath().empty()) return AutoScrollSettings();
  // Initialised on the first call that gets past the check above, so the defaults are not frozen
  // by an early call. Later edits of the settings are not seen by this process.
  static const AutoScrollSettings s = [] {
    AutoScrollSettings a;
    a.autoScroll = ProfileReadBool("отладка", "АвтоПрокрутка", false);
    a.shutdownByTime = ProfileReadBool("отладка", "ShutdownTaskByTime", false);
    char text[20] = {};
    ProfileReadString("отладка", "ShutdownTime", "", text, sizeof text);
    a.shutdownTime = ShutdownTimeFromText(text);
    return a;
  }();
  return s;
}

// What the auto-scroll measured: the game time and tick count at the first
// pass that found a shutdown time (a tick count of 0: not yet taken).
int32_t g_scrollStartGame = 0;
bool g_scrollStarted = false;
uint32_t g_scrollStartTick = 0;

// Posts the numeric keypad's plus key to the main window, with a repeat count of 1. It is posted,
// not sent, so the step runs on a later turn of the message loop and not inside the idle action.
void PostStepKey() {
  wl::TApplication* app = wl::GetApplicationObject();
  if (!app || !app->GetMainWindow()) return;
  constexpr wl::WPARAM kVkAdd = 0x6B;
  app->GetMainWindow()->PostMessage(wl::WM_KEYDOWN, kVkAdd, 1);
}

}  // namespace

MainTickParts DefaultMainTickParts() {
  // Value-initialised, so an entry not set below is null, and MainTick skips null entries.
  MainTickParts p{};
  p.inSystemFailure = &InSystemFailure;
  p.keyStepMode = &KeyStepMode;
  p.peerTime = &PeerTimeActive;
  p.modelLocal = &IsModelLocal;
  p.tickClock = [](bool oneSecondOnly) { GameClock::Instance().Tick(oneSecondOnly); };
  p.gameTime = [] { return GameClock::Instance().CurrentGameTime(); };
  p.reportGameTime = nullptr;
  p.tuPeriodicWork = &TuPeriodicWork;
  p.eventSounds = &SoundReminderPass;
  p.tuPendingCommands = [] { TuPendingCommandWork(ShellCommandRoad()); };
  p.cycleStep = &CycleStep;
  // The periodic task queue runs as row 11 ("TQueueQuery::renew") of the
  // train graph's periodic work.
  p.periodicTasks = nullptr;
  p.hemPeriodicWork = &HEM_PeriodicWork;
  p.lgkPeriodicWork = &RaiseDueAlarms;
  p.spyFirstPass = [](int second) { SpyExpireChangeBursts(second); };
  p.spySecondPass = &SpyRouteEntryTick;
  p.yieldModelLock = &YieldModelLock;
  return p;
}

// The table is built on the first call and handed out by mutable reference: an entry replaced by a
// caller stays replaced for the passes that follow.
MainTickParts& ProcessMainTickParts() {
  static MainTickParts parts = DefaultMainTickParts();
  return parts;
}

bool MainTickRunning() { return g_inTick; }

void MainTick() {
  const MainTickParts& p = ProcessMainTickParts();
  if (p.inSystemFailure && p.inSystemFailure()) return;
  // An entry that runs its own message loop can bring the timer or an idle turn back here; the
  // inner call must leave before it touches the flag.
  if (g_inTick) return;
  g_inTick = true;
  // Clears the flag however the pass ends, an exception included. It is created after the re-entry
  // check, so a refused inner call does not clear the flag of the outer pass.
  struct Done {
    ~Done() { g_inTick = false; }
  } done;

  const bool keyStep = p.keyStepMode && p.keyStepMode();
  const bool peerTime = p.peerTime && p.peerTime();
  // The clock stands still only when key stepping and peer time are both on; either of them alone
  // still lets it tick.
  if (!(keyStep && peerTime) && p.tickClock) {
    // The time is reported only when the tick changed it: 100 before and 100 after reports
    // nothing, 100 and then 103 reports 103 once.
    const int32_t before = p.gameTime ? p.gameTime() : 0;
    p.tickClock(p.modelLocal ? p.modelLocal() : true);
    if (p.reportGameTime && p.gameTime) {
      const int32_t now = p.gameTime();
      if (now != before) p.reportGameTime(now);
    }
  }
  if (p.tuPeriodicWork) p.tuPeriodicWork();
  if (p.eventSounds) p.eventSounds();
  if (p.tuPendingCommands) p.tuPendingCommands();
  if (p.cycleStep) p.cycleStep();
  if (p.periodicTasks) p.periodicTasks();
  if (p.hemPeriodicWork) p.hemPeriodicWork();
  if (p.lgkPeriodicWork) p.lgkPeriodicWork();
  if (p.spyFirstPass) p.spyFirstPass(0);
  if (p.spySecondPass) p.spySecondPass();
  // Comes last, so the lock is offered to others only after the work of the pass is done.
  if (p.yieldModelLock) p.yieldModelLock();
}

void SetHeartbeatSlot(std::atomic<uint32_t>* heartbeat) { g_heartbeat.store(heartbeat); }

void RefreshHeartbeat() {
  // The pointer is loaded once, so the null test and the write use the same slot even if
  // SetHeartbeatSlot changes it in between.
  if (std::atomic<uint32_t>* h = g_heartbeat.load()) h->exchange(plat::GetTickCount());
}

void MainTimerEvent(unsigned timerId, unsigned locoNetTimerId) {
  if (wl::GetApplicationObject()) RefreshHeartbeat();
  if (timerId == locoNetTimerId) LocoNetRequestClockSlot();
  else MainTick();
}

void PreFilterIdleTick(bool mdiClientExists) {
  // Done before the checks, so turns that run no pass still count as a sign of life.
  RefreshHeartbeat();
  if (!mdiClientExists || !IsMainThread()) return;
  const uint32_t now = plat::GetTickCount();
  // The unsigned difference survives the wrap of the tick count: last 0xFFFFFFF0 and now 0x10 give
  // 32 ms.
  if (g_idleTickEver && now - g_lastIdleTick <= kIdleTickMs) return;
  g_idleTickEver = true;
  g_lastIdleTick = now;
  MainTick();
}

StepRunState& StepRun() {
  static StepRunState state;
  return state;
}

// A step run takes precedence over the auto-scroll. The library's own answer is handed back
// unchanged, so this hook does not alter whether the loop asks for more idle turns.
bool AppIdleAction(long, bool libraryAnswer) {
  StepRunState& run = StepRun();
  if (run.mode > 0 && run.enabled) {
    PostStepKey();
    if (run.mode == 2) {
      const CycleStepParts& parts = ProcessCycleStepper().Parts();
      uint8_t* memory = parts.modelMemory ? parts.modelMemory() : nullptr;
      // The key of this turn is already posted when the watched byte is compared, so the turn that
      // sees the change still causes one more step.
      if (memory && memory[run.watchedIndex] != run.watchedValue) run.mode = 0;
    }
  } else if (AutoScroll().autoScroll) {
    const int64_t shutdown = AutoScroll().shutdownTime;
    const MainTickParts& p = ProcessMainTickParts();
    const int32_t now = p.gameTime ? p.gameTime() : 0;
    // A time equal to the shutdown time still gets a key; the first later second gets none.
    if (shutdown < 0 || now <= shutdown) PostStepKey();
  }
  YieldModelLock();
  return libraryAnswer;
}

void ConnectModelLockToLoop() {
  SetModelLockYield([] { return ModelLock::Instance().IsOwnerThread(); }, &YieldModelLock);
  // A thread waiting for the lock wakes the loop, whose idle turn reaches YieldModelLock in
  // AppIdleAction.
  ModelLock::Instance().SetWaitNotice([] { wl::WakeForIdleTurn(); });
}

// Returns -1 for null or empty text and for text where neither a date nor a time is recognised.
int64_t ShutdownTimeFromText(const char* text) {
  if (!text || !*text) return -1;
  tm t{};
  const int used = ParseDate(text, t);
  // The time is looked for where the date ended; with no date used is 0 and the search starts at
  // the beginning.
  const int usedTime = ParseTimeOfDay(text + used, t);
  if (used == 0 && usedTime == 0) return -1;
  // Makes mktime take the fields as standard time, without a daylight-saving shift.
  t.tm_isdst = 0;
  return static_cast<int64_t>(mktime(&t));
}

void AutoScrollTick() {
  MainTickParts& p = ProcessMainTickParts();
  if (!KeyStepMode() || PeerTimeActive()) return;
  GameClock& clock = GameClock::Instance();
  clock.StepForward();
  CycleStep();

  const AutoScrollSettings s = AutoScroll();
  if (!s.shutdownByTime || s.shutdownTime < 0) return;
  const int32_t now = clock.CurrentGameTime();
  // Taken after the first step, so that step is missing from the difference; the 1 added to the
  // seconds below puts it back.
  if (!g_scrollStarted) {
    g_scrollStarted = true;
    g_scrollStartGame = now;
    if (g_scrollStartTick == 0) g_scrollStartTick = plat::GetTickCount();
  }
  if (now < s.shutdownTime) return;
  if (p.hemPeriodicWork) p.hemPeriodicWork();
  // The 1 added keeps the divisor of the speed-up above zero when start and end share a tick. With
  // 10000 ms and 3600 game seconds the factor printed is 360.
  const uint32_t ms = plat::GetTickCount() - g_scrollStartTick + 1;
  const int32_t seconds = now - g_scrollStartGame + 1;
  D_Xprintf& trace = DebugTrace();
  trace.PrintFmt("Автопрокрутка выполнялась    %d (мс)", ms);
  trace.PrintFmt("Автопрокручено игровое время %d (с)", seconds);
  trace.PrintFmt("Автопрокручено с ускорением  %7.4g (раз)", seconds * 1000.0 / ms);
  AskAppToClose();
}

void SetAppCloseRequester(void (*requester)()) { g_closeRequester = requester; }

// An installed requester replaces the default way entirely. Otherwise WM_CLOSE is posted, so the
// caller finishes before the window starts to close.
void AskAppToClose() {
  if (g_closeRequester) {
    g_closeRequester();
    return;
  }
  if (wl::TApplication* app = wl::GetApplicationObject())
    if (wl::TWindow* main = app->GetMainWindow()) main->PostMessage(wl::WM_CLOSE);
}

// ---------------------------------------------------------------------------

TMainTickWindow::TMainTickWindow(wl::TWindow* parent, const char* title) : wl::TWindow(parent, title) {}

TMainTickWindow::~TMainTickWindow() {
  // Gives up the target only if it is still this window; another window may have taken the role
  // since.
  if (NotificationTarget() == GetHandle() && GetHandle() != wl::kNoHandle) SetNotificationTarget(wl::kNoHandle);
}

void TMainTickWindow::SetupWindow() {
  wl::TWindow::SetupWindow();
  SetNotificationTarget(GetHandle());
}

void TMainTickWindow::CleanupWindow() {
  // Timer and target go before the base clean-up, so no new tick or notification is aimed at a
  // window being taken down.
  KillTimer(kMainTimerId);
  if (NotificationTarget() == GetHandle()) SetNotificationTarget(wl::kNoHandle);
  wl::TWindow::CleanupWindow();
}

void TMainTickWindow::EvTimer(unsigned timerId) { MainTimerEvent(timerId); }

bool TMainTickWindow::StartMainTimer() { return SetTimer(kMainTimerId, kMainTimerPeriodMs); }

wl::LRESULT TMainTickWindow::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  wl::LRESULT result = 0;
  // Notifications are taken first and their result returned as it is; other messages go on to the
  // base class.
  if (DispatchNotification(msg, wParam, lParam, result)) return result;
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}
