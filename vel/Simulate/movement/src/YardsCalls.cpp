// The model interface's routines on the yards that hold a unit and on
// whether a unit may go on. A unit is found by its number; one that is not
// there gives 0.
#include <cstdint>

#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/Yards.h"
#include "recstore/engine.h"

// The object of the yard (of that kind, or of any kind for 0) that holds the
// unit: its head's section, else its tail's, else, while the tail is not
// placed, any other section the unit occupies; 0 for none.
int32_t rpcgetPeYardState(int32_t number, int32_t yardKind) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  for (const Twilight* yard : YardList()) {
    if (yardKind != 0 && yard->YardNumber != yardKind) continue;
    if (yard->HasSection(static_cast<int32_t>(unit.G_PE))) return static_cast<int32_t>(unit.G_PE);
    if (yard->HasSection(static_cast<int32_t>(unit.H_PE))) return static_cast<int32_t>(unit.H_PE);
    if (unit.H_PE != 0) continue;
    // A damaged chain of sections ends the walk after as many steps as a
    // polygon could hold.
    int steps = 0;
    for (PeSectionWalk walk(unit.Record()); !walk.Ended() && walk.current != 0 && steps < 4096; walk.Next(), ++steps)
      if (walk.current != unit.G_PE && yard->HasSection(static_cast<int32_t>(walk.current)))
        return static_cast<int32_t>(walk.current);
  }
  return 0;
}

int32_t rpcgetPeRouteState(int32_t number) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  return unit.MayGoOn() ? 1 : 0;
}

// 1 when the place that holds the unit is a hump yard: the place of its head
// section, else of its tail section, else of the first other section under
// it that lies in a place; 0 for any other place, for none and for a unit
// that is not there.
int32_t rpcfindPeYard(int32_t number) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  const auto placeOf = [](recstore::DbAddr section) -> int32_t {
    const Twilight* yard = section != 0 ? FindYardBySection(static_cast<int32_t>(section)) : nullptr;
    if (yard == nullptr) return -1;
    return yard->YardNumber == kHumpYardNumber && yard->HasSection(static_cast<int32_t>(section)) ? 1 : 0;
  };
  for (const recstore::DbAddr end : {unit.G_PE, unit.H_PE})
    if (const int32_t answer = placeOf(end); answer >= 0) return answer;
  // A damaged chain of sections ends the walk after as many steps as a
  // polygon could hold.
  int steps = 0;
  for (PeSectionWalk walk(unit.Record()); !walk.Ended() && walk.current != 0 && steps < 4096; walk.Next(), ++steps)
    if (const int32_t answer = placeOf(walk.current); answer >= 0) return answer;
  return 0;
}
