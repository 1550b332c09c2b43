#pragma once
// The application's commands: the settings file and the text reports in
// the configured editor, the clock and ammeter windows, the pause of the
// game clock, the train switch-on/off time dialog, the about box, the help
// document and the general ASOUP help; the refusal of system suspend.
//
// Their rows are in the command table of the main menu; the application's
// message pre-filter calls HelpPreFilter.
#include <functional>
#include <string>
#include <vector>

#include "wl/window.h"

// The text reports of the report commands (the editor shows them).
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
// The general ASOUP help: [настройка] "общая_справка_АСОУП" opened by the
// system's viewer; nothing when none is configured.
void OpenAsoupHelp();

// The about box `TVelAboutDlg`. It comes with its own work; until then it
// says it is not available.
void RunVelAboutDlg(wl::TWindow* parent);

// Ctrl+R of the teacher: opens the players' actions report. The
// application sets what opens it once the reports server is linked; none
// set, the command does nothing.
void SetPlayersReportOpener(std::function<void()> open);
