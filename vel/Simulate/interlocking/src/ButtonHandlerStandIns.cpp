// Stand-ins of the interlocking work not built yet: each reports on the
// message bar that the command is not carried out and does nothing else.
// Signals are set through SetObjectState so that the held buttons' work on
// them shows in the model memory.
#include "interlocking/ButtonHandlers.h"
#include "Se/ModelMemory.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/trace.h"

namespace {

void NotAvailable(const char* what, const std::string& name) {
  Mprintf("Логика централизации ещё не доступна: %s %s не выполнено", what, name.c_str());
}

}  // namespace

void AddRouteButton(const std::string& name, int32_t, int32_t) { NotAvailable("набор маршрута", name); }
int32_t ReopenSignal(const std::string&, int32_t) { return 0; }
void AutoActionButton(const std::string& name, int) { NotAvailable("автодействие", name); }
int32_t RequestIndexOfStation(int) { return -1; }
bool RequestHasManualCancelList(int32_t) { return false; }

void SetRouteFromSignalButton(const std::string& name, int32_t) { NotAvailable("маршрут", name); }
void GroupRouteButton(const std::string& name, int) { NotAvailable("групповой маршрут", name); }
void RouteCancelModeButton(int, int) {}
void CancelPendingRequest(int32_t) {}
recstore::DbAddr GroupRouteOfButton(recstore::DbAddr) { return 0; }
recstore::DbAddr RouteButtonAt(recstore::DbAddr, int) { return 0; }
void HeldRouteButtonAction(const std::string& name, int) { NotAvailable("маршрут", name); }

bool CancelRouteFromSignal(const std::string& name) {
  NotAvailable("отмена маршрута", name);
  return false;
}
void CancelRouteByTilde(const std::string& name) { NotAvailable("отмена маршрута", name); }
bool MarkManualCancel(const std::string& name) {
  NotAvailable("искусственная разделка", name);
  return false;
}

// Open is 1 for the plain signals, 129 for the invitation signal; closed 0.
void SetSignalOpen(const o_base& signal, bool open) {
  SetObjectState(signal.HARD_POS, open ? (signal.OBJTYPE == 8 ? 129 : 1) : 0);
}
void SetSignalStateNotify(const o_base& signal, uint8_t state) { SetObjectState(signal.HARD_POS, state); }
bool SignalIsOpen(const o_base& signal) {
  ModelMemory& memory = ModelMemory::Instance();
  if (signal.HARD_POS < 1 || !memory.Contains(signal.HARD_POS)) return false;
  const uint8_t state = memory.LiveView()[static_cast<size_t>(signal.HARD_POS)];
  return signal.OBJTYPE == 8 ? state == 129 : state == 1;
}
void NotifySignalChange(recstore::DbAddr, int) {}


void SilenceBellAt(int) {}
void ToggleBellOffLamp(const std::string& name, int) { NotAvailable("звонок", name); }


void IncrementMasterCounter(const std::string&) {}

// No auto-action route holds a switch while auto-action routes are not
// built.
bool IsSwitchFreeOfAutoAction(recstore::DbAddr) { return true; }
// Until rolling units are placed on sections, an occupied element counts
// as one a unit stands on.
recstore::DbAddr IsUnderRollingStock(recstore::DbAddr element) {
  if (element == 0) return 0;
  const o_base e(element);
  ModelMemory& memory = ModelMemory::Instance();
  if (e.HARD_POS < 1 || !memory.Contains(e.HARD_POS)) return 0;
  return (memory.LiveView()[static_cast<size_t>(e.HARD_POS)] & 1) != 0 ? element : 0;
}
