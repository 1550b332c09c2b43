#include "Net/NetShell.h"

#include "Net/PeerExchange.h"
#include "Net/UserList.h"
#include "wl/notavailable.h"

void HemNetSignalAll(int signal) { HemNetBroadcastSimple(signal); }
void HemNetSignalLeading(int signal) {
  Nx_ChanId_t tracking;
  if (HemTrackingServerChannel(tracking)) HemNetQueueSimple(tracking, signal);
}
bool rpcfaultGetObjectFault(uint32_t, int32_t& fault) {
  fault = 0;
  return false;
}
bool rpcgetDbPeRecord(uint32_t, DbPeRecord& record) {
  record.fill(0);
  return false;
}
bool PrintObjNamesSetting() { return false; }
// The rights word of the user logged on at this workstation; nobody logged
// on (or an id the list does not hold) has none.
bool HasRights(uint32_t mask) { return UserHasRight(mask, CurrentUserId(), UserList()); }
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
