// The recovery train (a unit of kind 8) at a crash site: the faults of the
// wrecked units it stands at hear of its arrival, and their crews report
// it to the station's operators.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Se/Adjacency.h"
#include "Se/o_base.h"
#include "movement/CPe.h"
#include "movement/MessageBlocks.h"
#include "movement/StoppingServices.h"
#include "movement/UnitsOnSection.h"
#include "movement/Yards.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

using recstore::DbAddr;

namespace {

// OSOTM_PE: the recovery train was cleared to run to its place.
constexpr char kRecoveryClearedToRun = 0x04;

// The section behind the unit's tail: the tail section's neighbour that is
// not the one towards the head.
DbAddr BehindTail(const CPe& unit) {
  if (unit.H_PE == 0) return 0;
  const NeighbourPair n = AdjacencyNeighbours(unit.H_PE);
  if (n.first == unit.SH_PE) return n.second;
  if (n.second == unit.SH_PE) return n.first;
  return 0;
}

// The units next to the recovery train on the sections beyond its ends
// that stand: a wreck it has run up to. (Units on the move are no partners
// of a coupling.)
void AddStandingNeighbours(const CPe& unit, DbAddr section, std::set<DbAddr>& units) {
  if (section == 0) return;
  std::set<DbAddr> beside;
  UnitsNotYetListed(section, beside);
  for (const DbAddr other : beside) {
    if (other == unit.address) continue;
    CPe partner(other);
    if (partner.Bound() && !partner.IsMoving()) units.insert(other);
  }
}

// The report of the arrival: the text, then the fault's place (its
// object's name, or the wreck's head section's) and where the recovery
// train stands.
std::string ArrivalText(const CPe& unit, DbAddr place, int32_t number) {
  std::string text = "Прибыл для устранения последствий крушения";
  if (number != 0) {
    char tail[48];
    std::snprintf(tail, sizeof tail, " поезда №%d", static_cast<int>(number));
    text += tail;
  }
  DbAddr object = place;
  if (number != 0) object = CPe(place).G_PE;
  const o_base o(object);
  if (o.Address() != 0) text += std::string(": ") + o.BaseName();
  std::string where, detail;
  std::vector<int32_t> stations;
  if (UnitPlaceTexts(unit, where, detail, stations)) text += ", " + where;
  return text;
}

std::string GroupName(const CPe& unit) {
  return std::string(unit.SIGNAL_PE, strnlen(unit.SIGNAL_PE, sizeof unit.SIGNAL_PE));
}

}  // namespace

bool RecoveryArrival(CPe& unit) {
  if (unit.G_PE == 0) return false;
  std::set<DbAddr> units;
  UnitsNotYetListed(unit.G_PE, units);
  if (unit.H_PE != unit.G_PE) UnitsNotYetListed(unit.H_PE, units);
  // A unit that is not among the units of its own sections: the model's
  // lists are broken.
  if (units.erase(qz::Value(unit.address)) == 0) SystemFailureAt("A", "vel/Simulate/CPe_Crash", 372);
  AddStandingNeighbours(unit, unit.SG_PE, units);
  AddStandingNeighbours(unit, BehindTail(unit), units);

  FaultManagerFacade* faults = GetFaultManager();
  if (faults == nullptr) return false;
  const std::string group = GroupName(unit);
  const int32_t self = static_cast<int32_t>(unit.address);
  bool reported = false;
  const DbAddr target = unit.SIGNAL_OBJ;
  if (target != 0 && (units.count(target) != 0 || target == unit.G_PE || target == unit.H_PE)) {
    const bool toUnit = units.count(target) != 0;
    const int32_t number = toUnit ? CPe(target).PlainNumber() : 0;
    reported = faults->ReportUnitArrival(static_cast<int32_t>(target), ArrivalText(unit, target, number), group, self);
    units.erase(target);
    unit.SIGNAL_OBJ = 0;
    unit.CheckJointDistance();
  }
  for (const DbAddr other : units) {
    const int32_t number = CPe(other).PlainNumber();
    if (faults->ReportUnitArrival(static_cast<int32_t>(other), ArrivalText(unit, other, number), group, self))
      reported = true;
  }
  if (reported && (unit.OSOTM_PE & kRecoveryClearedToRun) != 0) {
    unit.OSOTM_PE &= ~kRecoveryClearedToRun;
    unit.CheckJointDistance();
  }
  return reported;
}
