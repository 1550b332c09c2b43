// The special stations and the reception-departure sections: their
// settings, the units going in and out of a special section over its ways,
// and the shifted reports of a reception-departure section.
#include "Spy/SpyInnerTracks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyPostpone.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace {

using recstore::DbAddr;
using spy::Now;
using spy::ReadUnit;
using spy::SetStatus;
using spy::Status;
using spy::UnitOn;

// SpyReadSpecialStations keeps the first eight ways of a special station; a ninth valid one is
// logged and ends the reading of that station's list.
constexpr size_t kMaxWays = 8;
constexpr uint32_t kTextFirstDirection = 14180, kTextSecondDirection = 14181;
// A unit that comes back out within this many seconds of its arrival
// passed through.
constexpr int32_t kThroughLimit = 240;
// A special station freed this long ago no longer gives a unit to its way.
constexpr int32_t kFreedLimit = 360;

// Splits a comma-separated setting of at most 1024 bytes. The closing zero is handled like a
// comma, so the last item is stored before the loop ends. Blanks around an item are trimmed and
// blank items dropped: "a, ,b c " gives "a" and "b c".
std::vector<std::string> Items(const char* section, const std::string& key) {
  char value[1025] = "";
  ProfileReadString(section, key.c_str(), "", value, sizeof value);
  std::vector<std::string> items;
  std::string item;
  for (const char* p = value;; ++p) {
    if (*p == ',' || *p == 0) {
      const size_t first = item.find_first_not_of(' ');
      if (first != std::string::npos) items.push_back(item.substr(first, item.find_last_not_of(' ') - first + 1));
      item.clear();
      if (*p == 0) break;
    } else {
      item += *p;
    }
  }
  return items;
}

// The object an item names: its name plus the station suffix byte.
DbAddr ObjectOf(const SpyStationItem& item) {
  // The station number becomes a single byte at the end of the object's name, so only 1 to 255 can
  // be looked up; other numbers count as a missing object.
  if (item.station < 1 || item.station > 255) return 0;
  return o_base(item.name + static_cast<char>(item.station), true).Address();
}

// 1 or 2 for the two direction words of the language texts, 0 for no word or an unknown one. A way
// with 0 can still let a unit in, but SpySpecialFreed does not choose it as the way out.
uint8_t DirectionOf(const std::string& word) {
  if (word.empty()) return 0;
  if (word == ResourceText(kTextFirstDirection).narrow) return 1;
  if (word == ResourceText(kTextSecondDirection).narrow) return 2;
  return 0;
}

// Callers pass 1 for a section the unit stands on and -1 for one it is leaving or that shows free.
void ShowOn(DbAddr section, const SpyUnitRecord& u, int value) {
  SpyShowNumberOnSection(u.Address(), section, u.Image(), value, 0);
}

void Report(uint32_t kind, DbAddr unit, DbAddr object, int32_t moment, DbAddr other = 0) {
  HemEventIntake(kind, static_cast<int32_t>(unit), object, moment, static_cast<int32_t>(other));
}

// The unit on the section when it is not dropped for false freeness.
DbAddr KeptUnitOn(DbAddr section, SpyUnitRecord& u) {
  // `u` may already be filled when 0 is returned for a dropped unit, so callers must go by the
  // result and not by the record.
  const DbAddr unit = UnitOn(section);
  if (unit == 0 || !ReadUnit(unit, u) || spy::Dropped(u)) return 0;
  return unit;
}

// Binary search: it relies on the order by section that SpyReadSpecialStations sets up. The
// pointer leads into the table and does not outlive the next reading of the settings.
SpyReceptionSection* ReceptionOf(DbAddr section) {
  std::vector<SpyReceptionSection>& r = SpyTable().receptions;
  const auto at = std::lower_bound(r.begin(), r.end(), section,
                                   [](const SpyReceptionSection& e, DbAddr s) { return e.section < s; });
  return at != r.end() && at->section == section ? &*at : nullptr;
}

bool Lists(const SpySpecialStation& s, DbAddr way) {
  return std::any_of(s.ways.begin(), s.ways.end(), [way](const SpySpecialWay& w) { return w.section == way; });
}

uint8_t DirectionOfWay(const SpySpecialStation& s, DbAddr way) {
  for (const SpySpecialWay& w : s.ways)
    if (w.section == way) return w.direction;
  return 0;
}

// The name ends in '#' just before its station byte.
bool EndsMarked(DbAddr section) {
  const std::string name = o_base(section).BaseName();
  return !name.empty() && name.back() == '#';
}

// Looser than EndsMarked: '#' may stand anywhere in the name. SpyMarkedWayOccupied asks for the
// strict form, SpyMarkedWayFreed for this one.
bool Marked(DbAddr section) { return o_base(section).BaseName().find('#') != std::string::npos; }

}  // namespace

// Reads "name:station", optionally followed by "(number" or "-word". The last colon divides, so
// the name may itself hold colons. "A:12 (30)" gives name "A", station 12, extra 30; "A:12-x "
// gives word "x". On failure `out` may be partly filled. The station's range is left to ObjectOf.
bool SpyParseStationItem(const std::string& item, SpyStationItem& out) {
  out = SpyStationItem{};
  const size_t colon = item.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  out.name = item.substr(0, colon);
  const char* p = item.c_str() + colon + 1;
  char* end = nullptr;
  const long station = std::strtol(p, &end, 10);
  if (end == p) return false;
  out.station = static_cast<int32_t>(station);
  p = end;
  while (*p == ' ') ++p;
  if (*p == '(') {
    // The number ends at the first character that is not a digit, so the closing bracket is not
    // checked; without digits extra is 0.
    out.extra = static_cast<int32_t>(std::strtol(p + 1, &end, 10));
  } else if (*p == '-') {
    out.word = p + 1;
    while (!out.word.empty() && out.word.back() == ' ') out.word.pop_back();
  }
  return true;
}

// Replaces both tables, so pointers from SpySpecialOf or ReceptionOf must not be held across this
// call, and the recorded occupied and freed times are lost with the old entries.
void SpyReadSpecialStations() {
  SpyStatusTable& t = SpyTable();
  t.specials.clear();
  t.receptions.clear();
  for (const std::string& text : Items("спец_станция", "пути")) {
    SpyStationItem item;
    if (!SpyParseStationItem(text, item)) {
      LogError("Спец.станциЯ: неверный элемент \"%s\"", text.c_str());
      continue;
    }
    // A special station naming a missing object is left out: the
    // observers go on without it.
    const DbAddr section = ObjectOf(item);
    if (section == 0) {
      LogError("Спец.станциЯ: нет об.%s ст.%d", item.name.c_str(), item.station);
      continue;
    }
    SpySpecialStation s;
    s.section = section;
    s.station = item.station;
    s.extra = item.extra;
    char key[300];
    // The ways are listed under the station's own "name:number" key, without the extra part or the
    // word of the item.
    std::snprintf(key, sizeof key, "%s:%d", item.name.c_str(), item.station);
    for (const std::string& wayText : Items("спец_станция", key)) {
      SpyStationItem way;
      if (!SpyParseStationItem(wayText, way)) {
        LogError("Спец.станциЯ: неверный элемент \"%s\"", wayText.c_str());
        continue;
      }
      const DbAddr w = ObjectOf(way);
      if (w == 0) {
        LogError("Спец.станциЯ: нет об.%s ст.%d", way.name.c_str(), way.station);
        continue;
      }
      if (s.ways.size() == kMaxWays) {
        LogError("Спец.станциЯ: у %s больше %d путей", key, static_cast<int>(kMaxWays));
        break;
      }
      s.ways.push_back({w, DirectionOf(way.word)});
    }
    // A station is kept even when none of its ways could be read; SpySpecialOccupied then just
    // marks it LZ.
    t.specials.push_back(std::move(s));
  }
  for (const std::string& text : Items("спец_станция", "прием_отправление")) {
    SpyStationItem item;
    if (!SpyParseStationItem(text, item)) continue;
    const DbAddr section = ObjectOf(item);
    if (section == 0) continue;
    t.receptions.push_back({section, item.station, item.extra, 0, 0});
  }
  // ReceptionOf searches by halves and would miss entries in an unsorted table.
  std::sort(t.receptions.begin(), t.receptions.end(),
            [](const SpyReceptionSection& a, const SpyReceptionSection& b) { return a.section < b.section; });
}

SpySpecialStation* SpySpecialOf(DbAddr section) {
  if (section == 0) return nullptr;
  for (SpySpecialStation& s : SpyTable().specials)
    if (s.section == section) return &s;
  return nullptr;
}

// Moves ha_START back by the section's shift, counted from when it was occupied, and other kinds
// forward, counted from when it was freed. With a shift of 60, occupied at 1000 gives 940 and
// freed at 2000 gives 2060. A time of 0 is replaced by the present. False means that nothing was
// reported.
bool SpyReportShifted(uint32_t kind, DbAddr unit, DbAddr section) {
  const SpyReceptionSection* r = ReceptionOf(section);
  if (r == nullptr || unit == 0) return false;
  const int32_t moment = kind == ha_START ? (r->occupied != 0 ? r->occupied : Now()) - r->shift
                                          : (r->freed != 0 ? r->freed : Now()) + r->shift;
  Report(kind, unit, section, moment);
  return true;
}

// Looks for the unit that explains the occupation: one recorded here before, one from a way, a
// newly created one, or the one still standing here. In these handlers ZN marks a section occupied
// by a known unit, LZ occupied without one, LS freed but not settled, and SW free. Returns 0 when
// a unit was moved in or its creation was tried, 1 when the section stays LZ, 4 when its own unit
// stays.
int SpySpecialOccupied(DbAddr section) {
  // The deletion that SpySpecialFreed may have scheduled must not strike a section that is
  // occupied again.
  PostponeCancel(section);
  const int32_t now = Now();
  // A unit recorded here while the section showed free is back.
  if (Status(section) == kSpyLs) {
    SpyUnitRecord u;
    if (KeptUnitOn(section, u) != 0 && SpyFalseFreeAge(u.Image()) > 0) {
      ShowOn(section, u, 1);
      Report(ha_FREEZE_OFF, u.Address(), 0, 0);
      SetStatus(section, kSpyZn);
      return 4;
    }
  }
  SpySpecialStation* s = SpySpecialOf(section);
  if (s == nullptr || s->ways.empty()) {
    SetStatus(section, kSpyLz);
    return 1;
  }
  // The unit that has just gone in from a way: nothing ahead of it, on a
  // way still tracked; among equal ages the later way wins.
  const SpySpecialWay* from = nullptr;
  SpyUnitRecord found;
  // Starting at 0 and refusing only smaller ages lets a unit without false freeness take part:
  // ages 0, 12 and 12 choose the third way.
  int32_t best = 0;
  bool anyActive = false, headOnZn = false;
  for (const SpySpecialWay& way : s->ways) {
    const int32_t st = Status(way.section);
    const bool active = st == kSpyLs || st == kSpyZn;
    anyActive = anyActive || active;
    const DbAddr v = UnitOn(way.section);
    SpyUnitRecord u;
    if (v == 0 || !ReadUnit(v, u)) continue;
    // Noted before the filters below, so a unit that still has a section ahead of it counts too.
    if (st == kSpyZn && u.Head() == way.section) headOnZn = true;
    if (!active || u.AheadOfHead() != 0 || spy::Dropped(u)) continue;
    const int32_t age = SpyFalseFreeAge(u.Image());
    if (age < 0 || age < best) continue;
    best = age;
    from = &way;
    found = u;
  }
  SpyUnitRecord own;
  const DbAddr ownUnit = UnitOn(section);
  if (from == nullptr) {
    if (ownUnit == 0 || anyActive) {
      // A unit on a way is probably still coming in. The time lets SpyMarkedWayFreed move it here
      // if that way is freed within kFreedLimit seconds.
      if (headOnZn) s->occupied = now;
      SetStatus(section, kSpyLz);
      for (const SpySpecialWay& way : s->ways) {
        const int32_t st = Status(way.section);
        if (st != kSpyLz && st != kSpyLs) continue;
        SpyCreateNearby(way.section, SpyMakeView(section));
        return 0;
      }
      // No way is in a state to create a unit from, so creation is put off; the next change of
      // this section cancels it.
      PostponeSchedule(section, kSpyPostponeCreate, now, 10);
      return 1;
    }
  } else if (ownUnit == 0 || !ReadUnit(ownUnit, own) || spy::Dropped(own)) {
    s->occupied = 0;
    recstore::PeRec image = found.Image();
    SpyUnfreezeUnit(found.Address(), &image, true);
    // The whole record is replaced here, so this must come before SetPosition and the edits below,
    // which it would otherwise undo.
    found.Edit() = image;
    found.SetPosition(section, 0, section, 0);
    // The direction it came in by is kept for SpySpecialFreed, which looks for a way out with
    // another one; TIMEG_PE, set below, is the arrival time it measures the stay from.
    found.Edit().VBAD_PE = from->direction;
    found.Edit().ARRIVAL_PE = 0;
    found.Edit().ARRIVAL_WAY_PE = 0;
    found.Edit().TIMEG_PE = now;
    SpyWriteUnit(found);
    SetStatus(from->section, kSpySw);
    SetStatus(section, kSpyZn);
    ShowOn(section, found, 1);
    Report(ha_STOP, found.Address(), section, now);
    return 0;
  }
  // The unit already on the special section explains it.
  SpyUnitRecord kept;
  // Reached with no active way, or with a candidate on a way while a kept unit already stands
  // here; that candidate then stays where it is.
  if (ReadUnit(UnitOn(section), kept)) {
    ShowOn(section, kept, 1);
    SpyUnfreezeUnit(kept.Address(), nullptr, true);
  }
  SetStatus(section, kSpyZn);
  return 4;
}

// Decides where the unit of a freed special section went. Returns 6 when the section ends as SW
// with no unit carried on to a way, 2 when it is left LS, and 0 when the unit went out by a way or
// freezing it gave a nonzero result.
int SpySpecialFreed(DbAddr section) {
  PostponeCancel(section);
  SpySpecialStation* s = SpySpecialOf(section);
  if (s == nullptr) {
    SetStatus(section, kSpySw);
    return 6;
  }
  const int32_t now = Now();
  SpyUnitRecord q;
  const DbAddr unit = UnitOn(section);
  if (unit == 0 || !ReadUnit(unit, q)) {
    SetStatus(section, kSpyLs);
    // SpyMarkedWayOccupied uses this time to create a unit on a way that becomes occupied soon
    // afterwards.
    s->freed = now;
    return 2;
  }
  if (spy::Locomotive(q.Kind())) {
    // A locomotive leaves the model with the special station.
    q.Edit().SG_PE = 0;
    q.Edit().SH_PE = 0;
    q.WriteBack();
    ShowOn(section, q, -1);
    SpyForgetUnit(unit, 0);
    SetStatus(section, kSpySw);
    return 6;
  }
  // The way it leaves by: one with a direction other than the one it came
  // in by, free of units (LZ) or holding a unit just entering it.
  const SpySpecialWay* chosen = nullptr;
  DbAddr chosenUnit = 0;
  for (const SpySpecialWay& way : s->ways) {
    // A unit that came in by direction 1, with ways of directions 1, 2 and 0, can leave only by
    // the second. An unknown arrival direction of 0 rules out no directed way.
    if (way.direction == 0 || way.direction == static_cast<int16_t>(q.Image().VBAD_PE)) continue;
    const int32_t st = Status(way.section);
    DbAddr w = 0;
    if (st == kSpyZn) {
      SpyUnitRecord v;
      w = UnitOn(way.section);
      if (w == 0 || !ReadUnit(w, v)) continue;
      const int32_t outAt = v.Image().TIMEPO_PE;  // when it came out of a pocket
      if (v.Tail() != way.section || v.Head() == section || (outAt != 0 && now - outAt < kFreedLimit) ||
          v.Image().ARRIVAL_PE != 0)
        continue;
    } else if (st != kSpyLz) {
      continue;
    }
    // The first suitable way is taken, but an LZ way replaces one that holds a unit; once an LZ
    // way is chosen nothing replaces it.
    if (chosen == nullptr || (chosenUnit != 0 && w == 0)) {
      chosen = &way;
      chosenUnit = w;
    }
  }
  if (chosen == nullptr) {
    SetStatus(section, kSpyLs);
    const int forgot = SpyFreezeUnit(unit, true);
    s->freed = now;
    // Gives the unit kFreedLimit seconds to turn up; renewed occupation of the section cancels the
    // deletion.
    PostponeSchedule(section, kSpyPostponeDelete, now, kFreedLimit);
    return forgot != 0 ? 0 : 2;
  }
  // Read before TIMEG_PE is cleared, since both branches need it. Arrived at 1000, a unit leaving
  // at 1240 still passed through; at 1241 it did not.
  const int32_t arrived = q.Image().TIMEG_PE;
  if (chosenUnit != 0) {
    SpyUnitRecord w;
    if (ReadUnit(chosenUnit, w)) {
      // The known unit takes over the place of the one recorded on the way. The other is stored
      // with the exchanged place first and then forgotten, so one unit remains for the train.
      SpySwapPositions(q, w);
      q.Edit().VBAD_PE = 0;
      w.WriteBack();
      SpyForgetUnit(chosenUnit, 0);
    }
    SetStatus(q.Head(), kSpyZn);
    SetStatus(q.Tail(), kSpyZn);
    if (now - arrived <= kThroughLimit)
      Report(ha_THROUGH, unit, section, arrived);
    else
      Report(ha_START, unit, section, now);
    q.Edit().TIMEG_PE = 0;
    // The head is already on an approach while the tail is not: the unit is leaving the station,
    // so the departure reports follow at once.
    if (spy::Approach(q.Head()) && !spy::Approach(q.Tail())) {
      SpyReportShifted(ha_START, unit, section);
      Report(ha_LEAVE, unit, q.Head(), now, q.Tail());
      SpyEmitMove(ha_MOVE, unit, q.Head(), now);
    }
  } else {
    const DbAddr next = AdjacencyNeighbours(chosen->section).first;
    q.SetPosition(chosen->section, next, chosen->section, next);
    q.Edit().TIMEH_PE = now;
    q.Edit().DEPARTURE_WAY_PE = section;
    q.Edit().DEPARTURE_PE = 1;
    q.Edit().VBAD_PE = 0;
    SetStatus(chosen->section, kSpyZn);
    Report(ha_FREEZE, unit, 0, 0);
    if (now - arrived <= kThroughLimit) {
      // The quick pass is recorded in the unit. A nonzero ARRIVAL_PE also keeps it from being
      // taken for a unit just entering when another special section is freed.
      q.Edit().ARRIVAL_PE = 1;
      q.Edit().ARRIVAL_WAY_PE = section;
    }
  }
  q.WriteBack();
  // The visit is settled; times left standing could tie a later change on a way to it.
  s->occupied = s->freed = 0;
  SetStatus(section, kSpySw);
  ShowOn(section, q, -1);
  return 0;
}

// A marked way became occupied: brings out the unit of a special section that lists it, or else
// tries to create one from a section freed recently. Returns 1 when the way has no end mark or no
// unit is found, otherwise 0.
int SpyMarkedWayOccupied(DbAddr section) {
  if (!EndsMarked(section)) return 1;
  const int32_t now = Now();
  if (SpyReceptionSection* r = ReceptionOf(section)) {
    r->occupied = now;
    r->freed = 0;
  }
  const int station = o_base(section).StationNumber();
  // The special section whose unit goes out onto this way: a ZN one at
  // once, another only with a longer false freeness.
  SpySpecialStation* from = nullptr;
  SpyUnitRecord found;
  // Below every valid age, so an age of 0 is accepted; among equal ages the earlier station stays,
  // unlike in SpySpecialOccupied.
  int32_t best = -1;
  for (SpySpecialStation& s : SpyTable().specials) {
    if (s.station != station || !Lists(s, section)) continue;
    const int32_t st = Status(s.section);
    if (st != kSpyLz && st != kSpyLs && st != kSpyZn) continue;
    SpyUnitRecord u;
    if (KeptUnitOn(s.section, u) == 0 || !SpyIsTrainKind(u.Kind())) continue;
    const int32_t age = SpyFalseFreeAge(u.Image());
    if (st != kSpyZn && age <= best) continue;
    best = age;
    from = &s;
    found = u;
    if (st == kSpyZn) break;
  }
  if (from != nullptr) {
    // Clears other units recorded on the way before the found one takes it. The cap and the check
    // for a zero result keep the loop from running on when a unit cannot be forgotten.
    for (int n = 0; n < kSpyLoopCap; ++n) {
      const DbAddr left = UnitOn(section);
      if (left == 0 || left == found.Address() || SpyForgetUnit(left, 0) == 0) break;
    }
    const NeighbourPair around = AdjacencyNeighbours(from->section);
    // The departure is reported only when neither neighbour of the special section holds a unit.
    if (SpyMakeView(around.first).unit == 0 && SpyMakeView(around.second).unit == 0) {
      PostponeCancel(from->section);
      Report(ha_START, found.Address(), from->section, now);
    }
    ShowOn(from->section, found, -1);
    const DbAddr next = AdjacencyNeighbours(section).first;
    found.SetPosition(section, next, section, next);
    found.WriteBack();
    SetStatus(from->section, kSpySw);
    SetStatus(section, kSpyZn);
    from->occupied = from->freed = 0;
    ShowOn(section, found, 1);
    return 0;
  }
  SpyUnitRecord there;
  if (KeptUnitOn(section, there) == 0) {
    for (SpySpecialStation& s : SpyTable().specials) {
      if (s.station != station || !Lists(s, section)) continue;
      // Zero means no recorded freeing; one exactly kFreedLimit seconds old still counts. Only the
      // first matching station is tried.
      if (s.freed == 0 || now - s.freed > kFreedLimit) continue;
      SetStatus(section, kSpyLz);
      SpyCreateNearby(s.section, SpyMakeView(section));
      break;
    }
  }
  // Asked again because the creation above may have put a unit here.
  const DbAddr on = UnitOn(section);
  if (on == 0) {
    SetStatus(section, kSpyLz);
    return 1;
  }
  Report(ha_START, on, section, now);
  return 0;
}

// The counterpart of SpyMarkedWayOccupied: the unit goes into a waiting special section, moves on
// from a dead end, or stays here frozen. Returns 2 when nothing could be settled.
int SpyMarkedWayFreed(DbAddr section) {
  if (!Marked(section)) return 2;
  const int32_t now = Now();
  if (SpyReceptionSection* r = ReceptionOf(section)) {
    r->freed = now;
    r->occupied = 0;
  }
  SpyUnitRecord q;
  const DbAddr unit = UnitOn(section);
  if (unit == 0 || !ReadUnit(unit, q)) return 2;
  const int station = o_base(section).StationNumber();
  SpySpecialStation* into = nullptr;
  for (SpySpecialStation& s : SpyTable().specials) {
    // The special section changed first and is waiting: SpySpecialOccupied left it LZ with its
    // time noted. Of several, the one occupied last is taken.
    if (s.station != station || !Lists(s, section) || Status(s.section) != kSpyLz) continue;
    if (s.occupied == 0 || now - s.occupied > kFreedLimit) continue;
    if (into == nullptr || s.occupied > into->occupied) into = &s;
  }
  if (into != nullptr) {
    PostponeCancel(into->section);
    // Used up, so that a second freed way does not send another unit into the same section.
    into->occupied = 0;
    ShowOn(section, q, -1);
    q.SetPosition(into->section, 0, into->section, 0);
    q.Edit().TIMEG_PE = now;
    q.Edit().VBAD_PE = DirectionOfWay(*into, section);
    q.WriteBack();
    SetStatus(into->section, kSpyZn);
    SetStatus(section, kSpySw);
    ShowOn(into->section, q, 1);
    Report(ha_STOP, unit, into->section, now);
    return 0;
  }
  // A dead end left towards its only neighbour, which shows a unit coming.
  const NeighbourPair around = AdjacencyNeighbours(section);
  const DbAddr only = around.first != 0 ? around.first : around.second;
  // The inequality holds when exactly one neighbour exists; the unit must also be headed for it.
  if ((around.first == 0) != (around.second == 0) && only == q.AheadOfHead() && Status(only) == kSpyLz) {
    q.AdvanceHead();
    q.AdvanceTail();
    q.WriteBack();
    SetStatus(section, kSpySw);
    SetStatus(only, kSpyZn);
    return 0;
  }
  // No destination is known, so the unit stays recorded here and the section shows LS.
  SetStatus(section, kSpyLs);
  ShowOn(section, q, -1);
  return SpyFreezeUnit(unit, true) != 0 ? 0 : 2;
}
