#include "Net/NetShell.h"

#include "Net/PeerExchange.h"
#include "wl/notavailable.h"

bool ForecastCommandsAllowed() { return false; }
void HemNetSignalAll(int) {}
void HemNetSignalLeading(int) {}
bool rpcfaultGetObjectFault(uint32_t, int32_t& fault) {
  fault = 0;
  return false;
}
bool rpcgetDbPeRecord(uint32_t, DbPeRecord& record) {
  record.fill(0);
  return false;
}
bool PrintObjNamesSetting() { return false; }
// The workstation table with its rights words comes with the shell's
// networked start-up; until then every workstation holds its rights, as it
// may give commands (the command filter still decides).
bool HasRights(uint32_t) { return true; }
namespace {
int (*g_saveGameDialog)(wl::TWindow*) = nullptr;
}  // namespace

void SetSaveGameDialog(int (*run)(wl::TWindow* parent)) { g_saveGameDialog = run; }

int RunTrnSaveGameDlg(wl::TWindow* parent) { return g_saveGameDialog ? g_saveGameDialog(parent) : 902; }
void RunNxShowDialog(wl::TWindow*) { ShowNotAvailableYet("NxShowDialog"); }
bool RunDutyShiftRegistration(wl::TWindow*) {
  ShowNotAvailableYet("CDutyrollEncapsulation");
  return false;
}
void RunParticipantList(wl::TWindow*) { ShowNotAvailableYet("ParticipantList"); }
void RunScenarioInputs(wl::TWindow*) { ShowNotAvailableYet("ScenarioInputs"); }
