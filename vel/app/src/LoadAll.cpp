// The loading pass and the operations the start-up runs around it.
#include "app/LoadAll.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "Dspr/Ap70Exchange.h"
#include "Operator/ApproachDirectory.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/Warnings.h"
#include "Hem/HemEvents.h"
#include "Hem/HemLoading.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemWindows.h"
#include "interlocking/ApproachRegistry.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/LayoutTrains.h"
#include "Lgk/FaultService.h"
#include "Net/ControlRights.h"
#include "Net/ModelServer.h"
#include "Net/NetLoading.h"
#include "Net/Pupil/WaitUsers.h"
#include "Net/GameStateSave.h"
#include "Net/Logon.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Net/TransferServer/ServerNotification.h"
#include "ProjectLinker/LinkStationProject.h"
#include "Se/Boards.h"
#include "Se/EventNames.h"
#include "Se/ExchangeFile.h"
#include "Se/ObjectTable.h"
#include "Se/PictureVectors.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "Se/Tracks.h"
#include "Simulate/ModelLock.h"
#include "Simulate/ScenarioInputs.h"
#include "Simulate/SimulationLoading.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/StationLoading.h"
#include "Spy/SpyInfoCentreReplay.h"
#include "StationWindow/StationMouse.h"
#include "Trn_window/FreightLoading.h"
#include "Trn_window/StationHeirs.h"
#include "Tu/ActiveStations.h"
#include "Tu/TuLoading.h"
#include "Tu/TuMenus.h"
#include "Tu/TuShell.h"
#include "Tu/TuSystem.h"
#include "Tu/TuToolBar.h"
#include "Uart/IpAddress.h"
#include "Uart/LinkWatch.h"
#include "ExtIo/OutsideLinks.h"
#include "interlocking/Blocks.h"
#include "interlocking/ControlModes.h"
#include "interlocking/RedCaps.h"
#include "interlocking/Topology.h"
#include "app/VelApp.h"
#include "frame/Clock.h"
#include "frame/EventSounds.h"
#include "frame/ToolBar.h"
#include "frame/MainFrame.h"
#include "platform/codepage.h"
#include "platform/sync.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/autorestart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "shell/CommandLine.h"
#include "shell/CycleStep.h"
#include "shell/DateTime.h"
#include "shell/ShellSettings.h"
#include "Lgk/LgkSynchroniser.h"
#include "shell/ExchangeMode.h"
#include "shell/Notifications.h"
#include "wl/preload.h"
#include "wl/msgbox.h"
#include "wl/mdi.h"
#include "wl/window.h"
#include "wl/uicp.h"

namespace {

// One line of the start-up progress window around a step of the pass: the
// line opens with the step's text (1251) and reports "OK" when the step
// returns. The subsystem that does the step may drive the line's gauge.
class LoadingStep {
 public:
  explicit LoadingStep(const char* text) : shown_(Cp1251ToUi(text)), step_(CPreLoadWindow::Instance, shown_.c_str(), 0) {}

 private:
  std::string shown_;  // outlives step_, which keeps a pointer to it
  PreLoadStep step_;
};

// One station code serves several pictures only with disjoint roles, one
// name and one axis; any other sharing stops the start with the report.
void CheckStationCodes() {
  StationHeaderList list;
  for (const StationCheck& checked : CheckedStations()) list.Headers.push_back(checked.Header);
  CheckDuplicateEsr(list);
  if (list.Messages.empty()) return;
  std::string report;
  for (const std::string& message : list.Messages) report += (report.empty() ? "" : "\n") + message;
  SystemFailureText(report.c_str());
}

// The settings' texts are compared without regard to case (1251 letters).
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    auto lower = [](unsigned char c) -> unsigned char {
      if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
      if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);  // А..Я
      if (c == 0xA8) return 0xB8;                                           // Ё
      return c;
    };
    if (lower(x) != lower(y)) return false;
  }
  return *a == *b;
}

void TeamModeFromSettingsIfZero() {
  if (CurrentTeamMode().Mode == 0) SetTeamMode(TeamModeFromSettings());
}

bool SimulationOrClientStep() {
  ExchangeStepFn step = ExchangeStep();
  return step == &SimulationStep || step == &PupilExchangeStep;
}

void PostExitToMainWindow() {
  if (TVelApp* app = VelApp())
    if (wl::TWindow* w = app->GetMainWindow(); w && w->IsWindow()) w->PostMessage(wl::WM_COMMAND, kCmExit, 0);
}


// The train-graph link's settings ("Запрос", "Полномочия"), before the
// peer exchange starts; a wrong list stops the start-up before any peer
// connects. Then the start-up check of the link.
void LoadTrainGraphLink() {
  HemNetInstallGraphLink();
  const HemNetRoute route = [](int32_t a, int32_t b) {
    // A workstation without a topology file (a classroom game's may have
    // none) knows no stations between the two: a range names its ends.
    if (!CurrentTopology()) return std::vector<int32_t>{a, b};
    return HemRouteBetween(a, b, [](int32_t x, int32_t y) { return TopologyFindPath(x, y); });
  };
  const HemListResult r = HemNetLoadLinkSettings(route, ExchangeMode() == Exchange::Server);
  if (!r.ok) SYSTEM_FAILURE_HERE(r.error.c_str());
  HemLinkStartCheck();
}

// The peer exchange reaches the GUI thread through the shell's notices; a
// pupil's workstation takes connections from its server alone.
void StartPeerExchange() {
  NxConnUpcalls up;
  up.postNotice = [](uint32_t message, const NxConnNotice& n) {
    return PostNxNotify(message, NxNotifyBlock{n.address, n.port, n.kind, n.value});
  };
  up.exchangeMode = &ExchangeMode;
  up.serverAddress = []() -> uint32_t { return CurrentTeamMode().Mode == 2 ? TeamLinkHosts().serverAddress : 0; };
  NxConn_SetUpcalls(up);
  // The times the exchange brings keep the train graph's view at the
  // current moment.
  ConnectTrainGraphToTimeSync();
  NxConn_Init();
}

// A workstation that runs its model without a team role serves the model's
// procedures to the tools of this machine when its settings say where
// (loopback, or the address they name); a teacher or local trainer has
// opened its endpoint on every address already, and a pupil runs no model.
void OpenLocalModelEndpoint() {
  const std::string& text = Settings().LocalRpcEndpoint();
  if (text.empty() || RpcServerStarted() || ExchangeMode() == Exchange::Pupil) return;
  const IpAddress where(text);
  if (!where.Valid()) {
    DebugTrace().PrintFmt("Адрес_Сервера_RPC=%s: адрес не распознан, сервер модели не открыт", text);
    return;
  }
  const uint32_t address = ntohl(where.Address());
  const uint16_t port = where.Port() != 0 ? ntohs(where.Port()) : kModelEndpoint;
  const size_t bufferCap = size_t{Settings().RpcBufferCapMiB()} << 20;
  if (RpcServerStartOn(address, port, bufferCap, Settings().RpcIdleSeconds()) == 0) {
    ModelLock::Instance().SetServesLocalTools(true);
    std::string host, portText;
    IpAddress::Split(text, host, portText);
    DebugTrace().PrintFmt("Сервер модели открыт: адрес %s, порт %u", host, static_cast<unsigned>(port));
  }
}

// The stations' titles as the siding windows' captions show them, each with
// whether this workstation may operate the station (the run's summary
// lists them).
void TraceStationTitles() {
  for (int32_t n = 1; n <= StationCount(); ++n)
    DebugTrace().PrintFmt("Заголовок станции: %s; управление: %s", StationTitle(StationRecordByIndex(n)).c_str(),
                          HasControlRights(n) ? "да" : "нет");
}

}  // namespace

int32_t LoadingFlag() { return LoadingInProgress() ? 1 : 0; }

bool StartClock() {
  const ShellSettings& settings = Settings();
  const bool keyStep = settings.KeyStepMode();
  SetKeyStepMode(keyStep);

  int32_t speed = 1;
  if (const int32_t factor = settings.TimeSpeedFactor(); factor >= 0) {
    if (factor > GameClock::kMaxSpeed)
      SystemFailureFmt("Допустимое ускорение времени 0..10 AMBRIN.INI время=%s", settings.TimeText());
    speed = factor;
  }

  GameClock& clock = GameClock::Instance();
  bool paused = false;
  char start[32] = {};
  char replay[32] = {};
  ProfileReadString("настройка", "Начало", "", start, sizeof start);
  ProfileReadString("настройка", "ЛК", "", replay, sizeof replay);
  bool haveStart = false;
  int32_t startTime = 0;
  if (EqualNoCase(start, "<StartBbx>") && EqualNoCase(replay, "повтор")) {
    // A start that replays the black box begins at game time 1.
    haveStart = true;
    startTime = 1;
  } else {
    // A time without a date is a time of today.
    time_t now = std::time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    const int used = ParseDate(start, t);
    const int usedTime = ParseTimeOfDay(start + used, t);
    if (used > 0 || usedTime > 0) {
      t.tm_isdst = 0;
      haveStart = true;
      startTime = static_cast<int32_t>(std::mktime(&t));
    }
  }
  if (haveStart) {
    clock.Set(startTime, speed);
    SetClockStartTime(startTime);
    if (!keyStep) {
      clock.Pause();
      paused = true;
    }
  }

  clock.Tick(false);
  if (keyStep) {
    clock.StepForward();
    speed = 1;
  }
  const int32_t taken = clock.Now();
  if (paused) {
    clock.Resume();
    clock.Set(taken, speed);
    SetClockStartTime(taken);
    clock.Pause();
    return true;
  }
  if (!keyStep) clock.Set(taken, speed);  // a frozen clock stays frozen
  SetClockStartTime(taken);
  return false;
}

void LockSystemProtocol() {
  const int32_t keep = SystemProtocolKeepTime();
  const std::string path = SystemProtocolPath();
  bool claimed = false;
  try {
    claimed = AcquirePathMutex(path.c_str(), '\xDE');
  } catch (const std::system_error& e) {
    SystemFailureFmt("Не открыть файл протоколов '%s' (%s)", path, std::string(e.what()));
  }
  if (!claimed) SystemFailureText("Программа уже запущена (захвачен system.pro)");

  EventPro& protocol = EventPro::Instance();
  int error = 0;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    error = protocol.Open(path, "QZ SystemPro", keep);
    if (error == 0) break;
    if (attempt < 10) plat::Sleep(1000);
  }
  if (error != 0) SystemFailureFmt("Не открыть файл протоколов '%s' (ошибка %lXh)", path, static_cast<unsigned long>(error));

  // The program-start event.
  protocol.Add(MakeEventBody(kEventSystem, 0));
  protocol.Flush();
}

void LoadStationFiles(const std::string& compositionFile, bool clientSettings) {
  // A display workstation without stations ("--.mnc") reads no composition.
  if (ViewOnlyStart()) return;
  if (compositionFile.empty()) SystemFailureFmt("Отсутствует композиция %s.", compositionFile);
  FILE* f = std::fopen(plat::ToUtf8(compositionFile).c_str(), "rb");
  if (!f) SystemFailureFmt("Отсутствует композиция %s.", compositionFile);
  std::fclose(f);
  {
    LoadingStep step("Загрузка станций");
    // The composition reader takes the store folder's single-instance lock
    // and opens the record store from the composition's store section.
    ReadStationComposition(compositionFile, clientSettings);
    // The telecontrol tables follow the format of each station after the
    // first, in file order.
    const std::vector<StationRecord>& stations = StationTable();
    for (size_t i = 1; i < stations.size(); ++i) AdaptTeleControlTables(stations[i].Format);
  }
  // The object table shows progress lines of its own.
  BuildEventTextTable(RecordStoreInitialisedEmpty());
  LoadObjectTable(ReadMainIniFlag());
  // The speed warnings' span table from the approach sections just read.
  BuildSpanTable();
  // The stations' approaches lie at the ends of those spans.
  BuildApproachDirectory();
  // The pictures' masks become outline polygons, at a fresh start only.
  if (!ReadMainIniFlag()) VectoriseComposition();
  ComputeExportFlags();
  // The event protocol names objects and stations from the model.
  InstallEventProNames();
}

void CheckListedFiles() {
  char value[260] = {};
  ProfileReadPath("настройка", "ЗвонокВзреза", "???", value, sizeof value, false);
  if (value[0] == '\0' || std::strcmp(value, "???") == 0) return;
  FILE* f = std::fopen(plat::ToUtf8(value).c_str(), "rb");
  if (f) {
    std::fclose(f);
    return;
  }
  std::string text = "В файле \"" + ProfileFilePath() + "\"\nуказаны несуществующие файлы:\n[настройка] ЗвонокВзреза = " + value;
  SystemFailureText(text.c_str());
}

bool AskRestoreOtherVersion(const std::string& fileVersion) {
  // A start with nobody at the screen never restores another version's file.
  if (const TVelApp* app = VelApp(); app && app->Unattended().runSeconds > 0) return false;
  return wl::MessageBox(wl::kNoHandle, Cp1251ToUi(gamestate::VersionQuestion(fileVersion)).c_str(),
                        Cp1251ToUi(gamestate::kVersionCaption).c_str(), wl::MB_YESNO | wl::MB_ICONERROR) == wl::IDYES;
}

void LoadAll() {
  SetLoadingInProgress(true);
  SetExchangeMode(Exchange::Field);
  {
    LoadingStep step("Список станций с кодами ЕСР");
    RegisterOrdEsrCreator();
    StationNamesList::Instance().Load();
  }
  {
    LoadingStep step("Права пользователей");
    BuildUserTable();
  }
  const bool paused = StartClock();
  LockSystemProtocol();
  TeamModeFromSettingsIfZero();
  LoadTopology();  // its own progress line, once the file has passed its check

  if (ViewOnlyStart()) {
    {
      // A view-only start reads no number boards.
      LoadingStep step("ГИД: настройки и сетевое состояние");
      LoadTrainGraphLink();
      HemReadSettings(0);
      BuildMainMenus();
      HemApplyRestoredWarnings(0);
      StartPeerExchange();
    }
    if (paused) GameClock::Instance().Resume();
    if (!KeyStepMode()) AutoRestart::Instance().SetArmed(true);
    SetLoadingInProgress(false);
    return;
  }

  {
    LoadingStep step("Телеуправление");
    // Every station starts active, with no change of activity pending.
    SetAllStationsActive();
    InitTelecontrol();
  }
  SelectExchangeMode();
  LoadTrainGraphLink();
  // The dispatching system's file exchange takes its settings with the
  // channels'.
  Ap70Init();
  ReadMouseControlSetting();
  {
    LoadingStep step("Каналы межмашинного обмена");
    PreparePeerChannels();
  }
  int32_t numberBoards = 0;
  {
    LoadingStep step("Табло номеров поездов");
    numberBoards = ReadNumberBoards(ReadMainIniFlag());
  }
  {
    LoadingStep step("Макет и пульт");
    BuildLayoutModel();
    TVelDecMDIFrame* frame = VelMainFrame();
    LocoPopupMenu(frame ? frame->GetMenu() : nullptr);
  }
  if (SimulationOrClientStep()) {
    LoadingStep step("Моделирование");
    SimulationLoadingStep(ExchangeStep() == &SimulationStep);
    // The simulation's start re-applies the speed warnings of the default
    // warnings file; a workstation that does not simulate reloads them
    // after the telesignal polling instead (below).
    if (ExchangeStep() == &SimulationStep) WarningsReloadFromLog();
  }
  {
    LoadingStep step("Звуки событий");
    PrepareEventSounds();
  }
  {
    LoadingStep step("Межмашинный обмен");
    StartPeerExchange();
    // The server opens the connections to its pupils: they listen, it calls.
    if (ExchangeMode() == Exchange::Server) ConnectParticipantsPeerExchange();
  }
  {
    LoadingStep step("Сетевой запуск");
    NwStartupDialogs();
    // The partners of the exchange come first; giving up ends the program.
    if (!RunWaitUsersDialog(TeamLink().participantId)) {
      // An unattended run whose close came during the wait did not play.
      if (IsUnattendedRun()) EndUnattendedStart("Партнёры обмена станционной памятью не подключились");
      throw StartupEnd{0};
    }
  }
  {
    LoadingStep step("Инициализация моделирования");
    const bool layoutOrPanel =
        layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0;
    InitSimulation(ExchangeMode() == Exchange::Field, layoutOrPanel);
    SimTimings::Instance().Fill();
  }
  {
    LoadingStep step("Меню главного окна");
    HemReadSettings(numberBoards);
    // The train graph starts with every watched station's link lost; the
    // link watch reports each as it comes up.
    UartReportAllLost();
    BuildMainMenus();
  }
  SetNextWarningMoment(kNoDueWarning);
  CycleStep();
  if (IsSimulatorMode()) {
    LoadingStep step("Загрузка описание ПНП");
    LoadFreightDescriptions();
  }
  if (ExchangeStep() == &SimulationStep) {
    LoadingStep step("Депо, тупики и начальное движение");
    LoadDepotsAndSidings();
    LoadInitialMovementState();
  }
  // The haul signals show the block sections as the lesson's units left them.
  RefreshBlockSets();
  {
    LoadingStep step("Объекты станций");
    BindCountersAndSwitchLocks();
    ComputeExportFlags();
    CheckStationRoles();
    CheckStationCodes();
    InitStationControlModes(false);
    // Trains that stand on approaches already ring their stations.
    ApproachRegistry::Instance().CheckAtLoad();
  }
  // The station project linker, when [отладка] "DIRinOEC" names a project:
  // the stations, their objects and the command windows are loaded now.
  LinkStationProject();
  {
    LoadingStep step("Файл обмена объектами");
    ExchangeFile::Instance().Create();
  }
  {
    LoadingStep step("Опрос телесигнализации");
    SelectTuStation(1);
    StartTelesignalPolling();
    // The station bar, when its option is on, over the main window's client;
    // the tool bar's indicator, when its option is on.
    wl::PostCall([] {
      UpdateStationTuMenu(SeGlobal().MainWindow());
      SetTuToolBar(VelToolBar());
      UpdateTuToolBarIndicator(TheTuSystem());
    });
  }
  {
    LoadingStep step("Логический контроль");
    StartLogicFaultControl(Settings().LgkConnect());
  }
  if (ExchangeStep() == &SimulationStep) {
    LoadingStep step("Служба неисправностей");
    StartFaultService(TeamLink().reports.Get());
    ScenarioInputsLoad();
    if (ReadMainIniFlag()) RestoreGameStateFromSettings(AskRestoreOtherVersion);
  } else {
    LoadingStep step("Предупреждения");
    WarningsReloadFromLog();
  }
  {
    LoadingStep step("Предупреждения ГИД");
    HemApplyRestoredWarnings(numberBoards);
    // The warnings reloaded before the graph started have no marks yet.
    ProjectWarningsOnGraph();
  }
  // The information centre's recorded messages, from the game's time on
  // (their own line of the progress window when the file is there).
  SpyInfoCentreTest();

  bool keepPaused = false;
  if (ProfileReadBool("настройка", "ИгрВремя", false)) {
    GameClock::Instance().Pause();
    keepPaused = true;
  }
  if (paused && !keepPaused) GameClock::Instance().Resume();
  TraceStationTitles();
  SetLoadingInProgress(false);
  OpenLocalModelEndpoint();
  {
    // Each link of the chain starts only when none before it is used.
    LoadingStep step("Внешние связи");
    OutsideLinksStart();
  }

  const TVelApp* app = VelApp();
  // The red caps of the shown stations as the model holds them.
  if (!(app && app->CloseRequested()) &&
      (ExchangeStep() == &SimulationStep || ExchangeStep() == &PupilExchangeStep))
    RedCapList::Instance().SyncAllStations();
  if (app && app->CloseRequested()) PostExitToMainWindow();
}
