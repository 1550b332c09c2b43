// Commands of the application, help and the power messages.
#include "frame/AppCommands.h"
#include "frame/AboutBox.h"

#include "FrameCommandRows.h"
#include "Layout/LayoutHardware.h"
#include "Net/Logon.h"
#include "Operator/OperatorDialogs.h"
#include "SetunDesk/TitleBar.h"
#include "Trn_window/TrnWindows.h"
#include "Tu/Ampermetr.h"
#include "Tu/TuShell.h"
#include "frame/Clock.h"
#include "frame/MainFrame.h"
#include "frame/LookViewers.h"
#include "frame/VelInfo.h"
#include "BlackBox/BlackBoxDialogs.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"
#include "vel/CommandIds.h"
#include "vel/ComponentBox.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/notavailable.h"

using namespace wl;

namespace {

enum : uint32_t { WM_POWER = 0x0048, WM_POWERBROADCAST = 0x0218 };
enum : WPARAM { PWR_SUSPENDREQUEST = 1 };
// Read by InHelpMode and cleared by HelpPreFilter, on Escape or on the first command that arrives
// while it is set.
bool g_helpMode = false;  // entered with Shift+F1 once the layer reports it

// The rights that let the user open the settings file.
constexpr uint32_t kRightSettingsFile = 31;

struct TextReport {
  unsigned id;
  const char* file;
};
// The one list of text reports: AddAppCommands makes a menu row from each entry and TextReportName
// finds the file by the same id, so a further report needs only an entry here.
constexpr TextReport kTextReports[] = {
    {kCmReportTra, "tra.txt"},         {kCmReportProfile, "profile.txt"}, {kCmReportFixPe, "fixpe.txt"},
    {kCmReportFire, "fire.txt"},       {kCmReportDanger, "danger.txt"},   {kCmReportInfoBad, "infobad.txt"},
    {kCmReportNormDoc, "normdoc.txt"},
};

// A document or an address opened by the system's viewer, as one argument;
// a box says when the viewer cannot start.
bool OpenWithViewer(const std::string& document) {
  if (plat::StartProcess({"xdg-open", plat::ToUtf8(document)})) return true;
  ShowComponentNotCreated("xdg-open");
  return false;
}

// The reports are written beside the settings file (the system folder of
// the workstations that wrote them first).
void ShowTextReport(const CommandCall& call) {
  // Does nothing for an id outside the table, or without a settings file, since there is then no
  // folder to look in.
  if (const char* name = TextReportName(call.id); name && !ProfileFilePath().empty())
    ShowInEditor(IniFolder(true) + name);
}

// Shows or hides the existing clock window and never makes one; without a window the command has
// no effect.
void ToggleClock(const CommandCall&) {
  PopupTimeWindow* w = ClockWindow();
  if (!w) return;
  w->Show(w->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

// The switch brings the title bar and the model's second up to date too.
void TogglePause(const CommandCall&) { ToggleGamePause(); }

// With a physical layout or panel connected the running game cannot be paused here, but a paused
// one can be continued: hardware present and clock running gives false, hardware present and clock
// paused gives true. An open train spotting dialog blocks both directions.
bool PauseEnabled(const CommandCall&) {
  bool hardware = layout_hardware_kind(kLayoutQueryPanel) != 0 || layout_hardware_kind(kLayoutQueryLayout) != 0;
  return !TrainSpottingDlgOpen() && !(hardware && !GameClock::Instance().IsPaused());
}

// The opener lives in a function-local static, so it exists from the first call on, whichever
// source file makes that call. It is empty until SetPlayersReportOpener fills it.
std::function<void()>& PlayersReportOpener() {
  static std::function<void()> open;
  return open;
}

}  // namespace

void SetPlayersReportOpener(std::function<void()> open) { PlayersReportOpener() = std::move(open); }

// Appends this group's rows to the shared command table. A row holds the command's action and,
// where needed, a condition that enables it or an updater that also sets the item's text; the
// handlers keep no state of their own and take the client and the workstation's facts from the
// call.
void AddAppCommands(CommandRows& t) {
  t.push_back(Row(kCmPlayersReport,
                  [](const CommandCall&) {
                    // Tested again although the row is disabled without an opener: calling an
                    // empty std::function throws.
                    if (PlayersReportOpener()) PlayersReportOpener()();
                  },
                  [](const CommandCall&) { return static_cast<bool>(PlayersReportOpener()); }));
  // The archive viewers, while the black box records.
  const auto recording = [](const CommandCall&) { return BlackBoxRecording(); };
  t.push_back(Row(kCmBlackBoxArchive, [](const CommandCall& c) { RunLookBBXDialog(&c.client); }, recording));
  t.push_back(Row(kCmBlackBoxRecordView, [](const CommandCall& c) { RunLookBBXDialog(&c.client); }, recording));
  t.push_back(Row(kCmServerArchive, [](const CommandCall& c) { RunLookNetBBXDialog(&c.client); }, recording));
  t.push_back(Row(kCmGraphArchive, [](const CommandCall& c) { RunLookHEMDialog(&c.client); }, recording));
  // The program's and its components' files.
  t.push_back(Row(kCmVelInfo, [](const CommandCall& c) { RunVelInfo(&c.client); }));
  t.push_back(Row(kCmShowSettings,
                  [](const CommandCall&) {
                    if (!ProfileFilePath().empty()) ShowInEditor(ProfileFilePath());
                  },
                  [](const CommandCall&) { return UserHasRight(kRightSettingsFile, CurrentUserId(), UserList()); }));
  // All reports share one handler, which finds its file again from the id in the call.
  for (const TextReport& r : kTextReports) t.push_back(Row(r.id, ShowTextReport));
  // The text names what the next click will do, so a visible clock gives the hide text. Without a
  // clock window the show text stands.
  t.push_back({kCmToggleClock, kCmToggleClock, ToggleClock, nullptr, nullptr,
               [](const CommandCall&, TCommandEnabler& ce) {
                 PopupTimeWindow* w = ClockWindow();
                 ce.SetText(ResourceText(w && w->IsWindowVisible() ? kTextHideClock : kTextShowClock).narrow);
               }});
  t.push_back({kCmToggleAmmeter, kCmToggleAmmeter, [](const CommandCall&) { AmpermetrToggle(); },
               nullptr, nullptr, [](const CommandCall&, TCommandEnabler& ce) {
                 ce.SetText(ResourceText(AmpermetrIsVisible() ? kTextHideAmmeter : kTextShowAmmeter).narrow);
               }});
  // The pause item (and the tool bar's pause gadget) says what it will do.
  t.push_back({kCmPause, kCmPause, TogglePause, nullptr, nullptr, [](const CommandCall& c, TCommandEnabler& ce) {
                 ce.Enable(PauseEnabled(c));
                 ce.SetText(ResourceText(GameClock::Instance().IsPaused() ? kTextContinueGame : kTextPauseGame).narrow);
               }});
  // A server may always open the dialog, a simulator only when it is not a pupil, and nobody while
  // the train spotting dialog is open. For example, a simulator in pupil mode is refused, while a
  // server that is no simulator is let through.
  t.push_back(Row(kCmTrainOnOffTime, [](const CommandCall& c) { RunTrnOnOffTimeDlg(&c.client); },
                  [](const CommandCall& c) {
                    const ShellFacts& f = c.facts;
                    return !TrainSpottingDlgOpen() && (f.exchangeMode == Exchange::Server || (f.simulator && f.exchangeMode != Exchange::Pupil));
                  }));
  t.push_back(Row(kCmAbout, [](const CommandCall&) { RunVelAboutDlg(VelMainFrame()); }));
  t.push_back(Row(kCmAsoupHelp, [](const CommandCall&) { OpenAsoupHelp(); },
                  [](const CommandCall&) { return !Settings().AsoupHelpAddress().empty(); }));
}

// Null for an id that is no text report. The name is a string literal, so the pointer stays valid
// for the whole run.
const char* TextReportName(unsigned id) {
  for (const TextReport& r : kTextReports)
    if (r.id == id) return r.file;
  return nullptr;
}

// Program and file are separate arguments, so blanks in the path do not split it. The whole editor
// setting is the program's name; options written into it are not separated. Both texts are
// converted to UTF-8 for the new process.
std::vector<std::string> EditorCommand(const std::string& file) {
  return {plat::ToUtf8(Settings().Editor()), plat::ToUtf8(file)};
}

// Shows no box when the editor fails to start, unlike OpenWithViewer; the result is the only sign
// of it.
bool ShowInEditor(const std::string& file) { return static_cast<bool>(plat::StartProcess(EditorCommand(file))); }

// The dialog is a temporary object that lives until Execute returns.
void RunVelAboutDlg(TWindow* parent) { TVelAboutDlg(parent).Execute(); }

// Answers by message and wParam: a WM_POWER suspend request gets -1 and its other values 1;
// WM_POWERBROADCAST gets the special value for 0 and 1, else 0. Any other message gives 0.
LRESULT PowerMessageAnswer(uint32_t msg, WPARAM wParam) {
  if (msg == WM_POWER) return wParam == PWR_SUSPENDREQUEST ? static_cast<LRESULT>(-1) : 1;
  if (msg == WM_POWERBROADCAST) return wParam == 0 || wParam == 1 ? static_cast<LRESULT>(0x424D5144) : 0;
  return 0;
}

bool InHelpMode() { return g_helpMode; }

// False when no document is set, after an information box, or when the viewer did not start.
bool OpenHelpDocument(unsigned) {
  const std::string& doc = Settings().HelpDocument();
  if (doc.empty()) {
    MessageBox(kNoHandle, ResourceText(kTextNoHelpFile).narrow, ResourceText(kTextNotInThisBuild).narrow,
               MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The viewer opens the document; a topic within it is its own business.
  return OpenWithViewer(doc);
}

void OpenAsoupHelp() {
  const std::string& help = Settings().AsoupHelpAddress();
  if (!help.empty()) OpenWithViewer(help);
}

// True means the message was used up here. F1 opens the help in or out of help mode, whereas
// Escape and commands are taken only in help mode; other messages give false.
bool HelpPreFilter(TMsg& msg) {
  enum : unsigned { VK_F1 = 0x70 };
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
    // The low word of a WM_COMMAND wParam is the command's id; the high word carries the
    // notification code and must be cut off.
    OpenHelpDocument(LoWord(msg.wParam));
    return true;
  }
  return false;
}
