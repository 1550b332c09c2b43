// The application object: start-up, message loop and shut-down.
#include "app/VelApp.h"

#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTrainInfo.h"
#include "BlackBox/CopyBBXDialog.h"
#include "Dspr/DispPrik.h"
#include "Dspr/WarningApply.h"
#include "Net/GameSaver.h"
#include "Net/NetShell.h"
#include "Simulate/TQueueQuery.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "AppFrame.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "HemWindow/HemWindows.h"
#include "Lgk/FaultManager.h"
#include "Lgk/LgkSynchroniser.h"
#include "Lgk/FullFaultList.h"
#include "Tu/LogicControlLog.h"
#include "Tu/TuProtocol.h"
#include "ExtIo/OutsideLinks.h"
#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoDialogs.h"
#include "Net/GameSaver.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/NetShell.h"
#include "Net/ParticipantManager.h"
#include "Net/Pupil/Authentication.h"
#include "Net/Pupil/ClientConnecting.h"
#include "Net/Transfer/GameFolder.h"
#include "Net/RoleAssignment.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "Net/Transfer/TrnKeywords.h"
#include "Net/TransferServer/TeacherTransfer.h"
#include "Prd/ForecastWorker.h"
#include "com/Pickwell.h"
#include "Operator/SetunMonitors.h"
#include "Operator/ExternalArmLauncher.h"
#include "Operator/SystemClock.h"
#include "Operator/SecuringQuestion.h"
#include "Operator/UnitDialogBase.h"
#include "Simulate/ModelLock.h"
#include "Simulate/TQueueQuery.h"
#include "Uart/ChannelSet.h"
#include "app/BoundedWait.h"
#include "app/LoadAll.h"
#include "com/Tallyhold.h"
#include "platform/codepage.h"
#include "frame/AppCommands.h"
#include "frame/Clock.h"
#include "frame/CommandTable.h"
#include "frame/ModelHooks.h"
#include "frame/Printers.h"
#include "frame/ReportTables.h"
#include "Simulate/SimulationStep.h"
#include "Spy/SpyInfoCentreReplay.h"
#include "interlocking/Topology.h"
#include "platform/files.h"
#include "movement/TransitImage.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/autorestart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "Se/ObjectTable.h"
#include "Station/StationShell.h"
#include "shell/CommandLine.h"
#include "Net/NxConn.h"
#include "Net/TimeSync.h"
#include "shell/ExchangeMode.h"
#include "shell/MainTick.h"
#include "shell/Notifications.h"
#include "shell/ShellSettings.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/preload.h"
#include "wl/rpcdialog.h"
#include "wl/testing.h"
#include "wl/timedbox.h"
#include "wl/uicp.h"

namespace {

TVelApp* g_velApp = nullptr;
PupilLeaveCall g_pupilLeave = nullptr;
std::atomic<bool>* g_stopFlag = nullptr;

// A pupil's close: the teacher's server records the leave and logs the
// participant off. A server that is gone has nobody to tell.
void TellServerPupilLeaves(int32_t participantId) {
  try {
    model::rpcaddPupilEvent(participantId);
    model::rpclogoffPupil(participantId, 0, "");
  } catch (const std::exception& e) {
    LogError("Выход рабочего места не сообщён серверу: %s", e.what());
  }
}

constexpr unsigned kRunLimitTimer = 2;
constexpr unsigned kStopFlagTimer = 3;
// A stop asked for by a signal is seen within a second: nobody watches that
// delay, and a longer poll wakes the idle program less often.
constexpr unsigned kStopFlagPollMs = 1000;
// The calls in the model's routines at the shut-down end with the results
// database's calls they make.
constexpr uint32_t kRpcServerCloseWaitMs = 10000;

// The start-up's boxes are topmost; their texts are the program's own
// (1251) and are shown in the interface's code page. Nobody reads them in
// an unattended run: serious.err keeps them.
void StartupBox(const char* text, const char* caption, unsigned icon) {
  if (IsUnattendedRun()) LogError("%s: %s", caption, text);
  wl::MessageBox(wl::kNoHandle, Cp1251ToUi(text).c_str(), Cp1251ToUi(caption).c_str(),
                 wl::MB_OK | icon | wl::MB_TOPMOST);
}

void TeamModeFromSettingsIfZero() {
  if (CurrentTeamMode().Mode == 0) SetTeamMode(TeamModeFromSettings());
}

// Creates an in-process object by its ProgID.
HRESULT CreateByProgId(const char* progId, com::ComPtr<IUnknown>& out) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, out.PutVoid());
}

std::string ReadDatabasePassword() {
  std::ifstream in(plat::UserConfigFolder() / "vel-db.pass", std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The exit status of the close under way: 0, or the status of the close
// after the server was lost.
int g_closeStatus = 0;

void ServerLostClose(int status) {
  g_closeStatus = status;
  RequestAppClose();
}

// A hidden child of the main frame: the frame asks its children whether it
// may close, so the application's CanClose is asked through it; when the
// frame is destroyed the message loop ends. It also carries the timers of a
// run without anyone at the screen.
class TCloseGuard : public wl::TWindow {
 public:
  explicit TCloseGuard(wl::TWindow* frame) : wl::TWindow(frame, nullptr) { Attr.Style = wl::WS_CHILD; }
  bool CanClose() override { return g_velApp ? g_velApp->CanClose() : true; }
  void CleanupWindow() override {
    wl::TWindow::CleanupWindow();
    if (g_velApp) g_velApp->Quit(g_closeStatus);
  }
  void EvTimer(unsigned timerId) override {
    if (timerId == kRunLimitTimer) {
      KillTimer(kRunLimitTimer);
      if (g_velApp) g_velApp->FinishUnattendedRun();
      RequestAppClose();
    } else if (timerId == kStopFlagTimer) {
      if (g_stopFlag && g_stopFlag->load()) {
        KillTimer(kStopFlagTimer);
        RequestAppClose();
      }
    }
  }
};

// The program ends its game itself: a pupil's server ended the game (its
// connection is gone), or the automatic scrolling reached its end time. In
// an unattended run that is the run's proper end, as when its time is up,
// not a close before its time (a signal, the window closed by hand).
void GameEndClose() {
  if (g_velApp && g_velApp->Unattended().runSeconds > 0) g_velApp->FinishUnattendedRun();
  RequestAppClose();
}

}  // namespace

TeamLinkState& TeamLink() {
  static TeamLinkState state;
  return state;
}

void SetPupilLeaveCall(PupilLeaveCall call) { g_pupilLeave = call; }
void SetStopRequestFlag(std::atomic<bool>* flag) { g_stopFlag = flag; }

TVelApp* VelApp() { return g_velApp; }

DEFINE_RESPONSE_TABLE1(TVelApp, wl::TApplication, wl::EvAppCommand(kCmExit, &TVelApp::CmExit))

TVelApp::TVelApp() : wl::TApplication("vel"), autoSave_(std::make_unique<PeriodicCountdown>(300, 35)) {
  g_velApp = this;
  ClearServerAddress();
  SetTeamMode(0);
  std::srand(100);
  SetAppCloseRequester(&GameEndClose);
  SetServerLostExit(&ServerLostClose);
  InstallDriverMessageWindows();
}

TVelApp::~TVelApp() {
  // The machine's clock and time zone back before the outside programs go.
  if (ExternalArmLauncher::Instance().Started()) {
    TheSystemClock().RevertTimeZone();
    ExternalArmLauncher::Instance().Stop();
  }
  // A layout over LocoNet is switched off while its channel still runs.
  LayoutShutdown();
  // The outside links' threads end before the channels some of them use.
  OutsideLinksStop();
  UART_ChannelSet::Shutdown();
  teacherTransfer_.reset();
  SetSaveGameDialog(nullptr);
  gameSaver_.reset();
  DeleteMainFrame();
  DestroyWindowStateStore();
  SetParticipantController(nullptr);
  TeamLink().controller.Reset();
  TeamLink().reports.Reset();
  if (comInitialised_) CoUninitialize();
  SetAppCloseRequester(nullptr);
  if (g_velApp == this) g_velApp = nullptr;
}

void TVelApp::SetArguments(const std::vector<std::string>& args, const std::string& commandLine) {
  args_ = args;
  commandLine_ = commandLine;
}

int TVelApp::Run() {
  try {
    if (!initialised_) InitInstance();
  } catch (const StartupEnd& end) {
    return end.status;
  }
  int status = 0;
  messageLoopEntered_ = true;
  try {
    status = wl::TApplication::Run();
  } catch (const std::exception& e) {
    Error(e);
  }
  status = TermInstance(status);
  if (status == 0 && !unattended_.screenshotPath.empty() && !screenshotSaved_ && !screenshotFailed_) {
    // The run closed before its time (a signal, the window closed): the
    // picture it was asked for does not exist.
    screenshotFailed_ = true;
    const std::string line = "vel: " + plat::ToUtf8("Снимок главного окна не сделан: программа закрылась раньше срока") + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    LogError("Снимок главного окна не сделан: программа закрылась раньше срока");
  }
  return status == 0 && screenshotFailed_ ? kScreenshotFailedStatus : status;
}

void TVelApp::SaveUnattendedScreenshot() {
  const std::string& path = unattended_.screenshotPath;
  wl::TWindow* main = MainFrameWindow();
  // The telecontrol bars and command windows over the main window show too.
  if (main && wl::testing::SaveScreenshotWithTopLevels(*main, path)) {
    screenshotSaved_ = true;
    return;
  }
  screenshotFailed_ = true;
  // The path is the argument as given (UTF-8), the text the program's own.
  const std::string line = "vel: " + plat::ToUtf8("Не сохранить снимок главного окна в ") + path + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  LogError("Не сохранить снимок главного окна в %s", plat::FromUtf8(path).c_str());
}

void TVelApp::FinishUnattendedRun() {
  if (unattendedRunFinished_) return;
  unattendedRunFinished_ = true;
  if (!unattended_.screenshotPath.empty()) SaveUnattendedScreenshot();
  // No one has opened the menu of this run: the trace keeps what it would
  // have shown.
  TraceMainMenuState();
  TraceSimulatedSeconds();
  TraceTrainGraphThreads();
  TraceJoiningTotals();
  TraceWarningsTable();
  TraceTrainGraphLink();
  TraceTrainGraphWindow();
  TraceFaults();
  TraceTuProtocol();
  TraceClientTable();
}

void TVelApp::Error(const std::exception& e) { RaiseErrorFmt("Исключение: %s", e.what()); }

void TVelApp::InitInstance() {
  initialised_ = true;
  // 1. The clock exists already (the entry made it before any thread).
  GameClock::Instance();
  AutoRestart::Instance().Init(args_);
  AutoRestart::ConnectToFatalStop();
  // 2. COM for multithreaded use. Process security and the custom-control
  // library of the original platform have no counterpart here.
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    comInitialised_ = true;
  } else {
    StartupBox("Не удалось инициализировать библиотеку Component Object Model(COM)!\nОбратите внимание тех.поддержки.",
               "Внимание!", wl::MB_ICONEXCLAMATION);
  }
  // 5. Start-up may take long.
  watchdog_.armed = 0;
  // 7., 8.
  ParseCommandLine(commandLine_.c_str());
  // The event protocol's lines come from the language dictionary; their
  // formats are registered before the first pack loads, so that the
  // dictionary checks them against the arguments the protocol passes.
  for (const EventProFormat& format : EventProFormatIds()) RegisterResourceFormat(format.id, format.signature);
  ProcessEventProHooks().resourceText = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
  SetLanguageByName("");
  // 9. to 15.
  StartTeamLink();
  // Fault protocols sign with the logged-on participant's surname.
  InitFaultUserIdentity(TeamLink().reports.Get(), TeamLink().participantId);
  // 16.
  CheckListedFiles();
  // 17.
  char language[32] = {};
  ProfileReadString("настройка", "Язык", "", language, sizeof language);
  SetLanguageByName(language);
  // 18.
  auto* preload = new CPreLoadWindow(nullptr, kStartProgressDialogId, LanguageModule());
  CPreLoadWindow::SetTimingSetting([] { return ProfileReadBool("отладка", "КонтрольВремениЗагрузки", false); });
  CPreLoadWindow::SetTraceSink([](const char* line) { DebugTrace().PrintText(line); });
  CPreLoadWindow::SetTickSource(&plat::GetTickCount);
  // The layout's calibration measures a locomotive's passages on the same
  // monotonic clock.
  CLocoCalibrationDlg::SetTickSource(&plat::GetTickCount);
  preload->Create();
  preload->Show(wl::SW_SHOW);
  CPreLoadWindow::Instance = preload;
  // The model's lower libraries reach the layers above through these hooks
  // from the first station file they read.
  InstallModelHooks();
  // The dispatcher orders print on the program's printer of kind 2, and only
  // under this application: the source is installed here, nowhere else.
  SetOrderPrinterSource([]() -> wl::TPrinter* { return GetPrinterFor(2); });
  // Every printout of the train graph's applications gets its tables.
  InstallReportTables();
  // The logic-control log's file and settings come before the station files.
  InitLogicControlLog();
  // 19. to 21. The game begins with the station files.
  game_ = std::make_unique<ModelState>();
  LoadStationFiles(MncFolder(), false);
  // The store is loaded from its file unless the station files carry a
  // control-panel extension; the station model tells that once it exists.
  CreateWindowStateStore(true);
  ModelLock::Instance().CreateOwned();
  ConnectModelLockToLoop();
  // A black-box copy keeps the watchdog fed while it works in idle time.
  SetCopyBBXHeartbeat(&RefreshHeartbeat);
  // 22.
  InitMainWindow();
  MoveFrameToStartRect();
  // 25.
  LoadAll();
  // A "Setun" desk opens the windows of its monitors once, now that the
  // main window and the panel descriptions are there.
  SetSetunMainWindow(MainFrameWindow());
  ArrangeSetunWindows();
  // The automatic save, once per game second on the game's task queue.
  TQueueQuery::Instance().Add(
      1,
      [](TQueueValue) {
        if (TVelApp* app = VelApp()) AutoSaveGameTick(app->Saver(), app->AutoSaveSchedule(), TQueueQuery::Now());
      },
      0, -1);
  // The ASOUP message store's upkeep; it drops old messages once the train
  // graph has been saved. The rolling-stock names are read once.
  TQueueQuery::Instance().Add(
      asoup_store::kUpkeepPeriod, [](TQueueValue) { AsoupStorePeriodicUpkeep(TQueueQuery::Now()); }, 0, -1);
  RpsCodesLoad();
  // 26., 27.
  TeamModeFromSettingsIfZero();
  RecordStartOfPlay();
  // 29.
  if (!StartMdiMainTimer()) SystemFailureAt("A", "velapp", 1242);
  // 30.
  if (wl::TWindow* main = MainFrameWindow()) main->Show(wl::SW_SHOW);
  // 31.
  if (!watchdog_.closing) watchdog_.armed = 1;
  // 32.
  CPreLoadWindow::Instance = nullptr;
  delete preload;
  // 33., 34.
  ActivateWindowStateStore();
  SetLoadedFrameStyle();
  // 35. The floating clock, where its placement left it (hidden on a
  // workstation with a control-panel extension).
  CreateClockWindow(MainFrameWindow(), PanelExtensionPresent());
  // 37., 38.
  if (ExternalArmLauncher::Instance().Launched())
    if (wl::TWindow* main = MainFrameWindow()) main->Show(wl::SW_HIDE);
}

void TVelApp::StartTeamLink() {
  const int mode = CurrentTeamMode().Mode;
  if (mode == 0) ParseStartArguments(commandLine_.c_str());
  // The settings file is known from here on: the shell's settings are read
  // once.
  ReadShellSettings();
  if (mode == 0) {
    TeamModeFromSettingsIfZero();
  } else {
    HRESULT hr = CoCreateInstance(CLSID_ReportsDBManager, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                  TeamLink().reports.PutVoid());
    if (FAILED(hr)) {
      wl::MessageBox(wl::kNoHandle, Cp1251ToUi("Не найден интерфейс для регистрации компоненты.\n").c_str(),
                     Cp1251ToUi("ReportsDBManager::Ошибка при регистрации COM").c_str(), wl::MB_OK | wl::MB_TOPMOST);
      TeamLink().reports.Reset();
    }
  }
  if (CurrentTeamMode().ServerSide) StartServerSide();
  else if (CurrentTeamMode().Mode == 2) StartPupil();
}

void TVelApp::StartServerSide() {
  if (TeamLink().reports) {
    com::ComPtr<IDBCommon> common;
    if (SUCCEEDED(TeamLink().reports.As(common))) {
      I4 address = static_cast<I4>(TeamLinkHosts().databaseAddress);
      TeamLink().databasePassword = ReadDatabasePassword();
      std::vector<UI1> pass(TeamLink().databasePassword.begin(), TeamLink().databasePassword.end());
      pass.push_back(0);
      const HRESULT linked = common->Link(&address, pass.data(), static_cast<I4>(pass.size()));
      std::fill(pass.begin(), pass.end(), 0);
      if (linked == S_FALSE) SystemFailureText("Ошибка подключения к базе MySQL!");
    }
  }
  // Another instance holding the endpoint ends this one here.
  RpcServerStart(size_t{Settings().RpcBufferCapMiB()} << 20, Settings().RpcIdleSeconds());
  SetExchangeMode(Exchange::Server);
  com::ComPtr<IUnknown> controller;
  if (FAILED(CreateByProgId(kNSControllerIndependentProgId, controller))) {
    StartupBox("Не найден интерфейс для регистрации компоненты.\nСледствием данной ошибки является отсутствие работы "
               "имитационного тренажёра.\nДля исправления ошибки обратитесь в службу тех.поддержки.",
               "Ошибка при регистрации компоненты Orchestrix", wl::MB_ICONERROR);
    throw StartupEnd{kMissingComponentStatus};
  }
  // The controller serves the games of this workstation: it gets the
  // reports object (none when it could not be made) and whether the
  // workstation is the local trainer.
  if (com::ComPtr<IGeneralInformator> informator; SUCCEEDED(controller.As(informator))) {
    IUnknown* reports = TeamLink().reports.Get();
    informator->Init(&reports, nullptr, 0, CurrentTeamMode().Mode == 3 ? 1 : 0);
  }
  // The application holds the only reference: the controller's storage
  // uses the reports object, so the controller goes before it.
  TeamLink().controller = std::move(controller);
  SetParticipantController(TeamLink().controller.Get(), TeamLink().reports.Get());
  gameSaver_ = std::make_unique<GameSaver>(TeamLink().controller.Get(), TeamLink().reports.Get());
  SetSaveGameDialog([](wl::TWindow* parent) { return RunSaveGameDialog(parent, VelApp() ? VelApp()->Saver() : nullptr); });
  const bool teacher = CurrentTeamMode().Mode == 1;
  if (CurrentTeamMode().LoginDialog && TeamLink().reports) {
    // The local trainer's participant logs on before the game; giving up
    // ends the program.
    AuthenticationDialog login(CurrentTeamMode().Mode, nullptr, TeamLink().reports.Get());
    const int result = login.Execute();
    if (result != AuthenticationDialog::kLoggedOn) {
      if (IsUnattendedRun()) EndUnattendedStart("Участник не вошёл в тренажёр");
      TermInstance(0);
      throw StartupEnd{0};
    }
    TeamLink().participantId = login.LoggedOnId();
  }
  teacherTransfer_ = std::make_unique<TeacherTransfer>();
  teacherTransfer_->StartPresence(TeamLink().reports.Get(), teacher ? 0 : TeamLink().participantId);
  if (teacher)
    teacherTransfer_->StartNotification(TeamLink().reports.Get(),
                                        ParticipantAddressText(ntohl(TeamLinkHosts().databaseAddress)));
  com::ComPtr<IUnknown> wizard;
  com::ComPtr<IPickwell> pickwell;
  if (FAILED(CreateByProgId(kNSPickwellProgId, wizard)) || FAILED(wizard.As(pickwell))) {
    StartupBox("Ошибка при инициализации библиотеки Pickwell.", "Ошибка", wl::MB_ICONSTOP);
    TermInstance(0);
    throw StartupEnd{kMissingComponentStatus};
  }
  GUID polygon{};
  const HRESULT chosen = pickwell->SelectGame(TeamLink().controller.Get(), TeamLink().reports.Get(), &polygon, 0, 0);
  pickwell.Reset();
  wizard.Reset();
  if (chosen != S_OK) {
    // No game was chosen: the program ends.
    TermInstance(0);
    throw StartupEnd{0};
  }
  TeamLink().selectedGame = polygon;
  // The game's files are this workstation's from here on: the loading pass
  // reads the game folder's composition and settings.
  if (!teacherTransfer_->GameChosen(teacher)) {
    StartupBox("Файлы игры не записаны в папку игры.", "Ошибка", wl::MB_ICONSTOP);
    TermInstance(0);
    throw StartupEnd{1};
  }
  // The game folder's settings are the ones in use from here on (the game
  // is served: "Имитация" says "сервер").
  ReadShellSettings();
}

void TVelApp::StartPupil() {
  SetExchangeMode(Exchange::Pupil);
  const TeamLinkAddresses hosts = TeamLinkHosts();
  // With "srv" the pupil hears its server alone from the first datagram on.
  SetRpcServerAddress(hosts.serverAddress);
  PupilConnectSetup setup;
  setup.server = ntohl(hosts.serverAddress);
  setup.notificationPort = AnnouncementPortOf(ntohs(hosts.serverPort));
  setup.reports = TeamLink().reports.Get();
  TeamLink().databasePassword = ReadDatabasePassword();
  setup.databasePassword = TeamLink().databasePassword;
  setup.unattended = IsUnattendedRun();
  // An unattended run waits for its game no longer than it would run.
  if (setup.unattended) setup.giveUpSeconds = static_cast<int>(unattended_.runSeconds);
  int result = 0;
  {
    CTrnClientConnecting dialog(setup);
    result = dialog.Execute();
    TeamLink().participantId = dialog.ParticipantId();
    if (result != wl::IDOK) dialog.StopHearProcess();
  }
  if (result == wl::IDOK) SetPupilLeaveCall(&TellServerPupilLeaves);
  if (result != wl::IDOK) {
    if (setup.unattended) EndUnattendedStart("Игра от сервера преподавателя не получена");
    TermInstance(0);
    throw StartupEnd{0};
  }
  // The game folder's composition and settings are this workstation's now.
  if (!UseGameFolderCompositions() || !UseGameFolderSettings()) {
    StartupBox("Файлы игры не записаны в папку игры.", "Ошибка", wl::MB_ICONSTOP);
    TermInstance(0);
    throw StartupEnd{1};
  }
  ReadShellSettings();
  int32_t game = 0;
  try {
    model::rpcgetCurrentGame(&game);
  } catch (const std::exception& e) {
    LogError("rpcgetCurrentGame: %s", e.what());
  }
  if (com::ComPtr<IDBGameManager> games; TeamLink().reports && SUCCEEDED(TeamLink().reports.As(games)))
    games->SetGameID(game);
}

void TVelApp::RecordStartOfPlay() {
  if (CurrentTeamMode().Mode == 0 || !TeamLink().reports) return;
  com::ComPtr<IDBGameManager> games;
  if (FAILED(TeamLink().reports.As(games))) return;
  const I8 now = GameClock::Instance().Now();
  if (CurrentTeamMode().ServerSide) games->PostInitializeBeginTime(now);
  if (CurrentTeamMode().ReportPainter) {
    // The teacher: the report painter learns the game, and the roles each
    // participant holds at the start of play are recorded.
    if (com::ComPtr<IDBPainter> painter; SUCCEEDED(TeamLink().reports.As(painter))) {
      painter->InitializeInformator();
      // Ctrl+R opens the report window over the painter's data.
      SetPlayersReportOpener([] {
        if (com::ComPtr<IDBPainter> p; SUCCEEDED(TeamLink().reports.As(p))) p->DrawReport();
      });
    }
    CParticipantManager manager;
    if (SUCCEEDED(manager.Attach())) {
      ParticipantAddress* pupils = nullptr;
      int32_t count = 0;
      if (SUCCEEDED(manager.pIPM->GetAllPupils(&pupils, &count)))
        for (int32_t i = 0; i < count; ++i) {
          // By address: the list of pupils need not follow the indices of
          // the participant records.
          tagPartData part{};
          int32_t at = -1;
          if (manager.pIPM->GetPupilByIP(pupils[i], &part, &at) == S_OK) TrnCheckRole(part);
        }
      CoTaskMemFree(pupils);
    }
  }
  games->SetCurrentTime(now);
}

void TVelApp::RecordEndOfPlay() {
  if (!TeamLink().reports) return;
  com::ComPtr<IDBGameManager> games;
  if (SUCCEEDED(TeamLink().reports.As(games))) games->PostInitializeEndTime(GameClock::Instance().Now());
}

void TVelApp::InitMainWindow() {
  if (mainWindowBuilt_) return;
  mainWindowBuilt_ = true;
  AppFrameHooks hooks{&MainTimerEvent, &RefreshHeartbeat, &DispatchNotification};
  if (!CreateMainFrame(*this, hooks)) SystemFailureAt("A", "velapp", __LINE__);
  SetNotificationTarget(MdiClientHandle());
  auto* guard = new TCloseGuard(MainFrameWindow());  // owned by the frame
  guard->Create();
  if (unattended_.runSeconds > 0) guard->SetTimer(kRunLimitTimer, static_cast<unsigned>(unattended_.runSeconds * 1000));
  if (g_stopFlag) guard->SetTimer(kStopFlagTimer, kStopFlagPollMs);
}

bool TVelApp::ProcessAppMsg(wl::TMsg& msg) {
  PreFilterIdleTick(MdiClientExists());
  return HelpPreFilter(msg);
}

bool TVelApp::IdleAction(long idleCount) {
  if (!workingFlagSet_ && messageLoopEntered_) {
    // The teacher's or the local trainer's game runs from here on: the
    // server now offers the logged-on pupils without roles a role selection
    // of their own. Idle turns of the start-up's modal loops do not count:
    // while the wizard's role page is open the teacher hands out the roles,
    // and a pupil's selection opened then would stay open over the roles
    // the teacher gave it.
    workingFlagSet_ = true;
    if (com::ComPtr<IGeneralInformator> informator; TeamLink().controller && SUCCEEDED(TeamLink().controller.As(informator)))
      informator->ActivateWorkingFlag();
  }
  TimeSyncPulse();
  return AppIdleAction(idleCount, wl::TApplication::IdleAction(idleCount));
}

void TVelApp::CmExit() {
  if (wl::TWindow* main = GetMainWindow(); main && main->IsWindow()) main->CloseWindow();
}

bool TVelApp::CanClose() {
  if (!closeRequested_) {
    // One confirmation at a time: a second close while it is open is "no".
    if (confirmOpen_) return false;
    confirmOpen_ = true;
    wl::TWindow* main = GetMainWindow();
    const std::string text = ResourceText(kCloseConfirmText).narrow, caption = ResourceText(kCloseConfirmCaption).narrow;
    const int answer = TimedMessageBox(main ? main->GetHandle() : wl::kNoHandle, text.c_str(), caption.c_str(),
                                       0x42034, kCloseConfirmSeconds, wl::IDNO, 0);
    confirmOpen_ = false;
    if (answer != wl::IDYES) return false;
  }
  if (GetMainWindow()) SaveWindowStates();
  // The floating clock's place and visibility, read again at the next start.
  if (PopupTimeWindow* clock = ClockWindow()) WriteClockPlacement(clock->Placement());
  if (CurrentTeamMode().Mode == 2 && g_pupilLeave) {
    // The teacher's server may not answer: the workstation closes anyway.
    const int32_t participant = TeamLink().participantId;
    PupilLeaveCall call = g_pupilLeave;
    if (!CallWithTimeout([call, participant] { call(participant); }, kPupilLeaveTimeoutMs))
      LogError("Сервер тренажёра не ответил на выход рабочего места за %u мс", kPupilLeaveTimeoutMs);
  }
  return CloseApplication();
}

bool TVelApp::CloseApplication() {
  watchdog_.armed = 0;
  watchdog_.closing = 1;
  // The unit dialogs' timers do no more periodic work.
  TBase_PE_Dlg::SetApplicationClosing(true);
  if (teacherTransfer_) teacherTransfer_->Closing();
  // A model that drives a physical layout keeps its units and switches for
  // the next run, and the results database keeps them with the game.
  SaveLayoutTransit();
  if (layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0)
    StoreLayoutTransit(TeamLink().reports.Get());
  NxConn_Shutdown();
  // The forecast's worker stops before the game it works on ends.
  ForecastShutDown();
  // The outside links stop here once they exist; the outside workstation
  // programs stop now.
  ExternalArmLauncher::Instance().Stop();
  return true;
}

int TVelApp::TermInstance(int status) {
  if (terminated_) return status;
  terminated_ = true;
  // From here no other thread enters the model: the threads stopped below
  // (the teacher's notification thread logging a pupil off) are refused
  // instead of waiting for the lock this thread holds while it joins them.
  ModelLock::Instance().Close();
  // The clock belongs to the main window: it goes first.
  DestroyClockWindow();
  DeleteMainFrame();
  ShutdownLanguage();
  switch (CurrentTeamMode().Mode) {
    case 1:
      RecordEndOfPlay();
      break;
    case 2: {
      if (!TeamLink().reports) return -1;
      com::ComPtr<IDBPupilManager> pupils;
      if (SUCCEEDED(TeamLink().reports.As(pupils))) pupils->CheckInPupil(TeamLink().participantId);
      break;
    }
    case 3:
      RecordEndOfPlay();
      break;
    default:
      break;
  }
  // The team threads stop before the controller goes; the logic-fault
  // synchroniser sends its stop record and is joined, and only then its
  // settings table and queue go.
  StopLgkSynchroniser();
  teacherTransfer_.reset();
  SetSaveGameDialog(nullptr);
  gameSaver_.reset();
  SetParticipantController(nullptr);
  TeamLink().controller.Reset();
  TeamLink().reports.Reset();
  // The information centre's replay lets its file go.
  SpyShutdown();
  ReleaseModelAtExit(ViewOnlyStart());
  UnloadTopology();
  // The owner lets the model go (other threads have been refused since the
  // shut-down began), and the model's interface closes: remote calls (the
  // pupils' log-offs as the game ends) are answered without their routines,
  // and the calls already in one are waited for, before the game's state
  // goes with the application; a call running then would run on that state
  // as it goes.
  ModelLock::Instance().ReleaseOwned();
  if (!RpcServerClose(kRpcServerCloseWaitMs))
    LogError("Вызовы сервера модели не завершились за %u мс", kRpcServerCloseWaitMs);
  return status;
}

void RequestAppClose() {
  TVelApp* app = VelApp();
  if (!app) return;
  app->SetCloseRequested();
  wl::TWindow* main = app->GetMainWindow();
  if (!main || !main->IsWindow()) {
    app->CloseApplication();
    return;
  }
  main->PostMessage(wl::WM_COMMAND, kCmExit, 0);
}
