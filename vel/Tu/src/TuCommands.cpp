// The main menu's commands of the telecontrol: the station's telecontrol
// menu, the list of telecontrol commands, the station list and the setup
// dialog.
#include "Tu/TuCommands.h"

#include "Tu/TuSetupDialog.h"
#include "Tu/TuShell.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWindowServices.h"
#include "vel/CommandIds.h"

namespace {

// The station list and the options exist once telecontrol has started.
bool TelecontrolReady(const CommandCall&) { return TheTuSystem().ready; }

}  // namespace

void AddTuCommands(CommandRows& t) {
  t.push_back(Row(kCmStationTuMenu, [](const CommandCall& c) { RunStationTuMenu(&c.client); }));
  t.push_back(Row(kCmTuCommands, [](const CommandCall& c) { RunTuCommandList(&c.client); }));
  t.push_back(Row(
      kCmTuStations, [](const CommandCall& c) { ChooseTuStation(&c.client, false, false); }, &TelecontrolReady));
  t.push_back(Row(
      kCmTuSetup,
      [](const CommandCall& c) {
        if (TheTuSystem().ready) ShowTuSetupDialog(&c.client);
      },
      &TelecontrolReady));
}
