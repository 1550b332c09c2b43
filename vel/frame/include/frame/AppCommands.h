#pragma once
// The commands the application object answers itself: the text reports in
// the configured editor, the clock and ammeter windows, the pause of the
// game clock, the train switch-on/off time dialog, the about box, the
// refusal of system suspend, the printers that follow the default printer
// and the help document.
//
// The application class derives from TVelAppCommands and lists
// TVelAppCommands::StaticResponseTable among its table's bases; its message
// pre-filter calls HelpPreFilter.
#include <string>
#include <vector>

#include "wl/window.h"

class TVelAppCommands {
 public:
  virtual ~TVelAppCommands() = default;
  static const wl::TResponseTable* StaticResponseTable();

  void CmShowSettings();
  void CeShowSettings(wl::TCommandEnabler& ce);
  void CmToggleClock();
  void CeToggleClock(wl::TCommandEnabler& ce);
  void CmToggleAmpermetr();
  void CeToggleAmpermetr(wl::TCommandEnabler& ce);
  void CmTextReport(unsigned id);
  void CmPause();
  void CePause(wl::TCommandEnabler& ce);
  void CmOnOffTime();
  void CeOnOffTime(wl::TCommandEnabler& ce);
  void CmAbout();
};

// The text reports of commands 8201-8207.
const char* TextReportName(unsigned id);
// The editor's argument vector for a file: [настройка] "Редактор" (default
// "Notepad.exe") as the program and the file as one argument. No shell sees
// either.
std::vector<std::string> EditorCommand(const std::string& file);
// Starts the editor on the file; false (and nothing shown) when it cannot
// start.
bool ShowInEditor(const std::string& file);

// Answers to the power messages: a suspend request is refused.
wl::LRESULT PowerMessageAnswer(uint32_t msg, wl::WPARAM wParam);

// Help: the document named by [настройка] "Справка" opened by the
// system's viewer; a box says when none is configured. F1 opens it,
// Shift+F1 enters help mode (the next command opens its help), Escape
// leaves it. True when the message was taken.
bool HelpPreFilter(wl::TMsg& msg);
bool InHelpMode();
bool OpenHelpDocument(unsigned context);
