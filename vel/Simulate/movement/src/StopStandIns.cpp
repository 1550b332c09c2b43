// Stand-ins of what the stop and the switch passage use of modules that
// are not built yet (movement/StoppingServices.h):
// no message reaches a pupil, the block and the approaches let every unit
// enter, no train has a timetable stop, accidents stay switched
// on, no fault is registered, and no section's drawing gives a switch tree.
#include "movement/StoppingServices.h"

void SendUnitSituation(recstore::DbAddr, int, int) {}
void SendTemplateMessage(const CPe&, const char*) {}

int BlockEntryAnswer(recstore::DbAddr, recstore::DbAddr) { return 0; }
bool ApproachAccepts(recstore::DbAddr) { return true; }
bool TimetableStopEnd(CPe&) { return true; }

bool AccidentsSwitchedOff() { return false; }
bool RecoveryStep(CPe&) { return true; }
void RecoveryArrival(CPe&) {}

void RaiseObjectFault(const char*, const char*, recstore::DbAddr) {}
bool MarkFaultCrewArrived(int32_t) { return false; }

SwitchWayTree BuildSwitchWayTree(recstore::DbAddr, recstore::DbAddr) { return {}; }
bool BranchLeadsOffTrack(const SwitchWayTree&, int) { return false; }
int ClassifySwitchPassage(recstore::DbAddr, int) { return 3; }
