/*
 * Connects the program's shell with the networking: it passes signals to channels, reads settings,
 * answers questions about rights and opens dialogs. Some entry points only report that their
 * dialog is not available yet.
 */
#include "Net/NetShell.h"

#include <string>

#include "Net/DutyrollEncapsulation.h"
#include "Net/PeerExchange.h"
#include "Net/UserList.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/profile.h"
#include "wl/notavailable.h"

void HemNetSignalAll(int signal) { HemNetBroadcastSimple(signal); }
void HemNetSignalLeading(int signal) {
  Nx_ChanId_t tracking;
  // Without a tracking server channel the signal is dropped.
  if (HemTrackingServerChannel(tracking)) HemNetQueueSimple(tracking, signal);
}
bool rpcfaultGetObjectFault(uint32_t, int32_t& fault) {
  // The output is cleared although the answer is false, so the caller holds no stale value.
  fault = 0;
  return false;
}
bool rpcgetDbPeRecord(uint32_t, DbPeRecord& record) {
  record.fill(0);
  return false;
}
bool ReadPrintObjNamesSetting() {
  plat::RegKey key;
  plat::RegValue value;
  // The registry counts only if the value has four bytes that are not all zero. A zero there does
  // not switch printing off; it leaves the decision to the profile.
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Print", key) == plat::RegOk &&
      key.QueryValue("PrintObjNames", value) == plat::RegOk && value.data.size() == 4 &&
      value.data != std::string(4, '\0'))
    return true;
  return ProfileReadBool("настройка", "ПечатьНазванийОбъектов", false);
}
bool PrintObjNamesSetting() {
  // Read once, at the first call; later changes to the setting take effect after a restart.
  static const bool printed = ReadPrintObjNamesSetting();
  return printed;
}
bool IsKnownLanguageSetting() {
  char language[64] = {};
  ProfileReadString("настройка", "Язык", "", language, sizeof language);
  const std::string text = language;
  return plat::Lower1251(text) == "русский" || text == "латышский";
}
// The rights word of the user logged on at this workstation; nobody logged
// on (or an id the list does not hold) has none.
bool HasRights(uint32_t mask) { return UserHasRight(mask, CurrentUserId(), UserList()); }
namespace {
int (*g_saveGameDialog)(wl::TWindow*) = nullptr;
}  // namespace

void SetSaveGameDialog(int (*run)(wl::TWindow* parent)) { g_saveGameDialog = run; }

// With no dialog registered through SetSaveGameDialog, nothing is shown and the answer is 902.
int RunTrnSaveGameDlg(wl::TWindow* parent) { return g_saveGameDialog ? g_saveGameDialog(parent) : 902; }
void RunNxShowDialog(wl::TWindow*) { ShowNotAvailableYet("NxShowDialog"); }
bool RunDutyShiftRegistration(wl::TWindow*) {
  CDutyrollEncapsulation duty;
  if (duty.Init() != 0) return false;
  // The stations must be in place before the registration is shown.
  duty.AddStations();
  return duty.ShowRegistration() == S_OK;
}
void RunParticipantList(wl::TWindow*) { ShowNotAvailableYet("ParticipantList"); }
void RunScenarioInputs(wl::TWindow*) { ShowNotAvailableYet("ScenarioInputs"); }
