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


void SilenceBellAt(int) {}
void ToggleBellOffLamp(const std::string& name, int) { NotAvailable("звонок", name); }

// Until rolling units are placed on sections, an occupied element counts
// as one a unit stands on.
recstore::DbAddr IsUnderRollingStock(recstore::DbAddr element) {
  if (element == 0) return 0;
  const o_base e(element);
  ModelMemory& memory = ModelMemory::Instance();
  if (e.HARD_POS < 1 || !memory.Contains(e.HARD_POS)) return 0;
  return (memory.LiveView()[static_cast<size_t>(e.HARD_POS)] & 1) != 0 ? element : 0;
}
// No closed signal leads a route to open again.
recstore::DbAddr RouteOfClosedSignal(recstore::DbAddr) { return 0; }

// The route logic's update of one object: nothing is recomputed yet, and
// nothing is reported, since every object update passes here.
void RouteLogicUpdateObject(recstore::DbAddr) {}
