// Stand-ins of what the stop and the switch passage use of modules that
// are not built yet (movement/StoppingServices.h):
// a message template gives no text, a unit's place is its station's or
// span's name with the unit's name as its detail, the block lets every
// unit enter, no fault is
// registered, and no section's drawing gives a switch tree.
#include "Se/o_base.h"
#include "movement/CheckUp.h"
#include "movement/MessageBlocks.h"
#include "movement/StoppingServices.h"

bool UnitLocationTexts(const CPe& unit, std::string& place, std::string& detail, std::vector<int32_t>& stations) {
  if (unit.G_PE == 0 || IsHiddenSection(unit.G_PE)) return false;
  place = PlaceName(unit);
  detail = unit.Name();
  const o_base head(unit.G_PE);
  if (head.Address() != 0) stations.push_back(head.StationNumber());
  return true;
}
int BlockEntryAnswer(recstore::DbAddr, recstore::DbAddr) { return 0; }

void RaiseObjectFault(const char*, const char*, recstore::DbAddr) {}
bool MarkFaultCrewArrived(int32_t) { return false; }

SwitchWayTree BuildSwitchWayTree(recstore::DbAddr, recstore::DbAddr) { return {}; }
bool BranchLeadsOffTrack(const SwitchWayTree&, int) { return false; }
int ClassifySwitchPassage(recstore::DbAddr, int) { return 3; }
