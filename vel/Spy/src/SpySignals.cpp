// The signal watch over the signals of the station tracks and approaches.
#include "Spy/SpySignals.h"

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/o_base.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyInfoCentreReports.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"

using recstore::DbAddr;

namespace {

int KindOf(DbAddr signal) { return static_cast<uint8_t>(o_base(signal).OBJTYPE); }

// The passing state of a signal of kind 7 (1) or 8 (0x81).
bool Passing(DbAddr signal) {
  const uint8_t state = spy::StateOf(signal);
  const int kind = KindOf(signal);
  return (kind == 7 && state == 1) || (kind == 8 && state == 0x81);
}

// A station section, not an approach, that another object owns.
bool StationSection(DbAddr section) {
  return section != 0 && !spy::Approach(section) && o_base(section).MasterAddress() != 0;
}

}  // namespace

void SpySignalClosed(DbAddr signal) {
  DbAddr owner = 0, faced = 0;
  SpySignalTarget(signal, &owner, &faced);
  if (owner == 0) return;
  spy::SetStatus(signal, kSpySignalClosedStatus);
  const int kind = KindOf(signal);
  if (kind != 7 && kind != 8) return;
  if (spy::Approach(owner) || !SpyIsNumberedTrack(owner)) return;
  const DbAddr unit = spy::UnitOn(owner);
  SpyUnitRecord u;
  if (unit == 0 || !spy::ReadUnit(unit, u)) return;
  if ((u.Head() != owner && u.Tail() != owner) || u.AheadOfHead() != faced || u.Image().ARRIVAL_PE == 0) return;
  u.Edit().ARRIVAL_PE = 0;
  const DbAddr way = u.Image().ARRIVAL_WAY_PE;
  const int32_t moment = u.Image().TIMEG_PE;
  if (way != 0 && moment != 0) {
    HemEventIntake(ha_STOP, static_cast<int32_t>(u.Address()), way, moment, 0);
    SpyInfoCentreReport(kInfoCentreArrival, u, u.Address(), o_base(way).StationNumber());
    u.Edit().ARRIVAL_WAY_PE = 0;
  }
  u.Edit().KODF_PE = 0;
  u.Edit().PO_PE = 0;
  SpyWriteUnit(u);
}

void SpySignalOpened(DbAddr signal) {
  DbAddr owner = 0, faced = 0;
  SpySignalTarget(signal, &owner, &faced);
  if (owner == 0) return;
  spy::SetStatus(signal, kSpySignalOpenedStatus);
  const int kind = KindOf(signal);
  if (kind != 7 && kind != 8) return;
  const int station = o_base(owner).StationNumber();
  const bool approach = spy::Approach(owner);
  const bool numbered = !approach && SpyIsNumberedTrack(owner);
  if (approach)
    SpyInfoCentreSignalReport(kInfoCentreApproachOpened, owner, faced, station);
  else if (numbered)
    SpyInfoCentreSignalReport(kInfoCentreTrackOpened, owner, faced, station);
  const DbAddr unit = spy::UnitOn(owner);
  if (unit == 0) {
    // A train that stands in front of the signal without being tracked.
    if (spy::Status(owner) != kSpyLz || !numbered) return;
    const DbAddr placed = SpyPlaceUnit(owner, faced);
    SpyUnitRecord p;
    if (placed == 0 || !spy::ReadUnit(placed, p)) return;
    p.Edit().ADDOPEN_PE = owner;
    p.Edit().TIMEOPEN_PE = spy::Now();
    SpyWriteUnit(p);
    return;
  }
  SpyUnitRecord u;
  if (!spy::ReadUnit(unit, u) || (u.Head() != owner && u.Tail() != owner)) return;
  if (approach) {
    const DbAddr ahead = u.AheadOfHead();
    // A provisional stop recorded on the station track ahead keeps the
    // unit's report to the stop bookkeeping.
    const bool stopAhead = u.Head() == owner && StationSection(ahead) && u.Image().ARRIVAL_WAY_PE == ahead;
    // In the simulation, pupil-client and server modes the simulation
    // reports its units' moves itself.
    if (!stopAhead && ahead == faced && spy::Status(owner) == kSpyZn && !spy::SimulationOwnsUnits()) {
      if (Passing(signal))
        HemEventIntake(ha_MOVE, static_cast<int32_t>(unit), owner, spy::Now(), 0);
      else
        HemEventIntake(ha_SPANSEMASTOP, static_cast<int32_t>(unit), owner, spy::Now(), ahead);
    }
  }
  if (!spy::Approach(u.Head()) && numbered) {
    u.Edit().OSOTM_PE = 1;
    u.MarkChanged();
  }
  u.WriteBack();
}

DbAddr SpySignalPartner(DbAddr signal, int mode) {
  DbAddr owner = 0, faced = 0;
  SpySignalTarget(signal, &owner, &faced);
  if (owner == 0) return 0;
  DbAddr partner = 0;
  SpySignalAhead(owner, faced, mode == 4 ? 1 : 4, partner);
  return partner;
}
