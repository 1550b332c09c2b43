// Stand-ins of the interlocking work not built yet: each reports on the
// message bar that the command is not carried out and does nothing else.
// Signals are set through SetObjectState so that the held buttons' work on
// them shows in the model memory.
#include "interlocking/ButtonHandlers.h"
#include "Se/ModelMemory.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "qzlib/trace.h"

namespace {

void NotAvailable(const char* what, const std::string& name) {
  Mprintf("Логика централизации ещё не доступна: %s %s не выполнено", what, name.c_str());
}

}  // namespace



bool CancelRouteFromSignal(const std::string& name) {
  NotAvailable("отмена маршрута", name);
  return false;
}
void CancelRouteByTilde(const std::string& name) { NotAvailable("отмена маршрута", name); }
bool MarkManualCancel(const std::string& name) {
  NotAvailable("искусственная разделка", name);
  return false;
}

bool SignalIsOpen(const o_base& signal) {
  ModelMemory& memory = ModelMemory::Instance();
  if (signal.HARD_POS < 1 || !memory.Contains(signal.HARD_POS)) return false;
  const uint8_t state = memory.LiveView()[static_cast<size_t>(signal.HARD_POS)];
  return signal.OBJTYPE == 8 ? state == 129 : state == 1;
}
void NotifySignalChange(recstore::DbAddr, int) {}

int ThrowSwitchByButton(const std::string& switchName, char, int) {
  NotAvailable("перевод стрелки", switchName);
  return 1;
}
int SwitchControlButton(const std::string& switchName) {
  NotAvailable("контроль стрелки", switchName);
  return 1;
}
bool IsRedCapSet(const std::string&) { return false; }

void SilenceBellAt(int) {}
void ToggleBellOffLamp(const std::string& name, int) { NotAvailable("звонок", name); }

void DispatcherPermissionButton(const std::string& name, int) { NotAvailable("разрешение ДНЦ", name); }
void HandleBlockButton(const std::string& name, int, int) { NotAvailable("кнопка блокировки", name); }

void IncrementMasterCounter(const std::string&) {}

// A route's switch goes into its position at once; nothing blocks it.
int32_t RouteSwitchNeeded(recstore::DbAddr sw, int position, RouteRequest&) {
  const o_base element(sw);
  ModelMemory& memory = ModelMemory::Instance();
  if (element.HARD_POS < 1 || !memory.Contains(element.HARD_POS)) return 0;
  const uint8_t state = memory.LiveView()[static_cast<size_t>(element.HARD_POS)];
  SetObjectState(element.HARD_POS, static_cast<uint8_t>((state & ~3) | (position & 3)));
  return 0;
}
// The hauls admit every train: no block system answers yet.
int32_t BlockMayEnter(recstore::DbAddr, recstore::DbAddr) { return 0; }
int32_t BlockTrainAtEnd(recstore::DbAddr, recstore::DbAddr, int, int) { return 0; }
// No closed signal leads a route to open again.
recstore::DbAddr RouteOfClosedSignal(recstore::DbAddr) { return 0; }
