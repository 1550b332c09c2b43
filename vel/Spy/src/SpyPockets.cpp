// The pockets: units in transit over track the model does not hold, kept
// pending until they reappear at the far end, return, or jump a short gap.
#include "Spy/SpyPockets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyFreed.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

using recstore::DbAddr;

using spy::Approach;
using spy::Now;
using spy::ReadUnit;
using spy::SetStatus;
using spy::Status;
using spy::UnitOn;

constexpr int32_t kReturnWindow = 90;  // s: a unit seen again this soon came back

std::vector<SpyPendingPlacement>& Pending() { return SpyTable().pending; }

int StationOf(DbAddr section) { return o_base(section).StationNumber(); }

// The comma items of a settings value as numbers (an empty item is 0).
std::vector<int32_t> Items(const std::string& value) {
  std::vector<int32_t> items;
  size_t from = 0;
  for (;;) {
    const size_t comma = value.find(',', from);
    const std::string item = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    items.push_back(static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 10)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return items;
}

std::string ReadPocketValue(const std::string& key, const char* fallback) {
  char value[128] = "";
  ProfileReadString("ИВЦ", key.c_str(), fallback, value, sizeof value);
  std::string s = value;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

int DescribedBetween(DbAddr first, DbAddr second, int32_t& shortest, int32_t& longest) {
  shortest = longest = 0;
  const std::string key = SpyPocketKey(first, second);
  const std::string value = ReadPocketValue(key, "");
  if (value.empty()) {
    std::vector<std::string>& logged = SpyTable().undescribedPockets;
    if (std::find(logged.begin(), logged.end(), key) == logged.end()) {
      logged.push_back(key);
      LogError("Не описан карман %s.\n Нитки поездов будут рватьсЯ!!!", key.c_str());
    }
    return 0;
  }
  const std::vector<int32_t> items = Items(value);
  if (items.size() > 1) shortest = items[1];
  if (items.size() > 2) longest = items[2];
  return 1;
}

void NumberOn(DbAddr section, const SpyUnitRecord& u, int value, int code) {
  SpyShowNumberOnSection(u.Address(), section, u.Image(), value, code);
}

// The unit leaves the track for the pocket. It counts as frozen there (the
// graph hears of its freeze), so that coming out ends the freeze.
void OffTrack(SpyUnitRecord& u) {
  u.SetPosition(0, 0, 0, 0);
  u.Edit().TIMEPO_PE = 0;
  u.Edit().FPO_PE = 0;
  u.Edit().TIP_PE = 0;
  u.Edit().PO_PE = static_cast<uint32_t>(Now());
}

// Before an entry is appended the oldest entries go while more than
// capacity - 2 are held: the list never holds more than capacity - 1.
void Trim() {
  std::vector<SpyPendingPlacement>& list = Pending();
  const size_t capacity = std::max<size_t>(SpyTable().pendingCapacity, 2);
  while (list.size() > capacity - 2) {
    const auto oldest = std::min_element(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return a.moment < b.moment;
    });
    const SpyPendingPlacement gone = *oldest;
    list.erase(oldest);
    SpyUnitRecord u;
    if (u.Read(gone.unit)) SpyShowNumberOnSection(gone.unit, gone.exit, u.Image(), -1, 0x80);
  }
}

// The unit stands alone on the section, heading for `ahead`, and the
// section is explained by it.
void PutOn(SpyUnitRecord& u, DbAddr section, DbAddr ahead) {
  u.SetPosition(section, ahead, section, ahead);
  SpyWriteUnit(u);
  NumberOn(section, u, 1, 0);
  SetStatus(section, kSpyZn);
}

}  // namespace

std::string SpyPocketKey(DbAddr first, DbAddr second) {
  int a = StationOf(first), b = StationOf(second);
  if (a == b) {
    const uint32_t ends = SpanBoundaryCodes(first);
    a = static_cast<int>(ends >> 16);
    b = static_cast<int>(ends & 0xFFFF);
  }
  char key[32];
  std::snprintf(key, sizeof key, "%d-%d", a, b);
  return key;
}

int SpyPocketDescription(const SpyPendingPlacement& pending, int32_t& shortest, int32_t& longest) {
  return DescribedBetween(pending.entry, pending.exit, shortest, longest);
}

int SpyLeaveIntoPocket(const SpyNeighbourView& view, DbAddr section, DbAddr unit) {
  SpyUnitRecord u;
  if (!ReadUnit(unit, u)) return kSpyHandled;
  DbAddr beyond = SpyStep(view.section, section);
  if (beyond != 0) SpyUnitStationTracked(beyond);
  const int32_t now = Now();
  // Nothing observed beyond the gap: the unit leaves observation.
  if (beyond == 0) {
    NumberOn(section, u, -1, 0);
    SpyForgetUnit(unit, 0);
    return kSpyHandled;
  }
  const int32_t outAt = u.Image().TIMEPO_PE;
  if (outAt != 0 && now - outAt < kReturnWindow) {
    // It came out of a pocket a moment ago and goes back in.
    if (u.Image().FPO_PE == 0) {
      NumberOn(section, u, -1, 0);
      SpyForgetUnit(unit, 0);
      return kSpyHandled;
    }
    int32_t shortest = 0, longest = 0;
    if (DescribedBetween(section, beyond, shortest, longest) != 0) {
      NumberOn(section, u, -1, 0);
      OffTrack(u);
      SpyWriteUnit(u);
      SetStatus(section, kSpySw);
      // Ready to arrive again at once.
      Pending().insert(Pending().begin(), SpyPendingPlacement{unit, beyond, section, now - shortest - 1});
      return kSpyHandled;
    }
  }
  // A unit heading the other way cannot have left into the pocket: it ran
  // into the unit standing there, or it is frozen.
  const DbAddr ahead = u.AheadOfHead();
  if (ahead != 0 && ahead != beyond) {
    const DbAddr there = UnitOn(ahead);
    if (there != 0 && there != unit) {
      SpyRunIntoStanding(section, ahead, unit, there);
      return kSpyFrozen;
    }
    NumberOn(section, u, -1, 0);
    SetStatus(section, kSpyLs);
    return SpyFreezeUnit(unit, false) != 0 ? static_cast<int>(kSpyHandled) : static_cast<int>(kSpyFrozen);
  }
  // A unit just placed alone beyond the gap is this one, come through a
  // short pocket: it takes that place.
  if (Status(beyond) == kSpyZn) {
    const DbAddr placed = UnitOn(beyond);
    SpyUnitRecord w;
    if (placed != 0 && placed != unit && w.Read(placed) && w.Head() == beyond && w.Tail() == beyond &&
        w.AheadOfHead() != 0 && w.Image().TIMEPO_PE != 0 && now - w.Image().TIMEPO_PE <= 5 &&
        w.Image().FPO_PE == 0) {
      const bool recent = std::any_of(Pending().begin(), Pending().end(), [&](const SpyPendingPlacement& p) {
        return p.entry == beyond && p.exit == section && now - p.moment <= 1800;
      });
      if (!recent) {
        SpyForgetUnit(placed, 0);
        NumberOn(section, u, -1, 0);
        const DbAddr next = AdjacencyNext(0, beyond);
        u.SetPosition(beyond, next, beyond, next);
        SpyWriteUnit(u);
        SetStatus(beyond, kSpyZn);
        if (Approach(beyond)) SpyEmitMove(ha_MOVE, unit, beyond, now);
        NumberOn(beyond, u, 1, 0);
        return kSpyHandled;
      }
    }
  }
  // The unit enters the pocket: off the track, its number kept on the exit
  // section's board with code 0x80.
  NumberOn(section, u, -1, 0);
  OffTrack(u);
  SpyWriteUnit(u);
  Trim();
  NumberOn(section, u, 1, 0x80);
  Pending().push_back(SpyPendingPlacement{unit, beyond, section, now});
  HemEventIntake(ha_MOVE, static_cast<int32_t>(unit), section, now, 0);
  HemEventIntake(ha_FREEZE, static_cast<int32_t>(unit), 0, 0, 0);
  return kSpyHandled;
}

int SpyPendingIndexFor(DbAddr section, SpyPendingPlacement& pending) {
  if (!Approach(section)) return -1;
  const std::vector<SpyPendingPlacement>& list = Pending();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].entry == section) {
      pending = list[i];
      return static_cast<int>(i);
    }
  return -1;
}

int SpyPocketTransit(SpyPendingPlacement& pending, int& index) {
  int32_t shortest = 0, longest = 0;
  if (SpyPocketDescription(pending, shortest, longest) == 0) return 0;
  const int32_t now = Now();
  // Each unit forgotten leaves the list: the walk is bounded by its size.
  for (size_t guard = Pending().size() + 1; guard > 0; --guard) {
    if (now < pending.moment + shortest) return 0;
    if (longest == 0 || now - pending.moment <= longest) return 1;
    // Pending too long: the unit is lost; the next one between the same
    // sections may arrive instead.
    const SpyPendingPlacement stale = pending;
    SpyForgetUnit(stale.unit, 0);
    SpyDropPending(stale.unit);
    const std::vector<SpyPendingPlacement>& list = Pending();
    const auto next = std::find_if(list.begin(), list.end(), [&](const SpyPendingPlacement& p) {
      return p.entry == stale.entry && p.exit == stale.exit;
    });
    if (next == list.end()) return 0;
    pending = *next;
    index = static_cast<int>(next - list.begin());
  }
  return 0;
}

void SpyPocketArrive(int index, DbAddr section, DbAddr neighbour) {
  std::vector<SpyPendingPlacement>& list = Pending();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  const SpyPendingPlacement p = list[static_cast<size_t>(index)];
  list.erase(list.begin() + index);
  SpyUnitRecord u;
  if (!ReadUnit(p.unit, u)) return;
  const int32_t now = Now();
  NumberOn(p.exit, u, -1, 0x80);
  u.Edit().TIP_PE = 0;
  u.Edit().TIMEPO_PE = now;
  u.Edit().FPO_PE = 1;
  u.SetPosition(section, neighbour, section, neighbour);
  SpyWriteUnit(u);
  if (Approach(section)) SpyEmitMove(ha_MOVE, p.unit, section, now);
  NumberOn(section, u, 1, 0);
  SetStatus(section, kSpyZn);
  SpyUnfreezeUnit(p.unit, nullptr, false);
}

int SpyPocketReturn(DbAddr section) {
  std::vector<SpyPendingPlacement>& list = Pending();
  auto last = list.end();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->exit == section && (last == list.end() || it->moment >= last->moment)) last = it;
  if (last == list.end() || Now() - last->moment >= kReturnWindow) return kSpyNotHandled;
  const SpyPendingPlacement p = *last;
  list.erase(last);
  SpyUnitRecord u;
  if (!ReadUnit(p.unit, u)) return kSpyNotHandled;
  NumberOn(section, u, -1, 0x80);
  PutOn(u, section, 0);
  SpyUnfreezeUnit(p.unit, nullptr, false);
  return kSpyHandled;
}

int SpyPocketJump(DbAddr from, DbAddr section, DbAddr ahead) {
  const DbAddr unit = UnitOn(from);
  if (unit == 0) return kSpyNotHandled;
  char key[32];
  std::snprintf(key, sizeof key, "%d-%d", StationOf(from), StationOf(section));
  const std::string value = ReadPocketValue(key, "0,60");
  if (value.empty()) {
    // A key present without a value: logged, and no jump.
    LogError("ambrin.ini [%s] %s=? %s - %s", "ИВЦ", key, o_base(from).BaseName().c_str(),
             o_base(section).BaseName().c_str());
    return kSpyNotHandled;
  }
  const std::vector<int32_t> items = Items(value);
  if (items.size() < 2) return kSpyNotHandled;
  const int32_t allowed = items[1];
  SpyUnitRecord u;
  if (!ReadUnit(unit, u) || u.Head() != from || u.Tail() != from || u.AheadOfHead() != 0 || allowed < 1 ||
      allowed > 59)
    return kSpyNotHandled;
  if (!SpyTable().viaPocket) {
    for (const SpyChange& c : SpyTable().queue)
      if (c.object == from && (c.oldState & 0x7F) == 1 && (c.newState & 0x7F) != 1) return kSpyDefer;
    return kSpyNotHandled;
  }
  NumberOn(from, u, -1, 0);
  PutOn(u, section, ahead);
  SpyUnfreezeUnit(unit, nullptr, false);
  if (Approach(section)) SpyEmitMove(ha_MOVE, unit, section, Now());
  SetStatus(from, kSpyLz);
  return kSpyHandled;
}

void SpyDropPending(DbAddr unit) {
  std::vector<SpyPendingPlacement>& list = Pending();
  for (auto it = list.begin(); it != list.end();) {
    if (it->unit != unit) {
      ++it;
      continue;
    }
    SpyUnitRecord u;
    if (u.Read(unit)) SpyShowNumberOnSection(unit, it->exit, u.Image(), -1, 0x80);
    it = list.erase(it);
  }
}
