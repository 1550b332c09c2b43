// A section that starts showing occupied, explained by the unit that
// entered it. Every handler that creates units and examines the section
// again is bounded by the loop cap; a unit record that cannot be read is
// logged and the section stays unexplained.
#include "Spy/SpyOccupied.h"

#include <cstring>
#include <string>

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyRecovery.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyInfoCentreReports.h"
#include "Spy/SpyPockets.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

using recstore::DbAddr;

using spy::Approach;
using spy::TypeOf;
using spy::Now;
using spy::ReadUnit;
using spy::SetStatus;
using spy::SimulationOwnsUnits;
using spy::Status;
using spy::StatusOf;
using spy::Dropped;
using spy::UnitOn;

// The section's state byte shows occupied.
bool ShowsOccupied(DbAddr section) { return (spy::StateOf(section) & 0x7F) == 1; }

bool HasEndOn(const SpyUnitRecord& u, DbAddr section) { return u.Head() == section || u.Tail() == section; }

void ClearStop(SpyUnitRecord& u) {
  u.Edit().TIMEPO_PE = 0;
  u.Edit().FPO_PE = 0;
}

void Confirm(DbAddr section, SpyUnitRecord& u) {
  SetStatus(section, kSpyZn);
  SpyShowNumberOnSection(u.Address(), section, u.Image(), 1, 0);
}

// The unit on the neighbour facing X steps in (the neighbour's unit was
// not explained by the earlier steps).
int FacingEnters(DbAddr section, const SpyNeighbourView& view, DbAddr unit, DbAddr unitSection) {
  SpyUnitRecord u;
  if (!ReadUnit(unit, u)) return kSpyNotHandled;
  const bool viaBlock = SpyTable().viaBlock;
  if (!viaBlock && (Approach(view.section) || Approach(unitSection))) return kSpyNotHandled;
  if (u.Head() != view.section || u.AheadOfHead() != section) u.Reverse();
  if (u.Head() != view.section || u.AheadOfHead() != section) return kSpyNotHandled;
  u.AdvanceHead();
  if (ShowsOccupied(view.section)) {
    SpyHeadEnters(section, view.section, u);
    SetStatus(view.section, kSpyLs);
    return kSpyHandled;
  }
  u.PullTailUp();
  SpyHeadEnters(section, view.section, u);
  SetStatus(view.section, kSpySw);
  return kSpyHandled;
}

// A unit pending in a pocket whose far end is the section may arrive now:
// it stands there, heading for the neighbour (0: the section's neighbour
// away from the pocket).
bool ArrivedFromPocket(DbAddr section, DbAddr neighbour) {
  SpyPendingPlacement pending;
  int index = SpyPendingIndexFor(section, pending);
  if (index < 0 || SpyPocketTransit(pending, index) != 1) return false;
  SpyPocketArrive(index, section, neighbour != 0 ? neighbour : SpyStep(pending.exit, section));
  return true;
}

}  // namespace

SpyNeighbourView SpyMakeView(DbAddr neighbour) {
  SpyNeighbourView v;
  v.section = neighbour;
  if (neighbour != 0) v.unit = UnitOn(neighbour);
  return v;
}

DbAddr SpyCreateUnitRecord(const recstore::PeRec& pe) {
  if (!recstore::IsOpen()) return 0;
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  DbAddr at = 0;
  if (recstore::CreateRecord(pe) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk) {
    LogError("Отслеживание: не создать ПЕ на участке %X", static_cast<uint32_t>(pe.G_PE));
    return 0;
  }
  return at;
}

namespace {

// The end of an unexplained stretch: from `object` into `first` and on over
// LZ sections that no unit's end holds, each becoming ZN, up to a bound.
struct StretchEnd {
  DbAddr end = 0;      // the last section of the stretch on this side
  DbAddr beyond = 0;   // the section after it (0 where the track ends)
  DbAddr inward = 0;   // the section before `end`, towards the object (0: end is the object)
  bool train = false;  // an approach or a "#" section was met
};

bool TrainMark(DbAddr section) {
  const std::string name = o_base(section).BaseName();
  return Approach(section) || (!name.empty() && name.back() == '#');
}

StretchEnd WalkStretch(DbAddr object, DbAddr first, DbAddr a, DbAddr b) {
  StretchEnd s;
  s.end = object;
  DbAddr previous = object, current = first;
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    if (current == a || current == b || Status(current) != kSpyLz || UnitOn(current) != 0) break;
    SetStatus(current, kSpyZn);
    s.train = s.train || TrainMark(current);
    s.inward = previous;
    s.end = current;
    const DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  s.beyond = current;
  return s;
}

}  // namespace

DbAddr SpyPlaceUnit(DbAddr object, int32_t number, int kind, const char* index, DbAddr a, DbAddr b) {
  if (object == 0) return 0;
  const uint8_t type = TypeOf(object);
  if (type == 11 || type == 12) {
    // A board stands for the section it owns.
    const o_base board(object);
    o_base owned;
    if (board.SlaveCount() <= 0 || !board.SlaveAt(0, owned) || owned.Address() == 0) return 0;
    object = owned.Address();
  }
  SpyUnitRecord u;
  if (const DbAddr there = UnitOn(object); there != 0) {
    if (!ReadUnit(there, u)) return 0;
    if (number == -1) {
      SpyPropagateOccupancy(there, u.Image(), -1, 0);
      SpyForgetUnit(there, 0);
      return 0;
    }
    std::memset(u.Edit().INDEX_PE, 0, sizeof u.Image().INDEX_PE);
    std::strncpy(u.Edit().INDEX_PE, index != nullptr ? index : "", sizeof u.Image().INDEX_PE);
    u.Edit().TIP_PE = static_cast<char>(kind);
  } else {
    if (number == -1 || Status(object) != kSpyLz) return 0;
    SetStatus(object, kSpyZn);
    const NeighbourPair n = AdjacencyNeighbours(object);
    // The head lies on the side whose stretch ends at a; without it, on
    // the first neighbour's.
    const StretchEnd one = WalkStretch(object, n.first, a, b), two = WalkStretch(object, n.second, a, b);
    const bool firstAhead = a == 0 || two.beyond != a;
    const StretchEnd& head = firstAhead ? one : two;
    const StretchEnd& tail = firstAhead ? two : one;
    const DbAddr headFirst = firstAhead ? n.first : n.second;
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    std::strncpy(pe.INDEX_PE, index != nullptr ? index : "", sizeof pe.INDEX_PE);
    pe.G_PE = head.end;
    pe.SG_PE = head.beyond;
    pe.H_PE = tail.end;
    pe.SH_PE = tail.end != object ? tail.inward : head.end != object ? headFirst : head.beyond;
    const bool train = TrainMark(object) || head.train || tail.train;
    pe.TIP_PE = static_cast<char>(number != 0 ? kind : train ? 0 : 1);
    pe.LAST_CHANGE_TIME_PE = static_cast<uint32_t>(Now());
    const DbAddr created = SpyCreateUnitRecord(pe);
    if (created == 0 || !ReadUnit(created, u)) return 0;
  }
  u.MarkChanged();
  u.WriteBack();
  HemEventIntake(ha_CHANGED, static_cast<int32_t>(u.Address()), object, Now(), 0);
  SpyPropagateOccupancy(u.Address(), u.Image(), 1, 0);
  SpyInfoCentreIndexQuery(std::string_view(u.Image().INDEX_PE, strnlen(u.Image().INDEX_PE, sizeof u.Image().INDEX_PE)));
  return u.Address();
}

DbAddr SpyPlaceUnit(DbAddr section, DbAddr ahead) { return SpyPlaceUnit(section, 0, 0, "", ahead, 0); }

bool SpyCreateNearby(DbAddr section, const SpyNeighbourView& view) {
  const DbAddr placed = SpyPlaceUnit(view.section, section);
  SpyUnitRecord u;
  if (placed == 0 || !ReadUnit(placed, u)) return false;
  u.Edit().ADDOPEN_PE = view.section;
  u.Edit().TIMEOPEN_PE = Now();
  u.WriteBack();
  SpyRecoverNewUnit(placed);
  if (Approach(view.section) && !SimulationOwnsUnits()) SpyEmitMove(ha_MOVE, placed, view.section, Now());
  return false;
}

void SpyHeadEnters(DbAddr section, DbAddr from, SpyUnitRecord& u) {
  if (SimulationOwnsUnits()) {
    u.WriteBack();
    Confirm(section, u);
    return;
  }
  const bool wasLocomotive = spy::Locomotive(u.Kind());
  SpyRecordPassage(from, section, u);
  u.WriteBack();
  // A locomotive that became a train on the way looks for its identity.
  if (wasLocomotive && SpyIsTrainKind(u.Kind()) && SpyRecoverNewUnit(u.Address()) == 0) u.Read(u.Address());
  if (Approach(section)) SpyEmitMove(ha_MOVE, u.Address(), section, Now());
  Confirm(section, u);
  SpyUnfreezeUnit(u.Address(), nullptr, false);
}

bool SpyFacingUnit(DbAddr section, const SpyNeighbourView& view, DbAddr& unit, DbAddr& unitSection) {
  unit = unitSection = 0;
  if (view.unit == 0) return false;
  SpyUnitRecord u;
  if (!ReadUnit(view.unit, u) || !HasEndOn(u, view.section)) return false;
  // An approach is not entered by the head of a unit coming off the
  // station's sections when the unit only stands there.
  if (Approach(section) && !Approach(view.section) && u.Head() == view.section && u.AheadOfHead() != section)
    return false;
  if (!SpyTable().viaBlock && Approach(view.section)) return false;
  const bool headFaces = u.Head() == view.section && (u.AheadOfHead() == section || u.OneSection());
  const bool tailFaces = u.Tail() == view.section && !u.OneSection() && u.AheadOfTail() != section;
  if (!headFaces && !tailFaces) return false;
  unit = view.unit;
  unitSection = view.section;
  return true;
}

namespace {

int BothSides(const SpyNeighbourView& a, const SpyNeighbourView& b, DbAddr section, bool defer, int& budget);

// The examination of a section that shows occupied. `budget` bounds the
// examinations again after a unit was placed beside it.
int TrackOccupied(DbAddr section, bool defer, int& budget) {
  SpyObjectStatus* s = StatusOf(section);
  if (s == nullptr) return kSpyHandled;
  if (s->until != 0) {
    if (Now() < s->until) return kSpyHandled;
    s->until = 0;
    s->flag = 0;
  }
  if (s->status == kSpyZn) return kSpyExplained;
  const NeighbourPair n = AdjacencyNeighbours(section);
  const SpyNeighbourView a = SpyMakeView(n.first), b = SpyMakeView(n.second);

  // A unit recorded on X while X showed free. The simulation moves its
  // units' records before the state bytes follow, so there a unit on X is
  // the one that entered it.
  const DbAddr own = UnitOn(section);
  if (own != 0 && (s->status == kSpyLs || SimulationOwnsUnits())) {
    SpyUnitRecord u;
    if (ReadUnit(own, u)) {
      if (!u.OneSection() || SimulationOwnsUnits()) {
        Confirm(section, u);
        return kSpyConfirmed;
      }
      if (!Dropped(u)) {
        int others = 0;
        for (const SpyNeighbourView& v : {a, b}) {
          if (v.unit == 0 || v.unit == own) continue;
          SpyUnitRecord w;
          if (ReadUnit(v.unit, w) && HasEndOn(w, v.section)) ++others;
        }
        if (others != 1) {
          Confirm(section, u);
          return kSpyConfirmed;
        }
        // Another unit came in from the one side: this one was a ghost.
        SpyPropagateOccupancy(own, u.Image(), -1, 0);
      }
    }
  } else if (s->status == kSpyLs) {
    SetStatus(section, kSpySw);
  }
  if (SimulationOwnsUnits()) {
    // The observers never move the simulation's units: a section without
    // a unit of its own is not explained.
    SetStatus(section, kSpyLz);
    return kSpyStaysLz;
  }
  if (a.unit == 0 && b.unit == 0) {
    // No unit nearby: a unit coming out of a pocket or a special station
    // may explain X; otherwise it stays unexplained.
    if (ArrivedFromPocket(section, 0)) return kSpyHandled;
    if (SpySpecialOf(section) != nullptr) return SpySpecialOccupied(section);
    SetStatus(section, kSpyLz);
    return kSpyStaysLz;
  }
  if (a.unit != 0 && b.unit != 0) return BothSides(a, b, section, defer, budget);
  return SpyOccupiedOneSide(a.unit != 0 ? a : b, section, defer);
}

bool Active(DbAddr section) {
  const int32_t st = Status(section);
  return st == kSpyZn || st == kSpyLs;
}

// A signal of `kinds` facing the movement from `from` into `section`
// shows open.
bool OpenSignalInto(DbAddr from, DbAddr section, int kinds) {
  DbAddr signal = 0;
  return SpySignalAhead(from, section, kinds, signal) == 1;
}

int BothSides(const SpyNeighbourView& a0, const SpyNeighbourView& b0, DbAddr section, bool defer, int& budget) {
  for (int pass = 0; pass < kSpyLoopCap; ++pass) {
    // A neighbour's unit falsely free for too long no longer counts.
    for (const SpyNeighbourView& v : {a0, b0})
      if (const int32_t index = spy::IndexOf(v.section); index > 0)
        SpyCheckFalseFreeSection(v.section, static_cast<uint32_t>(index));
    const SpyNeighbourView a = SpyMakeView(a0.section), b = SpyMakeView(b0.section);
    const bool activeA = Active(a.section), activeB = Active(b.section);

    // A route set from a fictitious section into X through an open signal
    // brought a unit the model does not hold onto X: it stands on X,
    // heading on along the route.
    for (const SpyNeighbourView& v : {a, b}) {
      if (TypeOf(v.section) != 28) continue;
      if (!OpenSignalInto(v.section, section, 6) && !OpenSignalInto(v.section, section, 7)) continue;
      const int32_t index = spy::IndexOf(section);
      const std::vector<uint32_t>& entries = SpyTable().routeEntry;
      if (!AdjacencyIsNeighbour(v.section, section) || index <= 0 ||
          static_cast<size_t>(index) >= entries.size() || entries[static_cast<size_t>(index)] != v.section)
        continue;
      SetStatus(section, kSpyLz);
      SpyPlaceUnit(section, SpyStep(v.section, section));
      return kSpyHandled;
    }

    // One neighbour unexplained but a station track or in a set route,
    // with an open signal from it into X: a unit came from there. It is
    // placed there heading for X, and X is examined again. A neighbour
    // whose unit is still recorded there is left to the facing check
    // below: placing would rename that unit.
    if (activeA != activeB) {
      const SpyNeighbourView& v = activeA ? b : a;
      if (v.unit == 0 && (SpyIsNumberedTrack(v.section) || (spy::StateOf(v.section) & 0xBF) == 2) &&
          (OpenSignalInto(v.section, section, 7) || OpenSignalInto(v.section, section, 6))) {
        if (--budget <= 0) return kSpyHandled;
        SetStatus(v.section, kSpyLz);
        if (SpyPlaceUnit(v.section, section) != 0) return TrackOccupied(section, defer, budget);
      }
    }

    if (defer && !activeA && !activeB) return kSpyDefer;
    DbAddr unitA = 0, sectionA = 0, unitB = 0, sectionB = 0;
    const bool facesA = SpyFacingUnit(section, a, unitA, sectionA);
    const bool facesB = SpyFacingUnit(section, b, unitB, sectionB);
    if (facesA != facesB) {
      const SpyNeighbourView& from = facesA ? a : b;
      SpyUnitRecord u;
      if (!ReadUnit(facesA ? unitA : unitB, u)) break;
      if (u.Head() != from.section || u.AheadOfHead() != section) u.Reverse();
      if (u.Head() != from.section) break;
      if (u.AheadOfHead() != section) u.Edit().SG_PE = section;
      u.AdvanceHead();
      ClearStop(u);
      const bool left = u.Tail() != from.section;
      SpyHeadEnters(section, from.section, u);
      if (!left) SetStatus(from.section, ShowsOccupied(from.section) ? kSpyZn : kSpyLs);
      else SetStatus(from.section, ShowsOccupied(from.section) ? kSpyLz : kSpySw);
      SpySignalPassed(from.section, section);
      return kSpyHandled;
    }
    // Both units face X, or neither: a unit expected from a pocket may
    // explain it; otherwise nobody is known to have entered it.
    const SpyNeighbourView& toward = Status(a.section) == kSpyZn || Status(a.section) == kSpyLs ? a : b;
    if (ArrivedFromPocket(section, toward.section)) return kSpyHandled;
    break;
  }
  SetStatus(section, kSpyLz);
  return kSpyStaysLz;
}

}  // namespace

int SpyTrackOccupied(DbAddr section, bool defer) {
  int budget = kSpyLoopCap;
  return TrackOccupied(section, defer, budget);
}

void SpySignalPassed(DbAddr neighbour, DbAddr section) {
  DbAddr signal = 0;
  int shows = SpySignalAhead(neighbour, section, 1, signal);
  if (shows != 1) {
    DbAddr other = 0;
    if (const int r = SpySignalAhead(neighbour, section, 4, other); r != 0) {
      shows = r;
      signal = other;
    }
  }
  // A unit passed an open signal: the signal's alarm. One that passed a
  // closed signal is for the logic-fault controller, which is not kept.
  if (shows == 1 && signal != 0)
    GameClock::Instance().AddAlarm(SpyTable().signalAlarmDelay,
                                   reinterpret_cast<void*>(static_cast<uintptr_t>(signal)));
}

int SpyOccupiedOneSide(const SpyNeighbourView& view, DbAddr section, bool defer) {
  const DbAddr neighbour = view.section;
  bool notAdvanced = false;
  int creations = 0, passes = 0;
  for (;;) {
    // Step 1: the neighbour's unit is recorded there while it shows free.
    bool toBoundary = false;
    while (Status(neighbour) == kSpyLs) {
      if (++passes > kSpyLoopCap) return kSpyHandled;
      const DbAddr v = UnitOn(neighbour);
      if (v == 0) {
        SetStatus(neighbour, kSpySw);
        toBoundary = true;
        break;
      }
      SpyUnitRecord u;
      if (!ReadUnit(v, u)) return kSpyNotHandled;
      if (HasEndOn(u, neighbour) && u.Head() == neighbour && u.AheadOfHead() == section) {
        if (Dropped(u)) {
          SetStatus(neighbour, kSpySw);
          continue;
        }
        u.AdvanceHead();
        u.PullTailUp();
        ClearStop(u);
        SpyHeadEnters(section, neighbour, u);
        SetStatus(neighbour, kSpySw);
        return kSpyHandled;
      }
      toBoundary = true;
      break;
    }
    if (toBoundary) break;
    // Step 2: the neighbour is explained by its unit.
    if (Status(neighbour) == kSpyZn) {
      const DbAddr v = UnitOn(neighbour);
      SpyUnitRecord u;
      if (v != 0 && ReadUnit(v, u) && HasEndOn(u, neighbour)) {
        const int kind = u.Kind();
        if ((kind == 1 || kind == 7 || kind == 9) && u.Tail() == neighbour && u.AheadOfHead() != section)
          u.Reverse();
        if (Approach(section)) u.Edit().TIP_PE = 0;
        if (u.Head() == neighbour && (u.AheadOfHead() == section || TypeOf(section) == 4)) {
          if (u.AheadOfHead() != section) u.Edit().SG_PE = section;
          u.AdvanceHead();
          ClearStop(u);
          SpyHeadEnters(section, neighbour, u);
          return kSpyHandled;
        }
        u.WriteBack();
        notAdvanced = true;
      }
      break;
    }
    // Step 3: the neighbour is occupied without a unit: a unit is placed
    // there heading for X and the examination starts again.
    if (Status(neighbour) == kSpyLz) {
      if (++creations > kSpyLoopCap) return kSpyHandled;
      const DbAddr placed = SpyPlaceUnit(neighbour, section);
      if (placed == 0) break;
      SpyUnitRecord u;
      if (!ReadUnit(placed, u)) break;
      // The moment it appeared is also its opening, which the identity
      // recovery needs with the place it was opened at.
      u.Edit().TIMEPO_PE = Now();
      u.Edit().ADDOPEN_PE = neighbour;
      u.Edit().TIMEOPEN_PE = Now();
      u.Edit().FPO_PE = 0;
      u.WriteBack();
      Confirm(neighbour, u);
      SpyRecoverNewUnit(placed);
      continue;
    }
    break;
  }
  // Step 4: a boundary section or a hole takes no unit from here.
  const uint8_t type = TypeOf(section);
  if (type == 4 || type == 5) {
    SetStatus(section, kSpyLz);
    return kSpyStaysLz;
  }
  // A marked way may take its unit from a special section.
  if (SpyMarkedWayOccupied(section) != 1) return kSpyHandled;
  // A unit expected from a pocket arrives, heading for the neighbour.
  if (ArrivedFromPocket(section, neighbour)) return kSpyHandled;
  if (defer) return kSpyDefer;
  if (SpyPocketReturn(section) == kSpyHandled) return kSpyHandled;
  // A section beyond X seen from the neighbour, with the neighbour's unit
  // standing still: X is occupied by something else; otherwise a unit may
  // have jumped a short gap onto X.
  if (const DbAddr beyond = SpyStep(neighbour, section); beyond != 0) {
    if (notAdvanced) {
      SetStatus(section, kSpyLz);
      return kSpyStaysLz;
    }
    if (const int r = SpyPocketJump(neighbour, section, beyond); r != kSpyNotHandled) return r;
  }
  if (UnitOn(neighbour) != 0) {
    if (Status(neighbour) == kSpyZn) {
      SetStatus(section, kSpyLz);
      return kSpyStaysLz;
    }
    DbAddr unit = 0, unitSection = 0;
    if (SpyFacingUnit(section, SpyMakeView(neighbour), unit, unitSection) &&
        FacingEnters(section, view, unit, unitSection) == kSpyHandled)
      return kSpyHandled;
  }
  SetStatus(section, kSpyLz);
  return kSpyStaysLz;
}

int SpyOccupiedBothSides(const SpyNeighbourView& a, const SpyNeighbourView& b, DbAddr section, bool defer) {
  int budget = kSpyLoopCap;
  return BothSides(a, b, section, defer, budget);
}
