#include "Se/Repair.h"

#include <utility>

#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "SwitchState.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

bool RepairObject(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  if (index <= 0 || !memory.Contains(index)) {
    LogError("Исправление объекта [%d] вне памяти модели отклонено", index);
    return false;
  }
  const o_base element(std::as_const(memory).RecordAddresses()[static_cast<size_t>(index)]);
  if (element.OBJ_NATURE & 4) {
    const uint8_t state = SwitchStateFromPosition(element);
    DebugTrace().PrintFmt(" %s %d : Исправление стрелки %s - состояние %d", __FILE__, __LINE__, element.BaseName(),
                          static_cast<int>(state));
    memory.Live()[static_cast<size_t>(index)] = state;
    TheElementEvents().ElementStateForced(element.Address());
  } else if (element.OBJ_NATURE & 1) {
    const uint32_t unit = TheElementEvents().FirstUnitOnSection(element.Address());
    if (unit == 0) {
      TheElementEvents().SectionFreed(element.Address());
    } else {
      TheElementEvents().SectionOccupied(element.Address());
      if (element.OBJTYPE != 1) TheElementEvents().SpyPropagateOccupancy(unit, element.Address());
    }
  }
  return true;
}
