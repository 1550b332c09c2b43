// A section that stops showing occupied, explained by the unit that left it.
// Every loop is bounded; a unit record that cannot be read is logged and
// the section simply becomes vacated.
#include "Spy/SpyFreed.h"

#include <ctime>
#include <string>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyPockets.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"

namespace {

using recstore::DbAddr;

using spy::Approach;
using spy::IndexOf;
using spy::TypeOf;
using spy::Locomotive;
using spy::Now;
using spy::ReadUnit;
using spy::SetStatus;
using spy::SimulationOwnsUnits;
using spy::Status;
using spy::StatusOf;
using spy::UnitOn;

bool Active(DbAddr section) {
  const int32_t s = Status(section);
  return s == kSpyZn || s == kSpyLs;
}

bool MarkedWay(DbAddr section) { return o_base(section).BaseName().find('#') != std::string::npos; }

// The section owns a switch that shows neither position.
bool SwitchLost(DbAddr section) {
  const o_base e(section);
  const long slaves = e.SlaveCount();
  for (long n = 0; n < slaves; ++n) {
    o_base s;
    if (!e.SlaveAt(n, s)) break;
    if (static_cast<uint8_t>(s.OBJ_NATURE) != 4) continue;
    const int32_t index = static_cast<int16_t>(s.HARD_POS);
    if (index <= 0 || static_cast<uint32_t>(index) >= ModelMemory::Instance().Count()) continue;
    if ((ModelMemory::Instance().StateOf(static_cast<uint32_t>(index)) & 3) == 0) return true;
  }
  return false;
}

// A freed marked way whose unit the marked ways dealt with: handed on to a
// special section (0) or frozen there (2, the section LS).
bool MarkedWayTook(DbAddr section, int& result) {
  if (!MarkedWay(section)) return false;
  result = SpyMarkedWayFreed(section);
  if (result == kSpyHandled) return true;
  result = kSpyFrozen;
  return Status(section) == kSpyLs;
}

void NumberOff(DbAddr section, const SpyUnitRecord& u) {
  SpyShowNumberOnSection(u.Address(), section, u.Image(), -1, 0);
}

// Any unit still recorded on the emptied section is forgotten.
void ForgetLeftOn(DbAddr section) {
  for (int n = 0; n < kSpyLoopCap; ++n) {
    const DbAddr unit = UnitOn(section);
    if (unit == 0 || SpyForgetUnit(unit, 0) == 0) return;
  }
}

// The unit is frozen on the emptied section: LS; 0 when the freeze forgot
// it instead.
int FreezeOn(DbAddr section, SpyUnitRecord& u, bool quiet) {
  NumberOff(section, u);
  SetStatus(section, kSpyLs);
  return SpyFreezeUnit(u.Address(), quiet) != 0 ? static_cast<int>(kSpyHandled) : static_cast<int>(kSpyFrozen);
}

// The common ending of a unit that moved off the section.
int LeftBehind(DbAddr section, SpyUnitRecord& u) {
  u.WriteBack();
  NumberOff(section, u);
  ForgetLeftOn(section);
  SetStatus(section, kSpySw);
  return kSpyHandled;
}

// The unit left the approach into a pocket: the section is vacated unless
// the unit was frozen on it instead.
int IntoPocket(const SpyNeighbourView& view, DbAddr section, DbAddr unit) {
  const int r = SpyLeaveIntoPocket(view, section, unit);
  if (r != 0) return r;
  SetStatus(section, kSpySw);
  return kSpyHandled;
}

}  // namespace

int SpyTrackFreed(DbAddr section, bool defer) {
  SpyObjectStatus* s = StatusOf(section);
  if (s == nullptr) return kSpyHandled;
  if (s->until != 0) {
    if (Now() < s->until) return kSpyHandled;
    s->until = 0;
    s->flag = 0;
  }
  // The simulation moves its units' records before the state bytes
  // follow: the section is simply vacated.
  if (SimulationOwnsUnits()) {
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  const DbAddr unit = UnitOn(section);
  if (s->status == kSpyLz || unit == 0) return SpyFreedNoUnit(defer, section);
  const NeighbourPair n = AdjacencyNeighbours(section);
  const SpyNeighbourView a = SpyMakeView(n.first), b = SpyMakeView(n.second);
  if (a.unit == 0 && b.unit == 0) {
    // No neighbour to go to: a special station may take the unit away;
    // elsewhere the unit is frozen on the section.
    if (SpySpecialOf(section) != nullptr) return SpySpecialFreed(section);
    SpyUnitRecord u;
    if (!ReadUnit(unit, u)) {
      SetStatus(section, kSpySw);
      return kSpyHandled;
    }
    return FreezeOn(section, u, false);
  }
  if (a.unit != 0 && b.unit != 0) return SpyFreedBothSides(a, b, unit, section, defer);
  return SpyFreedOneSide(a.unit != 0 ? a : b, unit, section, defer);
}

int SpyFreedNoUnit(bool defer, DbAddr section) {
  if (defer) return kSpyDefer;
  const NeighbourPair n = AdjacencyNeighbours(section);
  if (SpySpecialOf(section) != nullptr && SpyMakeView(n.first).unit == 0 && SpyMakeView(n.second).unit == 0)
    return SpySpecialFreed(section);
  SetStatus(section, kSpySw);
  return kSpyNoUnit;
}

int SpyFreedOneSide(const SpyNeighbourView& view, DbAddr unit, DbAddr section, bool defer) {
  const DbAddr neighbour = view.section;
  DbAddr other = view.unit;
  for (int pass = 0; pass < kSpyLoopCap && Active(neighbour); ++pass) {
    SpyUnitRecord u;
    if (!ReadUnit(unit, u)) break;
    // A unit alone on an approach, heading for the track beyond it, left
    // into a pocket.
    const DbAddr beyond = SpyStep(neighbour, section);
    const bool pocket = u.OneSection() && beyond != 0 && u.AheadOfHead() == beyond && Approach(section);
    if (other == unit || other == 0) {
      if (pocket) return IntoPocket(view, section, unit);
      if (other == 0) {
        // The neighbour's unit has gone: this unit moves onto it.
        if (u.OneSection()) {
          if (u.AheadOfHead() != neighbour) u.Reverse();
          u.AdvanceHead();
        }
        u.AdvanceTail();
        SetStatus(neighbour, kSpyZn);
        recstore::PeRec image = u.Image();
        SpyUnfreezeUnit(unit, &image, false);
        u.Edit() = image;
        return LeftBehind(section, u);
      }
      if (u.Head() != section) {
        u.AdvanceTail();
        return LeftBehind(section, u);
      }
      if (SpyIsTrainKind(u.Kind())) {
        if (u.OneSection()) {
          if (int taken = 0; MarkedWayTook(section, taken)) return taken;
          if (u.AheadOfHead() == 0 && Approach(section) && SpyStep(neighbour, section) != 0)
            return IntoPocket(view, section, unit);
          if (defer) return kSpyDefer;
          return FreezeOn(section, u, false);
        }
        u.RetreatHead();
        return LeftBehind(section, u);
      }
      u.Reverse();
      u.AdvanceTail();
      return LeftBehind(section, u);
    }
    // Another unit stands on the neighbour: one falsely free for too long
    // is dropped and the neighbour examined again.
    SpyUnitRecord v;
    if (!ReadUnit(other, v)) break;
    if (SpyDropFalseFreeUnit(other, v.Image(), static_cast<uint32_t>(IndexOf(neighbour))) != 0) {
      other = UnitOn(neighbour);
      continue;
    }
    if (SpyIsTrainKind(u.Kind()) && Locomotive(v.Kind())) {
      // The train takes over the position of the locomotive beside it.
      if (v.AheadOfHead() == section) v.Reverse();
      const recstore::PeRec a = u.Image(), b = v.Image();
      u.SetPosition(b.G_PE, b.SG_PE, b.H_PE, b.SH_PE);
      v.SetPosition(a.G_PE, a.SG_PE, a.H_PE, a.SH_PE);
      u.Stamp();
      v.Stamp();
      NumberOff(section, u);
      SpyForgetUnit(other, 0);
      SpyPropagateOccupancy(unit, u.Image(), 1, 0);
    } else if (u.OneSection() && Approach(section)) {
      return IntoPocket(view, section, unit);
    } else if (int taken = 0; MarkedWayTook(section, taken)) {
      return taken;
    } else {
      NumberOff(section, u);
      SpyForgetUnit(unit, 0);
    }
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  SpyUnitRecord u;
  if (!ReadUnit(unit, u)) {
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  if (TypeOf(section) == 4) return FreezeOn(section, u, false);
  // A marked way hands its unit to a special section; a unit gone off an
  // approach left into a pocket.
  if (int taken = 0; MarkedWayTook(section, taken)) return taken;
  if (Approach(section)) return IntoPocket(view, section, unit);
  if (MarkedWay(section) || SwitchLost(section)) return FreezeOn(section, u, true);
  NumberOff(section, u);
  SpyForgetUnit(unit, 0);
  SetStatus(section, kSpySw);
  return kSpyHandled;
}

int SpyRunIntoStanding(DbAddr section, DbAddr neighbour, DbAddr moving, DbAddr standing) {
  SpyUnitRecord m, st;
  if (!ReadUnit(moving, m)) {
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  if (!ReadUnit(standing, st)) return FreezeOn(section, m, false);
  const int32_t now = Now();
  const int64_t idle = static_cast<int64_t>(now) - static_cast<int64_t>(st.Image().LAST_CHANGE_TIME_PE);
  if (st.OneSection() && m.OneSection() && m.AheadOfHead() == st.Head() && st.AheadOfHead() != m.Head() &&
      (idle > 600 || SpyCompareThreads(m, st) == 1)) {
    const time_t t = now;
    std::tm tm{};
    localtime_r(&t, &tm);
    const o_base n(neighbour);
    const std::string name = n.BaseName() + "(" + std::to_string(static_cast<uint8_t>(n.Suffix())) + ")";
    LogError("%s,%d: Отслеживание:\n%02d:%02d:%02d\nНаезд на поезд №%d стоЯщий на участке %s поездом №%d.\n"
             "Наезд произведён по причине длительного бездействиЯ поезда 1 и движении ему в хвост поезда 2",
             "spy_swb3", 47, tm.tm_hour % 24, tm.tm_min, tm.tm_sec, static_cast<int32_t>(st.Image().NOMER_PE),
             name.c_str(), static_cast<int32_t>(m.Image().NOMER_PE));
    SpyShowNumberOnSection(standing, neighbour, st.Image(), -1, 0);
    const recstore::PeRec a = m.Image(), b = st.Image();
    m.SetPosition(b.G_PE, b.SG_PE, b.H_PE, b.SH_PE);
    st.SetPosition(a.G_PE, a.SG_PE, a.H_PE, a.SH_PE);
    st.WriteBack();
    SpyForgetUnit(standing, 1);
    m.Stamp();
    SetStatus(section, kSpySw);
    SetStatus(neighbour, kSpyZn);
    SpyRecordPassage(section, neighbour, m);
    m.WriteBack();
    if (Approach(neighbour)) SpyEmitMove(7, moving, neighbour, now);
    SpyShowNumberOnSection(moving, neighbour, m.Image(), 1, 0);
    return kSpyHandled;
  }
  return FreezeOn(section, m, false);
}

int SpyFreedBothSides(const SpyNeighbourView& a, const SpyNeighbourView& b, DbAddr unit, DbAddr section,
                      bool defer) {
  if (a.section == 0 && b.section == 0) {
    LogError("Отслеживание: у освободившегося участка %X нет соседей", section);
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  for (const SpyNeighbourView& v : {a, b})
    if (v.unit != 0) SpyCheckFalseFreeSection(v.section, static_cast<uint32_t>(IndexOf(v.section)));
  const bool activeA = Active(a.section), activeB = Active(b.section);
  SpyUnitRecord u;
  if (!ReadUnit(unit, u)) {
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  if (activeA != activeB) {
    const SpyNeighbourView& on = activeA ? a : b;
    const DbAddr w = UnitOn(on.section);
    if (w != 0 && w != unit) {
      if (defer) return kSpyDefer;
      SpyUnitRecord other;
      if (!ReadUnit(w, other)) return kSpyNotHandled;
      // Two trains on approaches, one running up to the other from behind.
      const recstore::PeRec& m = u.Image();
      const recstore::PeRec& st = other.Image();
      const bool rearOfW = st.SG_PE == m.H_PE && st.G_PE != m.SG_PE && Approach(st.G_PE) && Approach(m.H_PE);
      const bool rearOfU = m.SG_PE == st.H_PE && m.G_PE != st.SG_PE && Approach(m.G_PE) && Approach(st.H_PE);
      if (Status(on.section) == kSpyZn && SpyIsTrainKind(u.Kind()) && SpyIsTrainKind(other.Kind()) &&
          (rearOfW || rearOfU))
        return SpyRunIntoStanding(section, on.section, unit, w);
      // The unit ran into the one standing there.
      if (u.MergeWith(on.section, other, section)) u.Stamp();
      SetStatus(section, kSpySw);
      return kSpyHandled;
    }
    if (defer) return kSpyDefer;
    // The unit's end on the section leaves it towards the active side. Its
    // head does not enter a section here, so no passage is recorded (a
    // tail leaving the last approach would repeat the entry).
    if (u.Tail() == section) {
      u.AdvanceTail();
    } else if (u.Head() == section) {
      u.Reverse();
      u.AdvanceTail();
      u.Reverse();
    }
    return LeftBehind(section, u);
  }
  if (activeA && activeB) {
    if (defer) return kSpyDefer;
    const bool holdsA = a.unit == unit, holdsB = b.unit == unit;
    if (holdsA && holdsB) {
      // The unit spans the section: an LS end is dropped; otherwise the
      // unit is divided at the section.
      const DbAddr ls = Status(a.section) == kSpyLs ? a.section : Status(b.section) == kSpyLs ? b.section : 0;
      if (ls != 0 && Status(ls == a.section ? b.section : a.section) == kSpyZn) {
        if (u.Head() == ls) u.Reverse();
        u.AdvanceTail();
        u.AdvanceTail();
        u.Stamp();
        SetStatus(ls, kSpySw);
        SetStatus(section, kSpySw);
        return kSpyHandled;
      }
      if (u.SplitAt(section, a.section, b.section) == 0) SetStatus(section, kSpySw);
      return kSpyHandled;
    }
    if (holdsA || holdsB) {
      if (u.Head() == section) {
        u.Reverse();
        SpyClearStopData(u.Edit());
      }
      u.AdvanceTail();
      return LeftBehind(section, u);
    }
    const DbAddr unitA = UnitOn(a.section), unitB = UnitOn(b.section);
    if (unitA == 0 && unitB == 0) {
      // The unit went on: its head advances and its tail is drawn up.
      const DbAddr from = u.Head();
      u.AdvanceHead();
      u.PullTailUp();
      u.Stamp();
      NumberOff(section, u);
      SetStatus(section, kSpySw);
      SpyRecordPassage(from, u.Head(), u);
      u.WriteBack();
      SpyShowNumberOnSection(unit, u.Head(), u.Image(), 1, 0);
      SetStatus(u.Head(), kSpyZn);
      return kSpyHandled;
    }
    SpyUnitRecord va, vb;
    const bool takeA = unitA != 0 && ReadUnit(unitA, va) && (Locomotive(va.Kind()) || unitB == 0);
    SpyUnitRecord& other = takeA ? va : vb;
    if (!takeA && (unitB == 0 || !ReadUnit(unitB, vb))) return FreezeOn(section, u, false);
    if (u.MergeWith(takeA ? a.section : b.section, other, section)) u.Stamp();
    SetStatus(section, kSpySw);
    return kSpyHandled;
  }
  if (defer) return kSpyDefer;
  // No neighbour explained: the unit went on to an unexplained one.
  for (const SpyNeighbourView& v : {a, b}) {
    if (v.section == 0 || Status(v.section) != kSpyLz) continue;
    SpyUnfreezeUnit(unit, nullptr, false);
    if (!u.Read(unit)) break;
    if (u.AheadOfHead() != v.section) {
      u.Reverse();
      SpyClearStopData(u.Edit());
    }
    if (u.MoveTo(v.section) != 0) {
      SpyForgetUnit(unit, 0);
      return kSpyNotHandled;
    }
    SpyRecordPassage(section, v.section, u);
    u.Stamp();
    if (Approach(v.section)) SpyEmitMove(7, unit, v.section, Now());
    SetStatus(section, kSpySw);
    SetStatus(v.section, kSpyZn);
    return kSpyHandled;
  }
  if (TypeOf(a.section) == 28 || TypeOf(b.section) == 28) {
    SpyForgetUnit(unit, 0);
    SetStatus(section, kSpySw);
    return kSpyFictitious;
  }
  return FreezeOn(section, u, false);
}
