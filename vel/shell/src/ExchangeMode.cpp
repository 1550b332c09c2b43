/*
 * Chooses what drives the model and where commands go, from the settings and the network role.
 * SelectExchangeMode pairs a command road with an exchange step, hands the station data to the
 * channels before their options are read, and in simulator mode checks that layout and channel
 * descriptions agree. The choice outlives the call: the cycle fetches the step through
 * ExchangeStep, and the field partners send commands along ShellCommandRoad. SetKeyStepMode must
 * come before SelectExchangeMode to keep the automatic restart from being armed.
 */
#include "shell/ExchangeMode.h"

#include <atomic>
#include <cstring>
#include <string>

#include "Layout/LayoutHardware.h"
#include "Layout/LayoutModel.h"
#include "Layout/Modbus.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationStep.h"
#include "Tu/TuWork.h"
#include "Uart/ChannelSet.h"
#include "qzlib/autorestart.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ChannelStationData.h"
#include "shell/ShellSettings.h"
#include "wl/window.h"

namespace {

ExchangeStepFn g_step = nullptr;
bool g_keyStep = false;
uint32_t g_ammeter = 0;

// The port, library path and TCP address are handed over before ModbusLibraryInstance() is called,
// and the controller is created last. A refused number or type is reported as a system failure.
void SetUpModbusController() {
  if (wl::TApplication* app = wl::GetApplicationObject()) SetModbusInstanceHandle(app->GetHandle());
  SetModbusComPort(static_cast<uint16_t>(ProfileReadInt("Modbus", "COM", 0) & 0xFFFF));
  char library[260] = {};
  if (ProfileReadPath("Modbus", "расположениеБиблитекиДляСвязи", "", library, sizeof library, false) <= 0 ||
      library[0] == 0) {
    std::string path = ProgramFolder(true) + "Lib_Dll.so";
    // The array starts zeroed and its last byte is held back, so the path stays terminated.
    std::strncpy(library, path.c_str(), sizeof library - 1);
  }
  SetModbusLibraryPath(library);
  char server[128] = {};
  ProfileReadString("Modbus", "адрес_TCP", "127.0.0.1:502", server, sizeof server);
  SetModbusTcpAddress(server);
  ModbusLibraryInstance();
  const int number = ProfileReadInt("Modbus", "контроллер", 0);
  char type[65] = {};
  ProfileReadString("Modbus", "тип_контроллера", "макет", type, sizeof type);
  if (!CreateModbusController(number, type))
    SystemFailureFmt("Контроллер №%d c типом= %s недопустим.", number, std::string(type));
}

}  // namespace

CommandRoad& ShellCommandRoad() { return GameCommandRoad(); }
// Change the road through this function: assigning through the ShellCommandRoad reference would
// leave SeGlobal with the old answer on whether commands reach the model.
void SetShellCommandRoad(const CommandRoad& road) {
  ShellCommandRoad() = road;
  SeGlobal().SetModelCommandSink(road.ReachesModel());
}
ExchangeStepFn ExchangeStep() { return g_step; }
void SetExchangeStep(ExchangeStepFn step) { g_step = step; }
bool KeyStepMode() { return g_keyStep; }
void SetKeyStepMode(bool on) { g_keyStep = on; }
uint32_t AmmeterWindowHandle() { return g_ammeter; }

// With an outside trainer, a and b are both false and nothing is reported. Without one, a layout
// or panel and the outer channels must come together: a layout without channels gives a = false, b
// = true and the first text; channels without a layout give a = true, b = false and the second.
const char* LayoutChannelMismatchText(bool outsideTrainer, bool layoutOrPanel, bool outerChannels) {
  const bool a = !outsideTrainer && !layoutOrPanel;
  const bool b = !outerChannels && !outsideTrainer;
  if (a == b) return nullptr;
  if (!outerChannels)
    return "Некорректный ambrin.ini:\n есть описание внешнего тренажера||пульта(макета),\n но отсутствует "
           "описание канала ЛК_";
  return "Некорректный ambrin.ini:\n есть описание внешнего канала,\n но отсутствует описание внешнего "
         "тренажера||пульта(макета)";
}

void SelectExchangeMode() {
  char mode[20] = {};
  // The default differs from "управление", so a missing entry counts as not controlling.
  ProfileReadString("настройка", "Режим", "!управление", mode, sizeof mode);
  const HemNetState& hem = HemNetState::Instance();
  // Without the control setting, a network role other than tracking server still leads to the
  // branches further down.
  if (std::strcmp(mode, "управление") != 0 && (!hem.HasRole() || hem.IsTrackingServer())) {
    // A display of field equipment: the channels drive the model, commands
    // go nowhere.
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Field, false), nullptr));
    SetExchangeStep(&ChannelExchangeStep);
    HandStationDataToChannels();
    UartReadChannelOptions(0, &ModelMemory::Instance().Live());
    if (!KeyStepMode()) AutoRestart::Instance().SetArmed(true);
    // Leaving here skips the mismatch check and the ammeter window.
    return;
  }

  const SimulationSetting sim = Settings().Simulation();
  if (sim == SimulationSetting::Local) {
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Local, false), &SimExecuteCommand));
    SetExchangeStep(&SimulationStep);
    SetExchangeMode(Exchange::Local);
  } else if (sim == SimulationSetting::Client) {
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Pupil, false), &PupilCommandSink));
    SetExchangeStep(&PupilExchangeStep);
    SetExchangeMode(Exchange::Pupil);
  } else if (sim == SimulationSetting::Server || sim == SimulationSetting::LocalServer) {
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Server, false), &ServerCommandSink));
    SetExchangeStep(&SimulationStep);
    SetExchangeMode(Exchange::Server);
  } else if (HemNetActive()) {
    // This branch and the next leave the exchange mode as it stands.
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Field, false), nullptr));
    SetExchangeStep(&PupilExchangeStep);
  } else {
    SetShellCommandRoad(CommandRoad(RoadModeFor(Exchange::Field, true), &ChannelCommandSink));
    SetExchangeStep(&SimulationStep);
  }

  if (layout_hardware_kind(kLayoutQueryLayout) == 2) SetUpModbusController();

  HandStationDataToChannels();
  UartReadChannelOptions(1, &ModelMemory::Instance().Live());

  if (IsSimulatorMode()) {
    const bool outsideTrainer = ProfileReadBool("настройка", "ЛК.ВнешнийТренажер", false);
    const bool layoutOrPanel =
        layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0;
    if (const char* text = LayoutChannelMismatchText(outsideTrainer, layoutOrPanel,
                                                       OuterChannelRecordsPresent() || LayoutDriverLinkDescribed()))
      SystemFailureText(text);
  }

  // Both stay 0 without an application object, and owner also when there is no main window.
  uint32_t owner = 0;
  uintptr_t instance = 0;
  if (wl::TApplication* app = wl::GetApplicationObject()) {
    instance = app->GetHandle();
    if (wl::TWindow* main = app->GetMainWindow()) owner = main->GetHandle();
  }
  g_ammeter = CreateAmpermetrWindow(owner, instance, 0x40000000u);
}
