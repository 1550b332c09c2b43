// Stand-in until the switch elements are built: a switch's state worked out
// from its position is the live state it has.
#include "SwitchState.h"

#include "Se/ModelMemory.h"

uint8_t SwitchStateFromPosition(const o_base& element) {
  ModelMemory& memory = ModelMemory::Instance();
  return memory.Contains(element.HARD_POS) ? memory.Live()[static_cast<size_t>(element.HARD_POS)] : 0;
}
