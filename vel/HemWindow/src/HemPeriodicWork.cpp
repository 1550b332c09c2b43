// The train graph's periodic task table and the graph's own tasks.
#include "HemWindow/HemPeriodicWork.h"
#include "Net/HemNetState.h"

#include <cstdio>

#include "BlackBox/NetBlackBox.h"
#include "Dspr/Ap70Exchange.h"
#include "Dspr/ForecastShell.h"
#include "ExtIo/ExtIoLink.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemTime.h"
#include "Hem/HemTrim.h"
#include "Lgk/LgkSynchroniser.h"
#include "HemWindow/HemAccount.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "HemWindow/HemWindows.h"
#include "Net/HeapGrowth.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Spy/Observers.h"
#include "Spy/SpyInfoCentre.h"
#include "Simulate/TQueueQuery.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTexts.h"
#include "Uart/ProtocolWindows.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/TextFileReader.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "platform/process.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

int32_t Now() { return GameClock::Instance().CurrentGameTime(); }

// Ticks before the settings file is known (the early boxes of the start-up)
// read no setting: the tasks that need one wait for it.
bool SettingsKnown() { return !ProfileFilePath().empty(); }

// No active peer link, or this workstation leads the graph.
bool Leading() { return !HemNetActive() || HemNetState::Instance().Leads(); }

void RenewTaskQueue() { TQueueQuery::Instance().RenewOncePerSecond(); }

// The yes/no question about an autosave value outside the allowed ones.
bool AskToKeepAutoSave(int32_t value) {
  char text[512];
  std::snprintf(text, sizeof text, ResourceText(kTextHemAutoSaveQuestion).narrow, int(value));
  return wl::MessageBox(wl::kNoHandle, text, ResourceText(kTextHemAutoSaveCaption).narrow,
                        wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST) == wl::IDYES;
}

// The table and the tasks' own memory, one of each per game.
// Each task runs inside a heap growth tracer: the debug trace shows which
// task made the heap grow past its largest size so far.
void RunTraced(const HemPeriodicRow& row, int32_t index) {
  HeapGrowthTracer trace(row.name, index);
  row.routine();
}

struct GraphPeriodicWork {
  GraphPeriodicWork() { scheduler.SetRunner(&RunTraced); }
  HemPeriodicScheduler scheduler{HemPeriodicTableRows()};
  bool durationCheckRead = false;
  bool autoSaveDecided = false;
  int32_t autoSaveSeconds = 300;
  bool archiveStarted = false;
  int32_t archiveLast = 0;
  bool predictStarted = false;
  int32_t predictLast = 0;
  bool joinStarted = false;
  int32_t joinLast = 0;
  int32_t joinInterval = 0;
  bool lgkRead = false, lgkConnect = false;
  int32_t lgkHours = 24;
  int64_t lgkLast = 0;
};
constinit const GameSlot<GraphPeriodicWork> kPeriodicSlot("train graph periodic work");

// The shell's writing of the window-state file (installed once by the
// start-up; the same for every game).
void (*g_saveWindowState)() = nullptr;

}  // namespace

std::vector<HemPeriodicRow> HemPeriodicTableRows() {
  return {
      {1, 1, true, &PFunc_JustTimeAnimate, "PFunc_JustTimeAnimate"},
      {1, 1, false, &PFunc_TimeSync, "PFunc_TimeSync"},
      {1, 1, false, &PFunc_ProtUart, "PFunc_ProtUart"},
      {1, 1, false, &SpyInfoCentreReceive, "PFunc_Spy_DWC_Opros"},
      {2, 1, false, &DISK_Opros, "DISK_Opros"},
      {2, 1, false, &XmlWarn_Opros, "XmlWarn_Opros"},
      {2, 1, false, &XmlWind_Opros, "XmlWind_Opros"},
      {3, 11, true, &HemContinueThreads, "PFunc_Cont_Threads"},
      {107, 15, true, &HEM_identify, "HEM_identify"},
      {30, 22, true, &PFunc_ChangePredictByTime, "PFunc_ChangePredictByTime"},
      {300, 33, true, &PFunc_ArchiveWork, "PFunc_ArchiveWork"},
      {1, 1, false, &RenewTaskQueue, "TQueueQuery::renew"},
      {300, 35, false, &PFunc_ArchiveGame, "PFunc_ArchiveGame"},
      {600, 44, true, &PFunc_WipeOldest, "PFunc_WipeOldest"},
      {600, 55, true, &PFunc_ArchiveHours, "PFunc_ArchiveHours"},
      {50, 15, true, &PFunc_NxSearchEqualThreads, "PFunc_NxSearchEqualThreads"},
      {5, 7, false, &NetBBX_Refresh, "NetBBX_Refresh"},
      {120, 1, false, &NetHem_Refresh, "NetHem_Refresh"},
      {3600, 90, false, &PFunc_SeriousErrorShow, "PFunc_SeriousErrorShow"},
      {3600, 600, true, &PFunc_AnalizeGIDOutput, "PFunc_AnalizeGIDOutput"},
      {3600, 1, false, &PFunc_NewChange, "PFunc_NewChange"},
      {18000, 90, false, &ShowAP70_PathError, "ShowAP70_PathError"},
      {60, 30, false, &PFunc_AnaliseGraphSection, "PFunc_AnaliseGraphSection"},
      {10, 1, false, &PFunc_AutoSaveWindowState, "PFunc_AutoSaveWindowState"},
      {30, 7, false, &PFunc_AutoRestartHbx, "PFunc_AutoRestartHbx"},
      {2, 1, false, &PFunc_ClearLGKDatabase, "PFunc_ClearLGKDatabase"},
      {5, 1, false, &PFunc_Spy_Ext_Process_Ask, "PFunc_Spy_Ext_Process_Ask"},
      {10, 2, false, &SPY_ProcessPostpone, "SPY_ProcessPostpone"},
  };
}

void HEM_PeriodicWork() {
  GraphPeriodicWork& w = *kPeriodicSlot;
  if (!w.durationCheckRead && SettingsKnown()) {
    w.durationCheckRead = true;
    w.scheduler.SetDurationCheck(ProfileReadBool("отладка", "КонтрольДлительностиФункции", false));
  }
  THemGlobal& g = HEM_global();
  if (g.IsShutDown()) return;
  // A full load from the tracking server is under way: the tasks wait.
  if (HemNetLoadInProgress()) return;
  w.scheduler.Run(Now(), g.graphOn);
}

namespace {

// The graph window while the graph is on and its window open.
THemGraph* ShownGraph() {
  THemGlobal& g = HEM_global();
  if (!g.graphOn || !g.graphWindow || !g.graphWindow->IsWindow()) return nullptr;
  return dynamic_cast<THemGraph*>(g.graphWindow);
}

}  // namespace

void ConnectTrainGraphToTimeSync() {
  TimeCursorView view;
  view.cursorInView = [] {
    const THemGraph* graph = ShownGraph();
    return graph != nullptr && graph->TimeCursorInView();
  };
  view.followJump = [] {
    if (THemGraph* graph = ShownGraph()) graph->FollowClockJump();
  };
  SetTimeCursorView(view);
}

void PFunc_JustTimeAnimate() {
  if (THemGraph* graph = ShownGraph()) graph->DrawTimeCursor();
}

int32_t HemAutoSaveSeconds() {
  GraphPeriodicWork& w = *kPeriodicSlot;
  if (!w.autoSaveDecided) {
    w.autoSaveDecided = true;
    w.autoSaveSeconds = 60 * HemAutoSaveMinutes(ProfileReadInt("настройка", "АвтосохранениеГИД", 5),
                                                IsUnattendedRun(), &AskToKeepAutoSave);
  }
  return w.autoSaveSeconds;
}

void PFunc_ArchiveWork() {
  if (!HEM_global().graphOn) return;
  GraphPeriodicWork& w = *kPeriodicSlot;
  const int32_t interval = HemAutoSaveSeconds();
  const int32_t now = Now();
  if (!w.archiveStarted) {
    w.archiveStarted = true;
    w.archiveLast = now;
  }
  if (now - w.archiveLast < interval) return;
  HEM_global().SaveAll(true);
  w.archiveLast = now;
}

void PFunc_ArchiveHours() { HEM_global().SaveAll(false); }

void PFunc_WipeOldest() {
  THemGlobal& g = HEM_global();
  if (!g.graphOn || !Leading()) return;
  const time_t now = Now();
  HemTrimVector(g.vReal, now);
  HemTrimVector(g.vASOUP, now);
  plat::CompactHeap();
}

void SetWindowStateSaving(void (*save)()) { g_saveWindowState = save; }
bool WindowStateSavingInstalled() { return g_saveWindowState != nullptr; }

void PFunc_AutoSaveWindowState() {
  if (!g_saveWindowState) SystemFailureAt("A", "PFunc_AutoSaveWindowState", __LINE__);
  g_saveWindowState();
}

void HemContinueThreads() {
  THemGlobal& g = HEM_global();
  if (!g.graphOn || !Leading()) return;
  // Every mode but the field equipment's simulates the stations.
  g.ContinueThreads(Now(), &SpyStationTracked, ExchangeMode() != Exchange::Field);
  // The accountable threads that wait for their marks get them.
  HemAccountTakeMarkedThreads(g);
}

void PFunc_NewChange() {
  // A catalogue that cannot be written waits for its box.
  Ap70CheckCatalogue();
  THemGlobal& g = HEM_global();
  if (g.graphWindow && g.graphWindow->IsWindow() && (g.options2 & NORM_SHOW)) g.graphWindow->Invalidate(true);
  constexpr uint32_t kFixedRecalcRange = 0x100;
  const time_t now = Now();
  tm local{};
  localtime_r(&now, &local);
  if ((local.tm_hour == 8 || local.tm_hour == 20) && !(g.options & kFixedRecalcRange))
    HemShiftBounds(now, g.accountFrom, g.accountTo, 8);
}

void PFunc_ChangePredictByTime() {
  THemGlobal& g = HEM_global();
  if (!g.graphOn || !Leading() || !(g.options & kHemModeForecastLink)) return;
  GraphPeriodicWork& w = *kPeriodicSlot;
  const int32_t interval = g.forecastIntervalSeconds;
  const int32_t now = Now();
  if (!w.predictStarted) {
    w.predictStarted = true;
    w.predictLast = now - interval - 1;
  }
  if (now - w.predictLast < interval) return;
  w.predictLast = now;
  StartForecast();
}

void PFunc_AnaliseGraphSection() {
  GraphPeriodicWork& w = *kPeriodicSlot;
  const int32_t now = Now();
  if (!w.joinStarted) {
    if (!SettingsKnown()) return;
    w.joinStarted = true;
    w.joinInterval = ProfileReadInt("настройка", "ИнтервалАвтосклейки", 60) * 60;
    w.joinLast = now;
  }
  if (now - w.joinLast < w.joinInterval || !(HEM_global().options & AUTO_STIKED)) return;
  w.joinLast = now;
  StartAnalizeTrainInfo();
}

void PFunc_ClearLGKDatabase() {
  GraphPeriodicWork& w = *kPeriodicSlot;
  if (!w.lgkRead) {
    if (!SettingsKnown()) return;
    w.lgkRead = true;
    w.lgkConnect = ProfileReadBool("dbLGK", "connect", false);
    w.lgkHours = ProfileReadInt("dbLGK", "хранение_локальной_базы", 24);
  }
  if (!w.lgkConnect) return;
  const int32_t now = Now();
  if (w.lgkLast + int64_t(w.lgkHours) * 3600 >= now) return;
  w.lgkLast = now;
  LgkDatabaseClear(w.lgkHours);
}

void PFunc_AnalizeGIDOutput() {
  if (!HEM_global().graphOn) return;
  HEM_global().RefreshAccounting(Now());
  HemWriteAnalysisFile();
}

// The shift file of the shared folder replaces the executed graph when it
// changed (nothing without the folder setting).
void NetHem_Refresh() { HEM_global().NetHemRefresh(); }

// The pass over the graph's identification queue.
void HEM_identify() { HemIdentifyPending(-1); }

// The channel protocol window, when one is open, gets the outside graph
// link's status (when the link serves stations) and the channel report,
// without the channels' lines while a black box replays through them.
void PFunc_ProtUart() {
  ZProtUart* window = ZProtUart::Open();
  if (!window) return;
  std::string text;
  if (!TheExtIoLink().Stations().empty()) text = ExtIoStatusText();
  text += UartChannelReport(!BlackBoxReplay());
  window->SetText(text);
}

// Tasks whose owners come later.
void PFunc_ArchiveGame() {}
void PFunc_SeriousErrorShow() {}
void PFunc_AutoRestartHbx() {}
void PFunc_Spy_Ext_Process_Ask() {}
