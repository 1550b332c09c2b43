// A switch thrown under a unit.
#include "Spy/SpyFalseSwitch.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// The tail walk moves at most this many sections before the switch's
// section; a unit whose switch lies further from its tail is forgotten.
constexpr int kTailMoves = 5;

// The records that carry the switch's name (with its station byte), read
// before any of them is handled: handling moves the store's current record.
std::vector<DbAddr> RecordsOfName(const o_base& s) {
  std::vector<DbAddr> out;
  const std::string name(s.OBJNAME, strnlen(s.OBJNAME, sizeof s.OBJNAME));
  if (name.empty() || !recstore::IsOpen()) return out;
  for (int r = recstore::FindKey(recstore::OBJNAME, name); r == recstore::kOk;
       r = recstore::NextEqualKey(recstore::OBJNAME)) {
    DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    out.push_back(at);
  }
  return out;
}

bool MemberOfSlaveSet(DbAddr record) {
  return recstore::SetCurrentRecord(record) == recstore::kOk && recstore::IsMember(recstore::SLAVE_SET) == 0;
}

void LogOnce(const std::string& text) {
  std::vector<std::string>& logged = SpyTable().falseSwitchesLogged;
  if (std::find(logged.begin(), logged.end(), text) != logged.end()) return;
  logged.push_back(text);
  LogError("%s", text.c_str());
}

bool SetsOrClearsOccupancy(const SpyChange& c) {
  const uint32_t n = c.newState & 0x7F, o = c.oldState & 0x7F;
  return (n == 1) != (o == 1);
}

// Whether a change queued in this pass from the switch's own change on
// makes the section wait: on LS a neighbour that gains or loses occupancy,
// on ZN the section itself freed.
bool WaitsForQueuedChange(DbAddr switchAddress, DbAddr section) {
  const std::vector<SpyChange>& queue = SpyTable().queue;
  auto from = std::find_if(queue.begin(), queue.end(), [&](const SpyChange& c) { return c.object == switchAddress; });
  if (from == queue.end()) from = queue.begin();
  const int32_t status = spy::Status(section);
  const NeighbourPair around = AdjacencyNeighbours(section);
  for (auto it = from; it != queue.end(); ++it) {
    if (status == kSpyLs && it->object != 0 && (it->object == around.first || it->object == around.second) &&
        SetsOrClearsOccupancy(*it))
      return true;
    if (status == kSpyZn && it->object == section && (it->oldState & 0x7F) == 1 && (it->newState & 0x7F) != 1)
      return true;
  }
  return false;
}

// ZN becomes LZ and LS becomes SW: the section no longer holds the unit.
void ReleaseStatus(DbAddr section) {
  const int32_t s = spy::Status(section);
  if (s == kSpyZn) spy::SetStatus(section, kSpyLz);
  if (s == kSpyLs) spy::SetStatus(section, kSpySw);
}

// The unit's end on the section gives way: its head retreats, its tail
// advances, or the unit splits at a section between its ends.
void CutAtEnd(SpyUnitRecord& u, DbAddr section) {
  if (u.Head() == section) {
    u.RetreatHead();
    const DbAddr head = u.Head();
    if (head != 0 && !spy::Approach(head) && SectionMaster(head) != 0) {
      SpyClearStopData(u.Edit());
      u.MarkChanged();
    }
  } else if (u.Tail() == section) {
    u.AdvanceTail();
  } else {
    const NeighbourPair around = AdjacencyNeighbours(section);
    u.SplitAt(section, around.first, around.second);
  }
}

}  // namespace

int SpyFalseSwitch(DbAddr switchAddress, uint32_t newState, bool defer) {
  const o_base s(switchAddress);
  if (s.Address() == 0) return 0;
  for (const DbAddr record : RecordsOfName(s)) {
    const o_base r(record);
    if (r.Address() == 0) continue;
    const std::string name = r.BaseName();
    if (!MemberOfSlaveSet(record)) {
      char text[96];
      std::snprintf(text, sizeof text, "ложная стрелка %s ст. %d", name.c_str(), static_cast<uint8_t>(r.Suffix()));
      LogOnce(text);
      continue;
    }
    const DbAddr section = r.MasterAddress();
    if (section == 0) {
      // A member whose owner cannot be read: the store is damaged there.
      LogError("Отслеживание: стрелка %s (%X) без участка", name.c_str(), record);
      continue;
    }
    if (SpyFalseSwitchSection(switchAddress, newState, section, defer) == kSpyDeferChange) return kSpyDeferChange;
  }
  return 0;
}

int SpyFalseSwitchSection(DbAddr switchAddress, uint32_t, DbAddr section, bool defer) {
  const o_base e(section);
  if (e.Address() == 0 || (static_cast<uint8_t>(e.OBJ_NATURE) & 1) == 0) return 0;
  const DbAddr unit = spy::UnitOnUnchecked(section);
  SpyUnitRecord u;
  if (unit == 0 || !spy::ReadUnit(unit, u)) return 0;
  if (u.Head() == 0 || u.Tail() == 0) {
    u.Release();
    return 0;
  }
  if (defer && WaitsForQueuedChange(switchAddress, section)) return kSpyDeferChange;
  // A unit with its tail on an approach is cut at its ends or split; one
  // standing on the section alone is lost.
  const bool tailOnApproach = spy::Approach(u.Tail());
  if (tailOnApproach ? u.OneSection() : u.Head() == u.Tail()) {
    u.Release();
    return 0;
  }
  if (tailOnApproach || u.Head() == section || u.Tail() == section) {
    CutAtEnd(u, section);
  } else {
    // The tail is drawn up to the switch's section and just past it.
    DbAddr current = u.Tail(), next = u.AheadOfTail();
    for (int moves = 0; next != 0;) {
      if (current == section) {
        const DbAddr beyond = SpyStep(current, next);
        if (beyond == 0 && !(u.AheadOfHead() == 0 && u.Head() == next)) {
          u.Release();
          return 0;
        }
        u.AdvanceTail();
        u.Stamp();
        break;
      }
      ReleaseStatus(current);
      u.AdvanceTail();
      const DbAddr after = SpyStep(current, next);
      if (after == 0 && next != u.Head()) {
        u.Release();
        return 0;
      }
      current = next;
      next = after;
      if (++moves >= kTailMoves) {
        u.Release();
        return 0;
      }
    }
  }
  ReleaseStatus(section);
  u.WriteBack();
  return 0;
}
