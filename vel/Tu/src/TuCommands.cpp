// The main menu's commands of the telecontrol: the station's telecontrol
// menu and the list of telecontrol commands.
#include "Tu/TuCommands.h"

#include "Tu/TuShell.h"
#include "vel/CommandIds.h"

void AddTuCommands(CommandRows& t) {
  t.push_back(Row(kCmStationTuMenu, [](const CommandCall& c) { RunStationTuMenu(&c.client); }));
  t.push_back(Row(kCmTuCommands, [](const CommandCall& c) { RunTuCommandList(&c.client); }));
}
