// The game clock's alarm callback for the model's elements.
#include "Se/Lamps.h"
#include "qzlib/error.h"

void EventAlarmHandler(void* object) {
  if (object == nullptr) SystemFailureAt("A", "EventPro", 33);
  // The key is the element's record address. A switch's alarm would tell
  // the logic-fault control and the switch-burst bells, neither of which
  // is in this build.
  LinkLampAlarm(o_base(static_cast<recstore::DbAddr>(reinterpret_cast<uintptr_t>(object))));
}
