// The switch's questions to the model's own routines: its flag word and
// the fault that trailed it, asked through the element events, since the
// routines that answer are the model interface's, above the element model.
#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/Tracks.h"

bool o_switch::IsPositioned() const {
  int32_t flags = 0;
  TheElementEvents().ObjectFlags(FullName().c_str(), &flags);
  return (flags & 3) != 0;
}

bool o_switch::CheckTrailThrough() const {
  ModelMemory& memory = ModelMemory::Instance();
  if (HARD_POS < 0 || !memory.Contains(HARD_POS) || (memory.StateView()[static_cast<size_t>(HARD_POS)] & 3) != 0)
    return false;
  int32_t fault = 0;
  if (TheElementEvents().ObjectFault(static_cast<int32_t>(Find()), &fault) == 0) return false;
  char text[101] = {};
  int32_t length = 100;
  if (TheElementEvents().FaultText(fault, &length, text) == 0) return false;
  return IsTrailThroughText(text);
}
