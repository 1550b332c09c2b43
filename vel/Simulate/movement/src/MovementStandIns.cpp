// Stand-ins of the movement code's event handlers, of its other modules'
// services and of the layout synchronisation's reports, until they are
// built. No yard takes a unit in at the head's end, no siding lists a
// unit, and a layout report finds no unit at its place.
#include <climits>

#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "recstore/engine.h"

void OnHeadSectionEvent(CPe&) {}
void OnTailSectionEvent(CPe&) {}
void OnSendModelSpeed(CPe&) {}
void OnLayoutWaitTimeout(CPe&, bool) {}

void OnLayoutOccupied(const TimedCommandPlace&) {}
void OnLayoutReleased(const TimedCommandPlace&) {}

bool YardAtHeadEnd(CPe&) { return false; }
bool SidingListsUnit(const CPe&) { return false; }

bool IsReadyToStart(const CPe&) { return true; }
void SendDriverMessage(const CPe&, int, int) {}
bool UnitBoundToLayout(const CPe&) { return false; }
void FreezeForLayout(CPe&, bool) {}
void RescheduleLayoutSectionEvents(CPe&) {}
void SendModelSpeedToLayout(const CPe&) {}
bool IsUnitOrObjectFaulty(recstore::DbAddr) { return false; }
bool FaultCriteriaMatch(const CPe&, int) { return false; }
