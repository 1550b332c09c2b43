/*
 * Opens the fault dialogs for the rest of the program, passes journal requests to an opener
 * registered beforehand, and shows a notice for the dialogs that are not available yet.
 */
#include "Lgk/FaultDialogs.h"

#include "Lgk/FullFaultList.h"
#include "qzlib/error.h"
#include "Lgk/LgkSetupDialogs.h"
#include "wl/notavailable.h"

void RunFullFaultList(wl::TWindow* parent) { RunFullFaultListDialog(parent); }
void RunSetupLGKDlg(wl::TWindow* parent) { RunSetupLgkDialog(parent); }
namespace {
// Set once by the start-up: a function of the program, not a game's state.
FaultJournalOpener g_journalOpener = nullptr;
}  // namespace

void SetFaultJournalOpener(FaultJournalOpener opener) { g_journalOpener = opener; }

void ShowFaultJournal(wl::TWindow* parent, uint32_t objectId, int32_t fault, uint32_t unit) {
  if (g_journalOpener == nullptr) {
    LogError("Журнал ДУ-46 не установлен");
    return;
  }
  // The opener takes unit before fault, the reverse of this function's order; both are integers,
  // so a mix-up would still compile.
  g_journalOpener(parent, objectId, unit, fault);
}
void RunFaultInjection(wl::TWindow*) { ShowNotAvailableYet("FaultInjection"); }
void RunRepairService(wl::TWindow*) { ShowNotAvailableYet("RepairService"); }
void RunFailureList(wl::TWindow*) { ShowNotAvailableYet("FailureList"); }
