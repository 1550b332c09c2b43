// Stand-ins of what the stop and the switch passage use of modules that
// are not built yet (movement/StoppingServices.h):
// the block lets every unit enter, no fault is
// registered, and no section's drawing gives a switch tree.
#include "Se/o_base.h"
#include "movement/CheckUp.h"
#include "movement/MessageBlocks.h"
#include "movement/StoppingServices.h"

int BlockEntryAnswer(recstore::DbAddr, recstore::DbAddr) { return 0; }

void RaiseObjectFault(const char*, const char*, recstore::DbAddr) {}
bool MarkFaultCrewArrived(int32_t) { return false; }

SwitchWayTree BuildSwitchWayTree(recstore::DbAddr, recstore::DbAddr) { return {}; }
bool BranchLeadsOffTrack(const SwitchWayTree&, int) { return false; }
int ClassifySwitchPassage(recstore::DbAddr, int) { return 3; }
