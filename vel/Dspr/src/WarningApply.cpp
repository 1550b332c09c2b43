#include "Dspr/WarningApply.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningImport.h"
#include "Dspr/WarningsOnGraph.h"
#include "Se/ModelMemory.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "wl/window.h"
#include "Net/PeerLinkRights.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

struct WarningPassGame {
  int32_t nextMoment = kNoDueWarning;
};
constinit const GameSlot<WarningPassGame> kWarningPassSlot("warnings pass");

int32_t Now() { return GameClock::Instance().Now(); }

bool HasStationModel() { return (HEM_global().programMode & kGraphOnlyMode) == 0; }

bool EntryCancelled(const WarningEntry& e) {
  return e.record.Type == 4 ? !WarningHasComment(e.record) : WarningCancelled(e.record);
}

// The entry's record as the span services read a warning: its stations as
// codes and its zone as located.
WarningRecord PlacedRecord(const WarningEntry& e) {
  WarningRecord r = e.record;
  r.EsrOne = e.CodeOne;
  r.EsrTwo = e.CodeTwo;
  r.DistanceFrom = e.ZoneFrom;
  r.DistanceTo = e.ZoneTo;
  return r;
}

void ToCodes(WarningEntry& e) {
  const auto code = [](int32_t v) { return v > 0 && v < 255 ? StationCodeByIndex(v) : v; };
  e.CodeOne = code(e.CodeOne);
  e.CodeTwo = code(e.CodeTwo);
}

// The objects a station or span entry marks, the marking refused with its
// code (nothing written then).
bool ZoneObjects(WarningEntry& e, std::vector<uint32_t>& objects) {
  objects.clear();
  // A cancelled warning only clears its marks: no closure check holds it.
  const bool closing = !EntryCancelled(e) && SmallestSpeed(e.record) == 0;
  if (e.PlaceKind == 4) {
    const int i = FindSpanRecordOfEntry(e);
    if (i < 0) {
      if (e.record.Flags & 0x10) SetWarningLastError(kWarningNoPlace);
      return false;
    }
    if (e.ZoneFrom != 0 && e.ZoneTo == 0) e.ZoneTo = static_cast<int32_t>(std::min<int64_t>(int64_t{e.ZoneFrom} + 99, INT32_MAX));
    objects = SpanCoveredObjects(PlacedRecord(e), i);
    if (objects.empty() && (e.record.Flags & 0x10)) {
      SetWarningLastError(kWarningNoPlace);
      return false;
    }
    if (IsSimulatorMode() && closing &&
        std::any_of(objects.begin(), objects.end(), IsTrackEndObject)) {
      SetWarningLastError(kWarningClosesTrackEnd);
      return false;
    }
    return true;
  }
  const uint32_t object = static_cast<uint32_t>(qz::Value(e.ZoneFrom));
  if ((object == 0 && e.record.ObjName[0] == 0) || !HasStationModel()) {
    SetWarningLastError(kWarningNoObject);
    return false;
  }
  if (closing && ClosureHitsTrackEnd(e.record)) {
    SetWarningLastError(kWarningClosesTrackEnd);
    return false;
  }
  if (object != 0) objects.push_back(object);
  return true;
}

// The base names of the objects an entry marks (a span entry's track
// sections, a station entry's object), joined by ","; empty for none.
std::string EntryZoneNames(const WarningEntry& entry) {
  WarningEntry e = entry;
  std::vector<uint32_t> objects;
  if (e.PlaceKind == kWarningOnSpan) {
    const int i = FindSpanRecordOfEntry(e);
    if (i < 0) return {};
    if (e.ZoneFrom != 0 && e.ZoneTo == 0) e.ZoneTo = static_cast<int32_t>(std::min<int64_t>(int64_t{e.ZoneFrom} + 99, INT32_MAX));
    objects = SpanCoveredObjects(PlacedRecord(e), i);
  } else if (e.PlaceKind == kWarningAtStation) {
    if (const uint32_t object = static_cast<uint32_t>(qz::Value(e.ZoneFrom)); object != 0) objects.push_back(object);
  }
  std::string names;
  for (const uint32_t object : objects) {
    const std::string name = o_base(static_cast<recstore::DbAddr>(object)).BaseName();
    if (name.empty()) continue;
    if (!names.empty()) names += ",";
    names += name;
  }
  return names;
}

// The indicator byte of an "ICN" object of a station-object warning.
void SetIndicator(uint32_t object, uint8_t value) {
  obj_rec rec{};
  if (object == 0 || !ReadObjectRecord(object, rec)) return;
  if (static_cast<uint8_t>(rec.OBJ_NATURE) != 8) return;
  const size_t n = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
  if (std::string_view(rec.OBJNAME, n).find("ICN") == std::string_view::npos) return;
  const int32_t index = static_cast<int16_t>(rec.HARD_POS);
  if (index >= 0 && static_cast<uint32_t>(index) < ModelMemory::Instance().Count())
    SetObjectStateByIndex(static_cast<uint16_t>(index), value);
}

bool MarkEntry(WarningEntry& e) { return e.PlaceKind == 4 ? MarkSpanZone(e) : MarkStationZone(e); }

// Marks the entry after a new one came into the table.
void PassSingleWarning(WarningEntry& e) {
  const int32_t now = Now();
  WarningPassGame& game = *kWarningPassSlot;
  const int64_t soon = int64_t{e.record.TimeStart} - 3600;
  if (soon <= now && now < e.record.TimeEnd) {
    // The record is packed: its times are taken by value.
    const int32_t start = e.record.TimeStart, end = e.record.TimeEnd;
    game.nextMoment = std::min(game.nextMoment, now < start ? start : end);
    MarkEntry(e);
  } else {
    game.nextMoment = static_cast<int32_t>(std::min<int64_t>(game.nextMoment, std::max<int64_t>(soon, INT32_MIN)));
  }
}

int FindEntryById(uint16_t id, WarningEntry& out) {
  for (size_t i = 0; WarningsTableAt(i, out); ++i)
    if (out.record.Id == id) return static_cast<int>(i);
  return -1;
}

uint16_t Saturated16(int64_t value, const char* what) {
  if (value <= 0xFFFF) return static_cast<uint16_t>(std::max<int64_t>(value, 0));
  LogError("Предупреждение: %s зоны %lld м больше 65535 м", what, static_cast<long long>(value));
  return 0xFFFF;
}

// The graph's thread of a graph mark (its unit address the pseudo base
// plus the mark's Id); none when the graph has no such thread.
HemThread* GraphMarkThread(uint16_t id) {
  THemGlobal& g = HEM_global();
  const int32_t index = g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{id});
  return index >= 0 ? g.vReal.At(index) : nullptr;
}

// The movement's update of a unit (procedure 81), installed once by the
// program's start: a way to reach the layer above, not a game's state.
TrainWarningUnitUpdate g_unitUpdate = nullptr;

// Step 7 of an application: a speed warning or a track-work window turns
// on the graph's view of its kind, and the graph window is redrawn when a
// view was turned on.
void ShowKindOnGraph(const WarningRecord& r, uint8_t mode) {
  if ((r.Flags & 0x80) && (WarningCancelled(r) || mode != kWarningChangeOrCancel)) return;
  THemGlobal& g = HEM_global();
  if (g.graphWindow == nullptr || r.Type != 1) return;
  const uint32_t bit = IsTrackWorkWindow(r) ? uint32_t{kShowPossessions} : uint32_t{kShowWarnings};
  if (g.options2 & bit) return;
  g.options2 |= bit;
  g.graphWindow->Invalidate();
}

}  // namespace

int32_t NextWarningMoment() { return kWarningPassSlot->nextMoment; }
void SetNextWarningMoment(int32_t moment) { kWarningPassSlot->nextMoment = moment; }

uint8_t WarningStateByte(const WarningEntry& e) {
  const int32_t now = Now();
  const WarningRecord& r = e.record;
  if (EntryCancelled(e) || now >= r.TimeEnd || int64_t{now} < int64_t{r.TimeStart} - 3600) return 0;
  uint8_t state = now < r.TimeStart ? 0x80 : 0x40;
  if (r.Type == 1) state |= IsTrackWorkWindow(r) ? 0x10 : 0x20;
  return state;
}

int32_t NextWarningMomentOf(const WarningEntry& e, int32_t running) {
  const int64_t now = Now(), start = e.record.TimeStart, end = e.record.TimeEnd;
  if (start > now + 3600 && start < int64_t{running} + 3600) return static_cast<int32_t>(start - 3600);
  if (start > now && start < running) return static_cast<int32_t>(start);
  if (end > now && end < running) return static_cast<int32_t>(end);
  return running;
}

void WarningsTimedPass() {
  WarningPassGame& game = *kWarningPassSlot;
  if (game.nextMoment == kNoDueWarning) game.nextMoment = Now();
  const int32_t moment = game.nextMoment;
  int32_t next = kNoDueWarning;
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (e.record.TimeEnd >= moment && e.record.Type == 1 && e.PlaceKind != 2) {
      WarningEntry marked = e;
      MarkEntry(marked);
    }
    next = NextWarningMomentOf(e, next);
  }
  game.nextMoment = next;
}

void SetObjectWarningState(uint8_t state, uint32_t object) {
  if (object == 0) return;
  for (const uint32_t each : ObjectsSharingStateByte(object)) {
    o_base o(static_cast<recstore::DbAddr>(each));
    if (o.Address() == 0) continue;
    o.SetMarking(state & 0xF0);
  }
}

void SetZoneState(const std::vector<uint32_t>& objects, uint8_t state) {
  if (objects.empty() || !HasStationModel()) return;
  for (const uint32_t object : objects) SetObjectWarningState(state, object);
}

bool MarkStationZone(WarningEntry& e) {
  if (e.record.Type == 2) {
    const uint32_t object = static_cast<uint32_t>(qz::Value(e.ZoneFrom));
    if (object == 0) {
      SetWarningLastError(kWarningNoObject);
      return false;
    }
    SetIndicator(object, 1);
    return true;
  }
  std::vector<uint32_t> objects;
  if (!ZoneObjects(e, objects)) return false;
  SetZoneState(objects, WarningStateByte(e));
  return true;
}

bool MarkSpanZone(WarningEntry& e, int32_t* ends) {
  if (ends != nullptr) {
    const int i = FindSpanRecordOfEntry(e);
    if (i < 0) {
      if (e.record.Flags & 0x10) SetWarningLastError(kWarningNoPlace);
      return false;
    }
    SpanCoveredObjects(PlacedRecord(e), i, ends);
    return true;
  }
  std::vector<uint32_t> objects;
  if (!ZoneObjects(e, objects)) return false;
  SetZoneState(objects, WarningStateByte(e));
  return true;
}

uint32_t WarningZoneExtent(WarningEntry& e) {
  int32_t ends[2] = {0, 0};
  if (!MarkSpanZone(e, ends) || ends[0] == 0) return 0;
  const int32_t lo = std::min(ends[0], ends[1]), hi = std::max(ends[0], ends[1]);
  // The entry is packed: its ends are read and written by value.
  const bool ascending = e.ZoneFrom <= e.ZoneTo;
  int32_t low = ascending ? e.ZoneFrom : e.ZoneTo;
  int32_t high = ascending ? e.ZoneTo : e.ZoneFrom;
  if (low < lo || low > hi) low = lo;
  if (high < lo || high > hi) high = hi;
  e.ZoneFrom = ascending ? low : high;
  e.ZoneTo = ascending ? high : low;
  const int64_t length = std::abs(int64_t{e.ZoneFrom} - e.ZoneTo);
  const bool falling = e.ZoneFrom >= e.ZoneTo;
  const int32_t reference = ends[0] > ends[1] ? (falling ? ends[0] : ends[1]) : (falling ? ends[1] : ends[0]);
  const int64_t distance = std::abs(int64_t{reference} - e.ZoneFrom);
  return uint32_t{Saturated16(distance, "отступ")} << 16 | Saturated16(length, "длина");
}

void SpanEndCoordinates(int32_t out[2], int32_t a, int32_t b, int32_t way) {
  out[0] = out[1] = 0;
  if (a == 0 || b == 0) return;
  WarningRecord r = FreshWarningRecord();
  r.EsrOne = a;
  r.EsrTwo = b;
  r.Way = way;
  WarningEntry e = MakeWarningEntry(r);
  ToCodes(e);
  int32_t ends[2] = {0, 0};
  if (MarkSpanZone(e, ends) && ends[0] != 0 && ends[1] != 0) {
    out[0] = ends[0];
    out[1] = ends[1];
    return;
  }
  out[0] = StationKilometre(a);
  out[1] = StationKilometre(b);
}

namespace {
// A station number (up to 255) or code the station table holds.
bool StationKnown(int32_t value) {
  if (value == 0) return false;
  if (value <= 255) return StationRecordByIndex(value) != nullptr;
  const StationRecord* s = StationRecordByIndex(StationIndexByCode(value));
  return s != nullptr && s->EsrCode == value;
}
}  // namespace

std::pair<int32_t, int32_t> WarningStationPair(int32_t a, int32_t b) {
  if (!StationKnown(a) || !StationKnown(b)) return {0, 0};
  int32_t x = a, y = b;
  if (SpanEndsByStations(x, y)) return {x, y};
  return {StationKilometre(a), StationKilometre(b)};
}

int32_t SpanLengthOfEntry(const WarningEntry& entry) {
  int32_t ends[2];
  SpanEndCoordinates(ends, entry.CodeOne, entry.CodeTwo, entry.record.Way);
  return static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{ends[0]} - ends[1]), INT32_MAX));
}

bool InstallWarning(WarningEntry& e, uint8_t mode) {
  WarningRecord& r = e.record;
  const uint32_t block = WarningCommentBlock(r);
  const auto refuse = [&](uint32_t keep) {
    if (block != 0 && block != keep) ReleaseWarningComment(block);
    if (block != keep) SetWarningCommentBlock(r, 0);
    return false;
  };
  if (e.PlaceKind != 2 && r.TimeEnd <= r.TimeStart && mode == kWarningNew) {
    SetWarningLastError(kWarningBadTimes);
    return refuse(0);
  }
  // Every unit looks its restrictions up again after this.
  WarningsSingleton::Instance().EmptyUnitCache();
  if (mode & 3) {
    WarningEntry stored{};
    const int index = FindEntryById(r.Id, stored);
    if (index < 0) return refuse(0);
    const uint32_t storedBlock = WarningCommentBlock(stored.record);
    if (WarningEquals(stored.record, r)) return false;
    // The new data is marked first: a refused marking leaves the stored
    // entry, its text and its marks as they were.
    if (r.Type == 4) {
      // A mark ended at its start leaves the graph with its text (the
      // entry is then cancelled); any other change moves its thread.
      if (r.TimeEnd == r.TimeStart) {
        // The stored entry's own block goes with the replace below.
        if (block == storedBlock) SetWarningCommentBlock(r, 0);
        if (!HEM_global().RemoveUnitWarningMark(r)) {
          // No mark on the graph: the text goes all the same.
          if (block != 0 && block != storedBlock) ReleaseWarningComment(block);
          HemRemoveMark(r.Id);
          SetWarningCommentBlock(r, 0);
        }
      } else {
        UpdateGraphMarkThread(e);
      }
    } else if (e.PlaceKind != 2) {
      std::vector<uint32_t> objects;
      if (!ZoneObjects(e, objects)) return refuse(storedBlock);
      std::vector<uint32_t> old;
      WarningEntry before = stored;
      const int code = WarningLastError();
      if (ZoneObjects(before, old)) SetZoneState(old, 0);
      SetWarningLastError(code);
      SetZoneState(objects, WarningStateByte(e));
    }
    WarningsTableReplace(static_cast<size_t>(index), e);
    if (mode == kWarningChangeOrCancel && EntryCancelled(e)) {
      HemWarningsTransmit(11, r.Id);
      ForgetImportedWarning(r.Id);
      HemNoteWarningCancelled(GraphRecordOf(e));
      WarningsTableRemove(static_cast<size_t>(index));
      SetWarningCommentBlock(r, 0);
    } else if (mode == kWarningChangeOrCancel) {
      HemWarningsTransmit(10, r.Id);
    }
    WarningsTimedPass();
    return true;
  }
  // A new warning.
  const bool acceptable = r.Type == 4 ? e.CodeOne != 0 && r.TimeStart != 0 : WarningValidityCode(PlacedRecord(e)) == 0;
  if (!acceptable) return refuse(0);
  WarningEntry other{};
  for (size_t i = 0; WarningsTableAt(i, other); ++i) {
    if (!WarningSamePlace(PlacedRecord(other), PlacedRecord(e)) || EntryCancelled(other)) continue;
    SetWarningLastError(kWarningDuplicate);
    return refuse(WarningCommentBlock(other.record));
  }
  r.Id = HEM_global().ids.Next();
  WarningsTableAppend(e);
  HemWarningsTransmit(10, r.Id);
  if ((e.PlaceKind == 1 || e.PlaceKind == 4) && r.Type != 4) PassSingleWarning(e);
  return true;
}

bool ApplyStationWarning(WarningEntry& e, uint8_t mode) {
  if (!InstallWarning(e, mode)) return false;
  if ((mode & 3) != 0 && e.record.Type == 2) SetIndicator(static_cast<uint32_t>(qz::Value(e.ZoneFrom)), 0);
  HemNoteStationWarning(GraphRecordOf(e), mode);
  return true;
}

void SetTrainWarningUnitUpdate(TrainWarningUnitUpdate update) { g_unitUpdate = update; }

bool ApplyTrainWarning(WarningEntry& e, uint8_t mode) {
  if (mode == kWarningNew) {
    e.record.TimeStart = Now();
    e.record.TimeEnd = kNoDueWarning;
  }
  if (!InstallWarning(e, mode)) return false;
  // The unit takes its new limit at once.
  if (g_unitUpdate && IsSimulatorMode())
    g_unitUpdate(qz::Value(e.ZoneFrom), mode == kWarningNew ? qz::Value(e.record.Vpas) : -1);
  HEM_global().LinkUnitWarning(e, mode);
  return true;
}

bool ApplySpanWarning(WarningEntry& e, uint8_t mode) {
  if (e.record.Type == 4) {
    if (!InstallWarning(e, mode)) return false;
    HemNoteSpanWarning(GraphRecordOf(e), mode, qz::Value(e.ZoneFrom), 0);
    // A mark linked to a unit: the record takes the link the graph gave it.
    WarningEntry linked{};
    for (size_t i = 0; WarningsTableAt(i, linked); ++i)
      if (linked.record.Id == e.record.Id) {
        e.record.Vpas = qz::Value(linked.record.Vpas);
        break;
      }
    return true;
  }
  // The zone runs the way the stations' kilometres do. A point zone (no
  // end, or its end at its start) is left as it is: turned round it would
  // run from the span's start to the point, and its 99 m are laid the same
  // way when it is located.
  const bool point = e.ZoneFrom != 0 && (e.ZoneTo == 0 || e.ZoneTo == e.ZoneFrom);
  const bool down = StationKilometre(e.CodeOne) > StationKilometre(e.CodeTwo);
  if (!point && (down ? e.ZoneFrom < e.ZoneTo : e.ZoneFrom > e.ZoneTo)) {
    // Packed fields: swapped through values, never bound by reference.
    const int32_t zoneFrom = e.ZoneFrom;
    e.ZoneFrom = e.ZoneTo;
    e.ZoneTo = zoneFrom;
    const int32_t from = e.record.DistanceFrom;
    e.record.DistanceFrom = e.record.DistanceTo;
    e.record.DistanceTo = from;
  }
  const uint32_t extent = WarningZoneExtent(e);
  if (extent == 0 && HasStationModel()) {
    SetWarningLastError(kWarningZoneNotLocated);
    return false;
  }
  if (!InstallWarning(e, mode)) return false;
  HemNoteSpanWarning(GraphRecordOf(e), mode, static_cast<int32_t>(extent >> 16), static_cast<int32_t>(extent & 0xFFFF));
  return true;
}

bool ApplyWarning(WarningRecord& record, uint8_t mode) {
  SetWarningLastError(kWarningOk);
  OrientWarningByGraph(record);
  WarningEntry e = MakeWarningEntry(record);
  ToCodes(e);
  const auto refused = [&] {
    // A refused new record's text is released once (unless the table's
    // handling released it already); the caller keeps none. A refused
    // change keeps a text the table's entry holds.
    if (mode == kWarningNew) FreeHeapBuffer(e.record);
    if (WarningCommentBlock(e.record) == 0) SetWarningCommentBlock(record, 0);
    return false;
  };
  if (e.PlaceKind != 2 && record.Type != 4 && e.CodeOne == 0) {
    SetWarningLastError(kWarningNoPlace);
    return refused();
  }
  bool done = false;
  switch (e.PlaceKind) {
    case 1: done = ApplyStationWarning(e, mode); break;
    case 2: done = ApplyTrainWarning(e, mode); break;
    case 4: done = ApplySpanWarning(e, mode); break;
    default: SystemFailureAt("Vel\\warning", __FILE__, __LINE__);
  }
  if (!done) return refused();
  record = e.record;
  ShowKindOnGraph(record, mode);
  SetNextWarningMoment(Now());
  WarningsTimedPass();
  // The trace line of each accepted change (the run's summary lists them):
  // the reason and the objects its zone marks close it.
  const std::string names = EntryZoneNames(e);
  DebugTrace().PrintFmt("Предупреждение %d режим %d: %d-%d путь %d зона %d..%d скорости %d/%d/%d время %d..%d причина %d%s",
                        static_cast<int>(e.record.Id), static_cast<int>(mode), static_cast<int>(e.record.EsrOne),
                        static_cast<int>(e.record.EsrTwo), static_cast<int>(e.record.Way),
                        static_cast<int>(e.record.DistanceFrom), static_cast<int>(e.record.DistanceTo),
                        static_cast<int>(e.record.Vpas), static_cast<int>(e.record.Vgr), static_cast<int>(e.record.Vels),
                        static_cast<int>(e.record.TimeStart), static_cast<int>(e.record.TimeEnd),
                        static_cast<int>(qz::Value(e.record.Cause)), names.empty() ? std::string() : " места " + names);
  return true;
}

bool OrientWarningByGraph(WarningRecord& record) {
  if (record.EsrTwo == 0) return true;
  const auto code = [](int32_t v) { return v > 0 && v < 255 ? StationCodeByIndex(v) : v; };
  const int32_t one = code(record.EsrOne), two = code(record.EsrTwo);
  for (const HemStationRow& row : HEM_global().stationRows) {
    if (row.SecondESR == 0 || !StationPairMatches(row.FirstESR, row.SecondESR, one, two)) continue;
    if (row.FirstESR == one) return true;
    const int32_t first = record.EsrOne;
    record.EsrOne = record.EsrTwo;
    record.EsrTwo = first;
    if (record.Type == 4) {
      const int32_t d = HemStationDistance(one, two);
      if (d > record.DistanceFrom) record.DistanceFrom = d - record.DistanceFrom;
    }
    return false;
  }
  return true;
}

void ProjectWarningsOnGraph() {
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return;
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    if (EntryCancelled(e)) continue;
    const uint8_t kind = e.record.Type;
    const int32_t pe = kHemWarningPseudoBase + int32_t(qz::Value(e.record.Id));
    if (e.PlaceKind != 2 && (kind == 1 || kind == 4) && g.vReal.IndexOfPe(pe) >= 0) continue;
    const HemWarningRecord r = GraphRecordOf(e);
    // The appliers' projections, each on a copy: the table keeps its entry.
    WarningEntry copy = e;
    if (e.PlaceKind == 1) {
      HemNoteStationWarning(r, kWarningNew);
    } else if (e.PlaceKind == 4 && kind == 4) {
      HemNoteSpanWarning(r, kWarningNew, qz::Value(e.ZoneFrom), 0);
    } else if (e.PlaceKind == 4) {
      const uint32_t extent = WarningZoneExtent(copy);
      HemNoteSpanWarning(r, kWarningNew, static_cast<int32_t>(extent >> 16), static_cast<int32_t>(extent & 0xFFFF));
    } else if (e.PlaceKind == 2) {
      g.LinkUnitWarning(copy, kWarningNew);
    }
  }
}

void UpdateGraphMarkThread(const WarningEntry& entry) {
  if (entry.record.Type != 4) return;
  HemThread* t = GraphMarkThread(entry.record.Id);
  if (t == nullptr || t->ArrayBody == nullptr || t->UsedEvents() < 1 || !t->IsContextInfoMark()) return;
  HemEvent& first = t->ArrayBody[0];
  if (first.Cat != ha_ICNTXT_SPN && first.Cat != ha_ICNTXT_STN) return;
  first.Moment = entry.record.TimeStart;
  const int32_t position = entry.record.DistanceFrom;
  if (HemEvent::IsStationKind(first.Cat)) {
    first.Waynum = position & 0xFF;
    first.Park = (position >> 8) & 0xFF;
  } else {
    first.Waynum = position;
  }
  HemRefreshThread(*t);
}

void TraceWarningsTable() {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i) {
    const WarningRecord& r = e.record;
    DebugTrace().PrintFmt("Предупреждение в таблице %d: %d-%d путь %d зона %d..%d скорости %d/%d/%d время %d..%d состояние 0x%02X",
                          static_cast<int>(r.Id), static_cast<int>(e.CodeOne), static_cast<int>(e.CodeTwo),
                          static_cast<int>(r.Way), static_cast<int>(e.ZoneFrom), static_cast<int>(e.ZoneTo),
                          static_cast<int>(r.Vpas), static_cast<int>(r.Vgr), static_cast<int>(r.Vels),
                          static_cast<int>(r.TimeStart), static_cast<int>(r.TimeEnd),
                          static_cast<unsigned>(WarningStateByte(e)));
  }
}

std::string WarningZoneNames(uint16_t id) {
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i)
    if (qz::Value(e.record.Id) == id) return EntryZoneNames(e);
  return {};
}
