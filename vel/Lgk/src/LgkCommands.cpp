// The main menu's commands of the faults and the logic-fault control: the
// fault lists and dialogs, the repair service, and the logic-fault
// database's client component.
#include "Lgk/LgkCommands.h"

#include "Lgk/FaultDialogs.h"
#include "Lgk/FullFaultList.h"
#include "Net/NetShell.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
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

// The last answer of the fault list to the menu's enabler: the enabler runs
// at every idle pass, and on a pupil's workstation each question is a
// remote call, so the list is asked at most once a second.
struct FaultMenuAnswer {
  bool asked = false;
  bool hasFaults = false;
  uint32_t askedAt = 0;  // tick count, ms
};
constinit const GameSlot<FaultMenuAnswer> kFaultMenuAnswerSlot("fault menu answer");
constexpr uint32_t kFaultMenuAskEveryMs = 1000;

// The full fault list is offered while the game has a fault (up to ten are
// asked for).
bool GameHasFaults(const CommandCall&) {
  FaultMenuAnswer& last = *kFaultMenuAnswerSlot;
  const uint32_t now = plat::GetTickCount();
  if (last.asked && now - last.askedAt < kFaultMenuAskEveryMs) return last.hasFaults;
  int32_t keys[10];
  int32_t n = 10;
  last.hasFaults = ListFaultKeys(n, keys);
  last.asked = true;
  last.askedAt = now;
  return last.hasFaults;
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
