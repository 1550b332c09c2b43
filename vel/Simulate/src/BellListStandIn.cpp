// Stand-in until the bells are built (with the approach zones): no bell
// rings, and a reason added or removed changes nothing.
#include "Simulate/BellLists.h"

COocBellList& COocBellList::Instance() {
  static COocBellList list;
  return list;
}
void COocBellList::AddReasonAt(int32_t) {}
void COocBellList::RemoveReasonAt(int32_t) {}
