// Units entering and leaving a hump yard: the cut that a unit on an
// approach track pushes over the hump into the sorting park, the unit that
// runs in from the shunting area over an exit track to set wagons down on a
// sorting track or to take them away, and the unit that leaves the yard to
// the station. The cut's track is the hump yard's choice (PlaceCut); the
// motion afterwards is the movement engine's, through its events.
#include <cstdlib>
#include <string>

#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MovementEvents.h"
#include "recstore/engine.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/trace.h"

namespace {

constexpr int32_t kSetOnSortingWay = 13;     // MS_SETPE_ON_SORTSTATION_WAY
constexpr int32_t kTakeAwayFromHumpWay = 14;  // MS_TAKEAWAY_CARS_FROM_HILLWAY
// The code with which a unit shows the hump yard's refusal.
constexpr int kHumpMessageCode = 100;

void Schedule(const CPe& unit, int32_t type, int32_t delay) {
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), type, SimSecond() + delay, -1, -1, -1.0);
}

// ARRIVAL_PE and DEPARTURE_PE are wagon counts kept in one byte.
int32_t CountByte(char value) { return static_cast<uint8_t>(value); }

}  // namespace

bool CHill::Enter(int32_t unitAddress, int32_t from) {
  if (unitAddress == 0 || recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unitAddress)) != recstore::kOk)
    return false;
  CPe unit(static_cast<recstore::DbAddr>(unitAddress));
  if (!unit.Bound()) return false;

  const bool fromShunting = ExitTrackIndex(from, nullptr);
  // The leading end of the cut: direction 1 the first wagon, else the last.
  const bool leadingIsLast = unit.Direction() != 1;
  const int32_t arrival = CountByte(unit.ARRIVAL_PE);
  const int32_t departure = CountByte(unit.DEPARTURE_PE);

  int32_t length = 0;
  int32_t wanted = 0;
  if (!fromShunting) {
    length = unit.CountSameDestination(leadingIsLast);
    wanted = static_cast<int32_t>(unit.EndWagonDestination(leadingIsLast));
  } else if (arrival != 0) {
    wanted = static_cast<int32_t>(unit.ARRIVAL_WAY_PE);
    unit.SetWagonsDestination(unit.Direction() != 1, arrival, static_cast<recstore::DbAddr>(wanted));
    length = arrival;
  } else if (departure != 0) {
    length = -departure;
    wanted = static_cast<int32_t>(unit.ARRIVAL_WAY_PE);
  } else {
    return false;
  }
  if (length == 0) return false;
  const int32_t wagons = std::abs(length);

  std::string message;
  int32_t substitute = 0;
  if (!PlaceCut(wanted, from, length, message, substitute)) {
    if (fromShunting) unit.SetWagonsDestination(false, wagons, 0);
    unit.ShowMessage(message, kHumpMessageCode);
    return false;
  }
  if (substitute != 0) {
    unit.SetWagonsDestination(!fromShunting, wagons, static_cast<recstore::DbAddr>(substitute));
    wanted = substitute;
  }

  if (!fromShunting || arrival != 0) {
    const recstore::DbAddr cutAddress = unit.DetachMembers(wagons, leadingIsLast, 0, false);
    if (cutAddress == 0) return false;
    CPe cut(cutAddress);
    cut.ARRIVAL_WAY_PE = static_cast<recstore::DbAddr>(wanted);
    cut.DEPARTURE_WAY_PE = static_cast<recstore::DbAddr>(from);
    cut.CheckJointDistance();
    Schedule(cut, kSetOnSortingWay, 120);
    if (arrival != 0) {
      unit.Reload();
      unit.ARRIVAL_PE = 0;
      unit.ARRIVAL_WAY_PE = static_cast<recstore::DbAddr>(from);
      unit.CheckJointDistance();
      Schedule(unit, kSetOnSortingWay, 240);
    }
    return true;
  }

  // From the shunting area to take wagons away from a sorting track.
  unit.DEPARTURE_WAY_PE = static_cast<recstore::DbAddr>(from);
  struct SortingTrackState state;
  if (!ForTrackOfObject(wanted, state)) return false;
  if (state.FirstUnit != 0 && state.Occupied > 0) {
    CPe standing(static_cast<recstore::DbAddr>(state.FirstUnit));
    standing.SetWagonsDestination(false, wagons, static_cast<recstore::DbAddr>(from));
    unit.CheckJointDistance();
    Schedule(unit, kTakeAwayFromHumpWay, 120);
  } else {
    unit.ARRIVAL_WAY_PE = static_cast<recstore::DbAddr>(from);
    unit.DEPARTURE_WAY_PE = static_cast<recstore::DbAddr>(wanted);
    unit.CheckJointDistance();
    Schedule(unit, kSetOnSortingWay, 120);
  }
  return true;
}

bool CHill::LeaveToStation(int32_t unitAddress, int32_t object) {
  if (unitAddress == 0) return false;
  CPe unit(static_cast<recstore::DbAddr>(unitAddress));
  if (!unit.Bound()) return false;
  unit.DEPARTURE_WAY_PE = static_cast<recstore::DbAddr>(object);
  unit.CheckJointDistance();
  OnLeaveHump(unit);
  return true;
}

// A cut that went over the hump arrives on its sorting track (its
// ARRIVAL_WAY_PE; DEPARTURE_WAY_PE is the hump track it came from). Its
// wagons join the unit standing on the track, after that unit's last
// member, or, on an empty track, become a unit of their own standing there;
// the cut leaves the model. A track that is a drawn section would be the
// hump's own placing, which this yard does not model: the unit is left as
// it is.
void OnSetOnSortingWay(CPe& unit) {
  const recstore::DbAddr way = unit.ARRIVAL_WAY_PE;
  const auto from = static_cast<int32_t>(unit.DEPARTURE_WAY_PE);
  int32_t code = 0;
  CHill hump;
  if (way == 0 || from == 0 || !FindHumpYardOfObject(code, hump, from)) return;
  if (!IsHiddenSection(way)) {
    DebugTrace().PrintFmt("ПЕ %d: путь %d горки не скрытый, постановка на него не моделируется",
                          static_cast<int>(unit.PlainNumber()), static_cast<int>(way));
    return;
  }
  struct SortingTrackState track;
  if (!hump.ForTrackOfObject(static_cast<int32_t>(way), track)) return;
  const int count = static_cast<int>(unit.MemberCount(false));
  if (count == 0) return;
  unit.SetWagonsDestination(true, count, way);
  const auto standing = static_cast<recstore::DbAddr>(track.FirstUnit);
  const recstore::DbAddr target = unit.DetachMembers(count, false, standing, standing != 0);
  CPe on(target);
  if (target == 0 || !on.Bound()) return;
  on.G_PE = on.H_PE = way;
  on.PG_PE = on.PH_PE = 0;
  on.CheckJointDistance();
}
