// The identity recovery and the direction table. The lists live in the
// game's table; every walk along the track is bounded.
#include "Spy/SpyRecovery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Hem/HemThreadOps.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
#include "wl/lang.h"

namespace {

using recstore::DbAddr;
using spy::Now;
using spy::ReadUnit;

constexpr uint32_t kTextRecovery = 14177, kTextRecoveryNeighbours = 14179;
constexpr uint32_t kTextOdd = 14180, kTextEven = 14181;
constexpr int32_t kFrozenWindow = 600;     // a frozen unit's identity for a new unit
constexpr int32_t kAppearedWindow = 60;    // a new unit's taking a frozen unit's identity
constexpr int32_t kForgottenWindow = 480;  // a forgotten unit's identity for a new unit
constexpr int32_t kForgottenKept = 7200;
// Walks within a station stop after this many sections.
constexpr int kWalkLimit = 256;

bool TrainKind(int kind) { return kind == 0 || kind == 8 || kind == 10; }

int32_t StationOf(DbAddr section) { return section != 0 ? o_base(section).StationNumber() : 0; }

bool SameStation(int32_t a, int32_t b) {
  return a == b || (SpyTable().recoveryNeighbours && std::abs(a - b) == 1);
}

int32_t Direction(const SpyUnitRecord& u) { return SpyMovementParity(u.AheadOfHead(), u.Head()); }

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The unit takes the other's train number (when it has one), index and
// marked-text field (`marked`, a LITER_PE: the marks' flag byte and the
// code, taken apart so a zero flag byte keeps the code), is no longer a
// unit just opened, and is reported changed.
void TakeIdentity(SpyUnitRecord& u, int32_t number, const std::string& index, const char* marked) {
  const uint8_t marks = recstore::MarkedTextFlags(marked);
  const std::string text = recstore::UnpackMarkedText(marked);
  u.Edit().ADDOPEN_PE = 0;
  u.Edit().TIMEOPEN_PE = 0;
  u.SetIdentity(number > 0 ? number : static_cast<int32_t>(u.Image().NOMER_PE), index.c_str(), marks, text);
  SpyWriteUnit(u);
  HemEventIntake(ha_CHANGED, static_cast<int32_t>(u.Address()), u.Head(), Now(), 0);
}

// A lost unit's identity passes to the unit found in its place: the taker
// takes the giver's number, index and marked text, the giver's thread in
// the executed graph goes into the taker's (its history first), both lose
// their recovery records and the giver is taken out of observation. False
// when the giver's record cannot be read (nothing is changed).
bool HandOver(SpyUnitRecord& taker, DbAddr giver) {
  SpyUnitRecord c;
  if (!ReadUnit(giver, c)) return false;
  TakeIdentity(taker, c.Image().NOMER_PE, Field(c.Image().INDEX_PE, sizeof c.Image().INDEX_PE),
               c.Image().LITER_PE);
  HemMergeUnitThreads(HEM_global(), static_cast<int32_t>(taker.Address()), static_cast<int32_t>(giver), Now());
  SpyDropUnitRecords(taker.Address(), 1);
  SpyDropUnitRecords(giver, 1);
  SpyForgetUnit(giver, -1);
  return true;
}

// The record of `list` closest in time to `moment` that `fits`; -1 when
// none.
template <typename Fits>
int Closest(const std::vector<SpyRecoveryRecord>& list, int32_t moment, int32_t window, Fits fits) {
  int best = -1;
  int64_t bestDiff = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const int64_t diff = std::llabs(static_cast<int64_t>(moment) - list[i].second);
    if (diff > window || !fits(list[i])) continue;
    if (best < 0 || diff < bestDiff) {
      best = static_cast<int>(i);
      bestDiff = diff;
    }
  }
  return best;
}

}  // namespace

bool SpyAddDirectionPairs(const std::string& value, int32_t direction) {
  bool ok = true;
  size_t at = 0;
  while (at < value.size()) {
    const size_t end = value.find_first_of(",\r\n", at);
    const std::string pair = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? value.size() : end + 1;
    if (pair.find_first_not_of(' ') == std::string::npos) continue;
    const char* p = pair.c_str();
    char* stop = nullptr;
    const long a = std::strtol(p, &stop, 10);
    while (*stop == ' ') ++stop;
    long b = 0;
    if (*stop == '-') b = std::strtol(stop + 1, &stop, 10);
    // A pair without its second number or with a zero station is left out.
    if (a <= 0 || b <= 0) {
      LogError("Отслеживание: неверная пара станций \"%s\" направления %d", pair.c_str(), direction);
      ok = false;
      continue;
    }
    SpyTable().directions.push_back(
        {StationCodeByIndex(static_cast<int32_t>(a)), StationCodeByIndex(static_cast<int32_t>(b)), direction});
  }
  return ok;
}

void SpyReadAnalysisSettings() {
  SpyStatusTable& t = SpyTable();
  const std::string key = ResourceText(kTextRecovery).narrow;
  t.recoveryOn = ProfileReadBool("настройка", key.c_str(), false);
  t.recoveryNeighbours =
      ProfileReadBool("настройка", (key + ResourceText(kTextRecoveryNeighbours).narrow).c_str(), false);
  t.directions.clear();
  for (const auto& [text, direction] : {std::pair{kTextOdd, 1}, std::pair{kTextEven, 2}}) {
    char value[311] = "";
    ProfileReadString("направление", ResourceText(text).narrow, "", value, sizeof value);
    SpyAddDirectionPairs(value, direction);
  }
}

int32_t SpyDirection(int32_t from, int32_t to) {
  for (const SpyDirectionPair& p : SpyTable().directions)
    if (p.from == from && p.to == to) return p.direction;
  return 0;
}

int32_t SpyDirectionOfThread(DbAddr unit, uint16_t thread) {
  int32_t from = 0, to = 0;
  // A forgotten unit's thread no longer names the unit: then it is found by
  // its id.
  if (!HemFindThreadForPe(static_cast<int32_t>(unit), thread, from, to) &&
      (thread == 0 || !HemFindThreadForPe(0, thread, from, to)))
    return 0;
  return SpyDirection(from, to);
}

void SpyRememberForgotten(DbAddr unit, DbAddr head, int32_t station, int32_t direction, int32_t second,
                          int32_t second2, uint16_t thread) {
  if (!SpyTable().recoveryOn || unit == 0 || head == 0 || station == 0 || direction == 0 || second == 0 ||
      second2 == 0)
    return;
  SpyTable().forgotten.push_back({unit, head, station, direction, second, second2, thread});
}

int SpyDropUnitRecords(DbAddr unit, int which) {
  SpyStatusTable& t = SpyTable();
  const auto of = [unit](const SpyRecoveryRecord& r) { return r.unit == unit; };
  if (which == 1 || which == 2) std::erase_if(t.appeared, of);
  if (which == 1 || which == 3) std::erase_if(t.frozen, of);
  return 1;
}

int SpyUnitsBetween(DbAddr a, DbAddr b, int mode) {
  SpyUnitRecord ua;
  if (!ReadUnit(a, ua) || ua.Head() == 0) return 0;
  DbAddr ends[2] = {b, b}, other = 0;
  if (mode != 1) {
    SpyUnitRecord ub;
    if (!ReadUnit(b, ub)) return 0;
    ends[0] = ub.Head();
    ends[1] = ub.Tail();
    other = b;
  }
  const auto reached = [&ends](DbAddr s) { return s != 0 && (s == ends[0] || s == ends[1]); };
  const DbAddr from = ua.Head();
  if (reached(from)) return 1;
  const int32_t station = StationOf(from);
  bool blocked = false;
  const NeighbourPair around = AdjacencyNeighbours(from);
  for (const DbAddr first : {around.first, around.second}) {
    DbAddr previous = from, current = first;
    for (int steps = 0; current != 0 && steps < kWalkLimit; ++steps) {
      if (reached(current)) return 1;
      if (StationOf(current) != station) break;
      const std::vector<DbAddr> units = UnitsOnSection(current, 8);
      if (std::any_of(units.begin(), units.end(), [&](DbAddr u) { return u != a && u != other; })) {
        blocked = true;
        break;
      }
      const DbAddr next = AdjacencyNext(previous, current);
      previous = current;
      current = next;
    }
  }
  return blocked ? -1 : 0;
}

int SpyRecoverNewUnit(DbAddr unit) {
  SpyStatusTable& t = SpyTable();
  if (!t.recoveryOn) return 1;
  SpyUnitRecord u;
  if (!ReadUnit(unit, u) || !TrainKind(u.Kind())) return 1;
  const DbAddr opened = u.Image().ADDOPEN_PE;
  const int32_t openedAt = u.Image().TIMEOPEN_PE;
  if (opened == 0 || openedAt == 0) return 1;
  const int32_t station = StationOf(opened), direction = Direction(u);

  const int fromFrozen = Closest(t.frozen, openedAt, kFrozenWindow, [&](const SpyRecoveryRecord& r) {
    return r.unit != unit && SameStation(r.station, station) && r.direction == direction &&
           SpyUnitsBetween(r.unit, unit, 0) == 1;
  });
  if (fromFrozen >= 0 && HandOver(u, t.frozen[static_cast<size_t>(fromFrozen)].unit)) return 0;
  const int32_t now = Now();
  std::erase_if(t.forgotten, [now](const SpyRecoveryRecord& r) { return now - r.second > kForgottenKept; });
  const int fromForgotten = Closest(t.forgotten, openedAt, kForgottenWindow, [&](const SpyRecoveryRecord& r) {
    return SameStation(r.station, station) && r.direction == direction && SpyUnitsBetween(unit, r.head, 1) == 1;
  });
  if (fromForgotten >= 0) {
    const SpyRecoveryRecord r = t.forgotten[static_cast<size_t>(fromForgotten)];
    // The lost unit's thread let go of it when it was forgotten: it is
    // found by its id.
    THemGlobal& graph = HEM_global();
    const int32_t lost = r.thread != 0 ? graph.vReal.IndexOf(r.thread) : -1;
    HemTrainIdent ident{};
    if (lost >= 0) ident = graph.vReal.At(lost)->ident;
    if (lost >= 0 || HemIdentOfPe(static_cast<int32_t>(r.unit), ident)) {
      if (ident.WeightBrutto > 0)
        u.Edit().MASSA_PE = static_cast<int16_t>(std::min<int32_t>(qz::Value(ident.WeightBrutto), 32767));
      TakeIdentity(u, ident.numberTrain, Field(ident.index, sizeof ident.index),
                   u.Image().LITER_PE);
      if (lost >= 0)
        HemMergeThreadInto(graph, static_cast<int32_t>(unit), r.thread, Now());
      else
        HemMergeUnitThreads(graph, static_cast<int32_t>(unit), static_cast<int32_t>(r.unit), Now());
      SpyDropUnitRecords(unit, 1);
      t.forgotten.erase(t.forgotten.begin() + fromForgotten);
      return 0;
    }
  }
  SpyDropUnitRecords(unit, 1);
  t.appeared.push_back({unit, 0, station, direction, openedAt, 0});
  return 1;
}

int SpyRecoverFrozenUnit(DbAddr unit) {
  SpyStatusTable& t = SpyTable();
  if (!t.recoveryOn) return 1;
  SpyUnitRecord u;
  if (!ReadUnit(unit, u) || !TrainKind(u.Kind()) || !u.OneSection() || spy::Status(u.Head()) != kSpyLs) return 1;
  const int32_t station = StationOf(u.Head());
  int32_t direction = SpyDirectionOfThread(unit, 0);
  if (direction == 0) direction = Direction(u);
  const int32_t now = Now();
  const int to = Closest(t.appeared, now, kAppearedWindow, [&](const SpyRecoveryRecord& r) {
    return r.unit != unit && SameStation(r.station, station) && r.direction == direction &&
           SpyUnitsBetween(unit, r.unit, 0) == 1;
  });
  if (to >= 0) {
    SpyUnitRecord c;
    if (ReadUnit(t.appeared[static_cast<size_t>(to)].unit, c) && HandOver(c, unit)) return 0;
  }
  SpyDropUnitRecords(unit, 1);
  t.frozen.push_back({unit, 0, station, direction, now, 0});
  return 1;
}
