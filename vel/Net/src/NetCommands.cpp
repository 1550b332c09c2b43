// The main menu's commands of the game and the networking: the logon, the
// participants and the scenario, the list of the peer links.
#include "Net/NetCommands.h"

#include "Net/ChanDlg.h"
#include "Net/Logon.h"
#include "Net/NetShell.h"
#include "vel/CommandIds.h"

void AddNetCommands(CommandRows& t) {
  t.push_back(Row(kCmOperatorLogon, [](const CommandCall& c) { RunLogonDialog(&c.client); }));
  t.push_back(Row(kCmParticipants, [](const CommandCall& c) { RunParticipantList(&c.client); }));
  t.push_back(Row(kCmScenario, [](const CommandCall& c) { RunScenarioInputs(&c.client); }));
  t.push_back(Row(kCmChannelList, [](const CommandCall& c) { RunChanDlg(&c.client); }));
}
