#pragma once
// The command table of the main menu and its accelerators. Every command
// that reaches the MDI client is looked up here; the rows come from the
// subsystems (each adds its own) and from the frame, the printers and the
// application commands.
#include <string>
#include <vector>

#include "vel/CommandRows.h"

// Every row of the table, in the order the folders added them.
const CommandRows& CommandTableRows();
// The row of a command id, or none.
const CommandRow* FindCommandRow(unsigned id);
// What the shell knows now, for the rows.
ShellFacts CurrentShellFacts();
// Runs the row of the id; false when there is none.
bool RunCommandRow(wl::TMDIClient& client, unsigned id);
// Sets the state of the item from its row; false when no row decides it.
bool EnableCommandRow(wl::TMDIClient& client, wl::TCommandEnabler& ce);

// The items of a menu in the state their pop-ups would show, one line each:
// the id, "+" or "-" for enabled or disabled, and " v" when checked. The
// enablers are asked through `target` as an opening pop-up asks them.
std::vector<std::string> MenuStateLines(const wl::TMenu& menu, wl::TWindow& target);
// Writes the main window's menu state to the debug trace ("system.dbg"):
// a run with no one at the screen leaves what its menu would have shown.
void TraceMainMenuState();
