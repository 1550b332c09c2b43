// Forgetting, freezing and unfreezing units, and the end of a false
// freeness that lasted too long.
#include "Spy/SpyForget.h"

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/Observers.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyPockets.h"
#include "Spy/SpyRecovery.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

using recstore::DbAddr;

using spy::Now;
using spy::StatusOf;

void SetStatus(SpyObjectStatus* s, int32_t status) {
  if (s == nullptr) return;
  s->status = status;
  s->since = Now();
}

bool DeleteUnitRecord(DbAddr unit) {
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentRecord(unit) != recstore::kOk || recstore::DeleteRecord() != recstore::kOk) {
    LogError("Отслеживание: ПЕ %X не удалена", unit);
    return false;
  }
  return true;
}

// The sections a forgotten unit explained, from its tail towards its head:
// ZN becomes LZ (still occupied, now unexplained), LS becomes SW.
void Unexplain(const recstore::PeRec& pe) {
  const DbAddr aheadOfHead = pe.SG_PE;
  DbAddr previous = 0, current = pe.H_PE;
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  for (uint32_t steps = 0; current != 0 && current != aheadOfHead && steps < bound; ++steps) {
    if (SpyObjectStatus* s = StatusOf(current)) {
      if (s->status == kSpyZn) SetStatus(s, kSpyLz);
      else if (s->status == kSpyLs) SetStatus(s, kSpySw);
    }
    DbAddr next = 0;
    if (previous == 0) {
      next = pe.SH_PE;
    } else {
      const NeighbourPair n = AdjacencyNeighbours(current);
      if (n.first == previous) next = n.second;
      else if (n.second == previous) next = n.first;
      else return;  // the chain is broken
    }
    if (current == pe.G_PE) return;
    previous = current;
    current = next;
  }
}

}  // namespace

int SpyForgetUnit(DbAddr unit, int mode) {
  if (unit == 0) return 0;
  // The simulation removes its own units; the observers leave them to it.
  if (ExchangeMode() != Exchange::Field) return 0;
  const uint16_t thread = HemEventIntake(ha_FORGET, static_cast<int32_t>(unit), 0, 0, 0);
  SpyUnitRecord u;
  if (!u.Read(unit)) {
    LogError("Отслеживание: ПЕ %X не прочитана", unit);
    return 0;
  }
  const recstore::PeRec pe = u.Image();
  const bool noHead = pe.G_PE == 0, noTail = pe.H_PE == 0;
  if (noHead != noTail) return DeleteUnitRecord(unit) ? 1 : 0;
  const int code = noHead ? 0x80 : 0;
  if (!SpyTable().status.empty()) {
    SpyDropUnitRecords(unit, 1);
    // The identity recovery remembers the unit: always with mode 1, with
    // mode 0 only a unit frozen alone on a section that shows free.
    if (mode >= 0 && pe.G_PE != 0) {
      const int32_t now = GameClock::Instance().Now();
      const int32_t station = o_base(pe.G_PE).StationNumber();
      const int32_t frozen = static_cast<int32_t>(pe.PO_PE);
      if (mode == 1)
        SpyRememberForgotten(unit, pe.G_PE, station, SpyDirectionOfThread(unit, thread), now, now, thread);
      else if (frozen != 0 && pe.G_PE == pe.H_PE && SpyTrackingState(pe.G_PE) == kSpyLs)
        SpyRememberForgotten(unit, pe.G_PE, station, SpyDirectionOfThread(unit, thread), frozen, now, thread);
    }
  }
  SpyPropagateOccupancy(unit, pe, -1, code);
  // A unit in a pocket leaves the pending list and its exit section's board.
  if (noHead) SpyDropPending(unit);
  if (!DeleteUnitRecord(unit)) return 0;
  if (!SpyTable().status.empty() && pe.H_PE != 0) Unexplain(pe);
  return 1;
}

int SpyFreezeUnit(DbAddr unit, bool quiet) {
  if (unit == 0) return 0;
  HemEventIntake(ha_FREEZE, static_cast<int32_t>(unit), 0, 0, 0);
  SpyUnitRecord u;
  if (!u.Read(unit)) {
    LogError("Отслеживание: ПЕ %X не прочитана", unit);
    return 0;
  }
  const int32_t now = Now();
  const bool one = u.Head() == u.Tail();
  if (one) {
    const int32_t opened = u.Image().TIMEOPEN_PE;
    if (opened != 0 && now - opened <= 12) return SpyForgetUnit(unit, 0) != 0 ? 1 : 0;
    u.Edit().PO_PE = static_cast<uint32_t>(now);
  } else {
    u.Edit().PO_PE = 0;
  }
  u.Stamp();
  DbAddr ahead = u.AheadOfHead();
  if (ahead != 0 && SpyUnitStationTracked(ahead) == 0) return SpyForgetUnit(unit, 0) != 0 ? 1 : 0;
  // A unit that gave its identity to one that appeared beside it is
  // forgotten: the caller must not write it back.
  if (!quiet && SpyRecoverFrozenUnit(unit) == 0) return 1;
  return 0;
}

int SpyUnfreezeUnit(DbAddr unit, recstore::PeRec* record, bool quiet) {
  SpyUnitRecord u;
  if (!u.Read(unit)) return 0;
  if (record != nullptr) u.Edit() = *record;
  const uint32_t frozen = u.Image().PO_PE;
  if (frozen == 0) return 0;
  u.Edit().PO_PE = 0;
  SpyWriteUnit(u);
  if (record != nullptr) *record = u.Image();
  if (!quiet) SpyDropUnitRecords(unit, 3);
  const uint16_t thread = HemEventIntake(ha_FREEZE_OFF, static_cast<int32_t>(unit), 0, 0, 0);
  // The graph may not know the unit; the answer still says it was frozen.
  return thread != 0 ? thread : 1;
}

bool SpyWriteUnit(SpyUnitRecord& unit) { return unit.Stamp(); }

void SpyClearStopData(recstore::PeRec& pe) {
  pe.TIMEG_PE = 0;
  pe.TIMEH_PE = 0;
  pe.ARRIVAL_WAY_PE = 0;
  pe.DEPARTURE_WAY_PE = 0;
  pe.KODF_PE = 0;
  pe.KODN_PE = 0;
  pe.DEPARTURE_PE = 0;
  pe.PO_PE = 0;
}

int SpyUnitStationTracked(DbAddr& section) {
  const o_base e(section);
  if (e.Address() != 0 && SpyStationTracked(static_cast<uint8_t>(e.Suffix()))) return 1;
  section = 0;
  return 0;
}

int SpyDropFalseFreeUnit(DbAddr unit, const recstore::PeRec& pe, uint32_t index) {
  SpyObjectStatus* s = SpyStatusAt(index);
  if (s == nullptr || s->status != kSpyLs || pe.G_PE != pe.H_PE || SpyFalseFreeAge(pe) != -1) return 0;
  SetStatus(s, kSpySw);
  SpyForgetUnit(unit, 0);
  return 1;
}

void SpyCheckFalseFreeSection(DbAddr section, uint32_t index) {
  SpyObjectStatus* s = SpyStatusAt(index);
  if (s == nullptr || s->status != kSpyLs) return;
  const std::vector<DbAddr> units = UnitsOnSection(section, 1);
  if (units.empty()) {
    SetStatus(s, kSpySw);
    return;
  }
  SpyUnitRecord u;
  if (u.Read(units.front())) SpyDropFalseFreeUnit(units.front(), u.Image(), index);
}
