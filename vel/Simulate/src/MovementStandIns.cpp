// Stand-ins of the movement code's event handlers and of the layout
// synchronisation's reports, until they are built. No rolling unit is
// placed without the movement code, so none has a motion to change: each
// handler leaves the unit as it is (the halt answers that it did not stop
// a unit), and a layout report finds no unit at its place.
#include "Simulate/MovementEvents.h"

void OnPassSwitchByHead(MovingUnit&, int32_t) {}
void OnPassSwitchByBrakeShoe(MovingUnit&, int32_t) {}
void OnHeadEvent(MovingUnit&) {}
void OnTailEvent(MovingUnit&) {}
void OnReachVLimit(MovingUnit&) {}
void OnChangeSpeed(MovingUnit&) {}
bool OnStop(MovingUnit&) { return false; }
void OnStopCloseToUnit(MovingUnit&) {}
void DvigPE_BeginMove1(MovingUnit&, int32_t) {}
void OnBackRequest(MovingUnit&) {}
void OnEndStop(MovingUnit&, int32_t) {}
void OnVisibleTrain(MovingUnit&, int32_t) {}
void OnSetOnSortingWay(MovingUnit&) {}
void OnTakeAwayFromHumpWay(MovingUnit&) {}
void OnLeaveHump(MovingUnit&) {}
void OnShunting(MovingUnit&) {}
void OnPartForcibly(MovingUnit&, int32_t, int32_t) {}
void AlignToSecond(MovingUnit&, int32_t) {}
void CollisionEvent(MovingUnit&, int32_t) {}
void Derail(MovingUnit&) {}
void Runaway(MovingUnit&) {}
void FinishCheckUp(MovingUnit&) {}
void OnHeadSectionEvent(MovingUnit&) {}
void OnTailSectionEvent(MovingUnit&) {}
void OnSendModelSpeed(MovingUnit&) {}
void OnLayoutWaitTimeout(MovingUnit&, bool) {}

void OnLayoutOccupied(const TimedCommandPlace&) {}
void OnLayoutReleased(const TimedCommandPlace&) {}
