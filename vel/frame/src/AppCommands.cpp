// Commands of the application object, help and the power messages.
#include "frame/AppCommands.h"

#include "Layout/LayoutHardware.h"
#include "Operator/OperatorDialogs.h"
#include "Trn_window/TrnWindows.h"
#include "Tu/TuShell.h"
#include "frame/Clock.h"
#include "frame/MainFrame.h"
#include "frame/PendingParts.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

using namespace wl;

namespace {

enum : uint32_t { WM_POWER = 0x0048, WM_POWERBROADCAST = 0x0218 };
enum : WPARAM { PWR_SUSPENDREQUEST = 1 };
bool g_helpMode = false;  // entered with Shift+F1 once the layer reports it

std::string Setting(const char* section, const char* key, const char* def) {
  if (ProfileFilePath().empty()) return def;
  char buf[520] = {};
  ProfileReadString(section, key, def, buf, sizeof buf);
  return buf;
}

}  // namespace

const TResponseTable* TVelAppCommands::StaticResponseTable() {
  using T = TVelAppCommands;
  static const TResponseTable table{{
      EvAppCommand(9075, &T::CmShowSettings),
      EvAppCommandEnable(9075, &T::CeShowSettings),
      EvAppCommand(10000, &T::CmToggleClock),
      EvAppCommandEnable(10000, &T::CeToggleClock),
      EvAppCommand(10998, &T::CmToggleAmpermetr),
      EvAppCommandEnable(10998, &T::CeToggleAmpermetr),
      EvAppCommand(9105, &T::CmPause),
      EvAppCommandEnable(9105, &T::CePause),
      EvAppCommand(9099, &T::CmOnOffTime),
      EvAppCommandEnable(9099, &T::CeOnOffTime),
      EvAppCommand(2009, &T::CmAbout),
      {TResponseEntry::Command, WM_COMMAND, 8201, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8201); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8202, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8202); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8203, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8203); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8204, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8204); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8205, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8205); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8206, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8206); return 0; }, {}},
      {TResponseEntry::Command, WM_COMMAND, 8207, 0, [](TWindow&, WPARAM, LPARAM) -> LRESULT { dynamic_cast<T&>(*AppObjectForTables()).CmTextReport(8207); return 0; }, {}},
  }, {}};
  return &table;
}

const char* TextReportName(unsigned id) {
  static const char* const names[] = {"tra.txt", "profile.txt", "fixpe.txt", "fire.txt",
                                      "danger.txt", "infobad.txt", "normdoc.txt"};
  return id >= 8201 && id <= 8207 ? names[id - 8201] : nullptr;
}

std::vector<std::string> EditorCommand(const std::string& file) {
  return {plat::ToUtf8(Setting("настройка", "Редактор", "Notepad.exe")), plat::ToUtf8(file)};
}

bool ShowInEditor(const std::string& file) { return static_cast<bool>(plat::StartProcess(EditorCommand(file))); }

// The settings file itself.
void TVelAppCommands::CmShowSettings() {
  if (!ProfileFilePath().empty()) ShowInEditor(ProfileFilePath());
}
void TVelAppCommands::CeShowSettings(TCommandEnabler& ce) { ce.Enable(UserHasRight(31)); }

// The reports are written beside the settings file (the system folder of
// the workstations that wrote them first).
void TVelAppCommands::CmTextReport(unsigned id) {
  if (const char* name = TextReportName(id); name && !ProfileFilePath().empty()) ShowInEditor(IniFolder(true) + name);
}

void TVelAppCommands::CmToggleClock() {
  PopupTimeWindow* w = ClockWindow();
  if (!w) return;
  w->Show(w->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}
void TVelAppCommands::CeToggleClock(TCommandEnabler& ce) {
  PopupTimeWindow* w = ClockWindow();
  ce.SetText(ResourceText(w && w->IsWindowVisible() ? 12979 : 12980).narrow);
}

void TVelAppCommands::CmToggleAmpermetr() { ShowAmpermetr(!AmpermetrVisible()); }
void TVelAppCommands::CeToggleAmpermetr(TCommandEnabler& ce) {
  ce.SetText(ResourceText(AmpermetrVisible() ? 14364 : 14365).narrow);
}

void TVelAppCommands::CmPause() {
  GameClock& clock = GameClock::Instance();
  if (clock.IsPaused()) clock.Resume();
  else clock.Pause();
}
void TVelAppCommands::CePause(TCommandEnabler& ce) {
  bool hardware = layout_hardware_kind(kLayoutQueryPanel) != 0 || layout_hardware_kind(kLayoutQueryLayout) != 0;
  ce.Enable(!TrainSpottingDlgOpen() && !(hardware && !GameClock::Instance().IsPaused()));
}

void TVelAppCommands::CmOnOffTime() { RunTrnOnOffTimeDlg(VelMDIClient()); }
void TVelAppCommands::CeOnOffTime(TCommandEnabler& ce) {
  const FrameServices& s = ProcessFrameServices();
  int32_t mode = s.exchangeMode ? s.exchangeMode() : 0;
  bool simulator = s.isSimulatorMode && s.isSimulatorMode();
  ce.Enable(!TrainSpottingDlgOpen() && (mode == 3 || (simulator && mode != 2)));
}

void TVelAppCommands::CmAbout() { RunVelAboutDlg(VelMainFrame()); }

LRESULT PowerMessageAnswer(uint32_t msg, WPARAM wParam) {
  if (msg == WM_POWER) return wParam == PWR_SUSPENDREQUEST ? static_cast<LRESULT>(-1) : 1;
  if (msg == WM_POWERBROADCAST) return wParam == 0 || wParam == 1 ? static_cast<LRESULT>(0x424D5144) : 0;
  return 0;
}

bool InHelpMode() { return g_helpMode; }

bool OpenHelpDocument(unsigned) {
  std::string doc = Setting("настройка", "Справка", "");
  if (doc.empty()) {
    MessageBox(kNoHandle, ResourceText(13993).narrow, ResourceText(13991).narrow, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The viewer opens the document; a topic within it is its own business.
  return static_cast<bool>(plat::StartProcess({"xdg-open", plat::ToUtf8(doc)}));
}

bool HelpPreFilter(TMsg& msg) {
  enum : unsigned { VK_F1 = 0x70, VK_ESCAPE = 0x1B };
  if (msg.message == WM_KEYDOWN) {
    // The window layer reports no key state: Shift+F1 arrives as F1.
    if (msg.wParam == VK_F1) {
      OpenHelpDocument(0);
      return true;
    }
    if (msg.wParam == VK_ESCAPE && g_helpMode) {
      g_helpMode = false;
      return true;
    }
    return false;
  }
  if (msg.message == WM_COMMAND && g_helpMode) {
    g_helpMode = false;
    OpenHelpDocument(LoWord(msg.wParam));
    return true;
  }
  return false;
}
