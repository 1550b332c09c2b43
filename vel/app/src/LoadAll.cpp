// The loading pass and the operations the start-up runs around it.
#include "app/LoadAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "Dspr/Warnings.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Simulate/SimulationStep.h"
#include "app/VelApp.h"
#include "frame/Clock.h"
#include "platform/codepage.h"
#include "platform/sync.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/autorestart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/opening.h"
#include "shell/CommandLine.h"
#include "shell/CycleStep.h"
#include "shell/DateTime.h"
#include "shell/ExchangeMode.h"
#include "wl/preload.h"
#include "wl/uicp.h"

namespace {

int32_t g_loading = 0;

// A part of the workstation that comes with a subsystem of its own: its line
// in the progress window reports "OK" and nothing else happens yet.
void PendingStep(const char* text) {
  const std::string shown = Cp1251ToUi(text);
  PreLoadStep step(CPreLoadWindow::Instance, shown.c_str(), 0);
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

}  // namespace

int32_t LoadingFlag() { return g_loading; }

bool StartClock() {
  char value[32] = {};
  ProfileReadString("настройка", "Время", "", value, sizeof value);
  // "клавиша" with its terminating zero: the first eight bytes.
  const bool keyStep = std::memcmp(value, "клавиша", 8) == 0;
  SetKeyStepMode(keyStep);

  int32_t speed = 1;
  const unsigned char first = static_cast<unsigned char>(value[0]);
  // x, X, the Cyrillic х and Х (1251), or '*'.
  if (first == 'x' || first == 'X' || first == 0xF5 || first == 0xD5 || first == '*') {
    const long factor = std::strtol(value + 1, nullptr, 10);
    if (factor < 0 || factor > GameClock::kMaxSpeed)
      SystemFailureFmt("Допустимое ускорение времени 0..10 AMBRIN.INI время=%s", std::string(value));
    speed = static_cast<int32_t>(factor);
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

namespace {

void OpenRecordStoreAfresh() {
  // The record store is built at every start in its temporary folder
  // ([пути] "ВремФайлы", else the system's temporary folder), from the schema
  // the program carries. The folder's single-instance lock is taken by the
  // composition reader, which fills the store from the station files.
  char value[260] = {};
  ProfileReadPath("пути", "ВремФайлы", "", value, sizeof value, false);
  const std::filesystem::path folder = recstore::StoreFolderFromSetting(plat::ToUtf8(value));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  recstore::PrepareStoreDictionary(folder);
  recstore::OpenStoreFiles(folder, true);
}

}  // namespace

void LoadStationFiles(const std::string& compositionFile, bool clientSettings) {
  (void)clientSettings;
  if (compositionFile.empty()) SystemFailureFmt("Отсутствует композиция %s.", compositionFile);
  FILE* f = std::fopen(plat::ToUtf8(compositionFile).c_str(), "rb");
  if (!f) SystemFailureFmt("Отсутствует композиция %s.", compositionFile);
  std::fclose(f);
  OpenRecordStoreAfresh();
  // The composition and the station files are read by the station model.
  PendingStep("Загрузка станций");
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

void LoadAll() {
  g_loading = 1;
  SetExchangeMode(0);
  PendingStep("Список станций с кодами ЕСР");
  PendingStep("Права пользователей");
  const bool paused = StartClock();
  LockSystemProtocol();
  TeamModeFromSettingsIfZero();
  PendingStep("Топология");

  if (ViewOnlyStart()) {
    PendingStep("ГИД: настройки и сетевое состояние");
    if (paused) GameClock::Instance().Resume();
    if (!KeyStepMode()) AutoRestart::Instance().SetArmed(true);
    g_loading = 0;
    return;
  }

  HemNetState::Instance();
  PendingStep("Телеуправление");
  SelectExchangeMode();
  PendingStep("Каналы межмашинного обмена");
  PendingStep("Табло номеров поездов");
  PendingStep("Макет и пульт");
  if (SimulationOrClientStep()) PendingStep("Моделирование");
  PendingStep("Звуки событий");
  PendingStep("Межмашинный обмен");
  PendingStep("Сетевой запуск");
  PendingStep("Инициализация моделирования");
  PendingStep("Меню главного окна");
  SetNextDueWarningTime(kNoDueWarning);
  CycleStep();
  if (ExchangeStep() == &SimulationStep) PendingStep("Депо, тупики и начальное движение");
  PendingStep("Объекты станций");
  PendingStep("Файл обмена объектами");
  PendingStep("Опрос телесигнализации");
  if (ExchangeStep() == &SimulationStep) PendingStep("Служба неисправностей");
  else PendingStep("Предупреждения");
  PendingStep("Предупреждения ГИД");

  bool keepPaused = false;
  if (ProfileReadBool("настройка", "ИгрВремя", false)) {
    GameClock::Instance().Pause();
    keepPaused = true;
  }
  if (paused && !keepPaused) GameClock::Instance().Resume();
  g_loading = 0;
  PendingStep("Внешние связи");

  const TVelApp* app = VelApp();
  if (app && app->CloseRequested()) PostExitToMainWindow();
}
