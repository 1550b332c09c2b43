// The main menu's commands of the faults and the logic-fault control: the
// fault lists and dialogs, the repair service, and the logic-fault
// database's client component.
#include "Lgk/LgkCommands.h"

#include "Lgk/FaultDialogs.h"
#include "Net/NetShell.h"
#include "com/runtime.h"
#include "vel/ComponentBox.h"
#include "vel/CommandIds.h"

namespace {

// Logic-fault database client: {199CABF3-77F0-4DAD-A5A0-78F40749F13F},
// interface {D1968F2F-A867-4DEC-BAB9-9E1DB65BF4E2}.
void LgkClient(const CommandCall&) {
  GUID clsid{}, iid{};
  com::ParseGuid("{199CABF3-77F0-4DAD-A5A0-78F40749F13F}", clsid);
  com::ParseGuid("{D1968F2F-A867-4DEC-BAB9-9E1DB65BF4E2}", iid);
  bool init = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  void* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
  if (FAILED(hr) || !object) {
    ShowComponentNotCreated("LGK client");
  } else {
    // The component's operations come with the logic-fault control; this
    // build has no component registered under the class.
    static_cast<IUnknown*>(object)->Release();
  }
  if (init) CoUninitialize();
}

bool Connected(const CommandCall& c) { return c.facts.lgkConnect; }

}  // namespace

void AddFaultCommands(CommandRows& t) {
  t.push_back(Row(kCmFaultReconcile, [](const CommandCall& c) { RunFullFaultList(&c.client); },
                  [](const CommandCall&) { return rpcfaultGetFullList(10) > 0; }));
  t.push_back(Row(kCmFaultProtocol, [](const CommandCall& c) { RunProtocolFaultDialog(&c.client); },
                  [](const CommandCall& c) { return !c.facts.latvian; }));
  t.push_back(Row(kCmLgkTrace, LgkClient, Connected));
  t.push_back(Row(kCmLgkJournal, LgkClient, Connected));
  t.push_back(Row(kCmLgkSettings, [](const CommandCall& c) { RunSetupLGKDlg(&c.client); }, Connected));
  t.push_back(Row(kCmFaultInjection, [](const CommandCall& c) { RunFaultInjection(&c.client); }));
  t.push_back(Row(kCmRepair, [](const CommandCall& c) { RunRepairService(&c.client); }));
  t.push_back(Row(kCmFailures, [](const CommandCall& c) { RunFailureList(&c.client); }));
}
