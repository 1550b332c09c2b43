// The main menu's commands of the faults and the logic-fault control: the
// fault lists and dialogs, the repair service, and the logic-fault
// database's client component.
#include "Lgk/LgkCommands.h"

#include "Lgk/FaultDialogs.h"
#include "Lgk/FullFaultList.h"
#include "Net/NetShell.h"
#include "vel/CommandIds.h"
#include "vel/ComponentBox.h"

namespace {

// The logic-fault database's client component.
void LgkClient(const CommandCall&) {
  // The component's operations come with the logic-fault control; this
  // build has no component registered under the class.
  if (!CreateAndReleaseComponent("{199CABF3-77F0-4DAD-A5A0-78F40749F13F}", "{D1968F2F-A867-4DEC-BAB9-9E1DB65BF4E2}"))
    ShowComponentNotCreated("LGK client");
}

bool Connected(const CommandCall& c) { return c.facts.lgkConnect; }

// The full fault list is offered while the game has a fault (up to ten are
// asked for).
bool GameHasFaults(const CommandCall&) {
  int32_t keys[10];
  int32_t n = 10;
  return ListFaultKeys(n, keys);
}

}  // namespace

void AddFaultCommands(CommandRows& t) {
  t.push_back(Row(kCmFaultReconcile, [](const CommandCall& c) { RunFullFaultList(&c.client); }, GameHasFaults));
  t.push_back(Row(kCmFaultProtocol, [](const CommandCall& c) { RunProtocolFaultDialog(&c.client); },
                  [](const CommandCall& c) { return !c.facts.latvian; }));
  t.push_back(Row(kCmLgkTrace, LgkClient, Connected));
  t.push_back(Row(kCmLgkJournal, LgkClient, Connected));
  t.push_back(Row(kCmLgkSettings, [](const CommandCall& c) { RunSetupLGKDlg(&c.client); }, Connected));
  t.push_back(Row(kCmFaultInjection, [](const CommandCall& c) { RunFaultInjection(&c.client); }));
  t.push_back(Row(kCmRepair, [](const CommandCall& c) { RunRepairService(&c.client); }));
  t.push_back(Row(kCmFailures, [](const CommandCall& c) { RunFailureList(&c.client); }));
}
