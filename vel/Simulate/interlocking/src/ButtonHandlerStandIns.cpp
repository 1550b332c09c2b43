// Stand-ins of the interlocking work not built yet. Signals are read from
// the live model memory so that the held buttons' work on them shows.
#include "interlocking/ButtonHandlers.h"
#include "Se/ModelMemory.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"

bool SignalIsOpen(const o_base& signal) {
  ModelMemory& memory = ModelMemory::Instance();
  if (signal.HARD_POS < 1 || !memory.Contains(signal.HARD_POS)) return false;
  const uint8_t state = memory.LiveView()[static_cast<size_t>(signal.HARD_POS)];
  return signal.OBJTYPE == 8 ? state == 129 : state == 1;
}

// The route logic's update of one object: nothing is recomputed yet, and
// nothing is reported, since every object update passes here.
void RouteLogicUpdateObject(recstore::DbAddr) {}
