/*
 * Builds the table of spans between stations and answers questions about it. AddSpanBoundary
 * collects boundary sections while the composition is read; BuildSpanTable then walks the
 * neighbouring sections from each remaining boundary, makes one record per walk and sorts the
 * records. Both stages live in one game slot, and a restored save block replaces them. The lookups
 * turn station numbers into codes before comparing, and most run through the table from its end,
 * so the order of the records decides which match is taken. The position and coverage queries walk
 * the sections again from a record's first object.
 */
#include "Dspr/SpanTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "Dspr/ApproachMarks.h"
#include "Dspr/LayoutErrors.h"
#include "Dspr/SpanRecords.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Se/SeGlobal.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Net/ClientRights.h"
#include "qzlib/ByteImage.h"
#include "Hem/HemGlobal.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "wl/lang.h"
#include "wl/uicp.h"
#include "wl/msgbox.h"
#include "qzlib/trace.h"

namespace {

// The boundaries until the build, then the built records.
struct SpanTableGame {
  // Emptied by the build and by a restore; once spans is set, AddSpanBoundary adds nothing more.
  std::vector<BoundaryRecord> boundaries;
  // Unset means not built yet, which differs from a built table without records; SpanTableLoaded
  // reports this difference.
  std::optional<std::vector<SpanRecord>> spans;
};
constinit const GameSlot<SpanTableGame> kSpanTableSlot("span table");

// What a walk needs of one track object's record.
struct SpanObject {
  uint32_t address = 0;
  // Stays -1 when the record cannot be read, so a walk treats such an object like one that is no
  // approach section (type 1) and stops there.
  int type = -1;
  int32_t length = 0;
  uint8_t way = 0;
  uint8_t station = 0;  // the station number: the last character of the name
  std::string name;     // without that character
};

// Splits the object name into its last byte, the station number, and the rest. A name of "A", "B"
// and a byte of value 5 gives the name "AB" and station 5. Address 0 or a failed read leaves the
// defaults.
SpanObject ReadSpanObject(uint32_t address) {
  SpanObject o;
  o.address = address;
  obj_rec rec{};
  if (address == 0 || !ReadObjectRecord(address, rec)) return o;
  o.type = static_cast<unsigned char>(rec.OBJTYPE);
  o.length = int16_t{rec.EXTENT_WAY};
  o.way = static_cast<uint8_t>(rec.STAGE_END);
  // The length is bounded by the field, so a name that fills it without a terminator is not read
  // past its end.
  const size_t n = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
  if (n > 0) {
    o.station = static_cast<uint8_t>(rec.OBJNAME[n - 1]);
    o.name.assign(rec.OBJNAME, n - 1);
  }
  return o;
}

// A station number or code as a station number where the composition has
// the station; other values stay.
int32_t ToStationNumber(int32_t value) {
  // Values up to 255 count as numbers already. A larger one is replaced only if the number found
  // leads back to the same code; otherwise the code itself is returned, so callers must expect
  // results above 255.
  if (value <= 255) return value;
  const int32_t number = StationIndexByCode(value);
  return number != 0 && StationCodeByIndex(number) == value ? number : value;
}
// Zero, negative values and values above 255 pass through, so applying this to a value that is
// already a code above 255 does no harm.
int32_t ToStationCode(int32_t value) { return value > 0 && value <= 255 ? StationCodeByIndex(value) : value; }

// The station whose number is written after the apostrophe of a section's
// name (as the span ends of the simulation read it), 0 without one.
int32_t ApproachStationOf(const SpanObject& o) {
  const size_t apostrophe = o.name.find('\'');
  if (apostrophe == std::string::npos) return 0;
  // Reads the digits behind the apostrophe: "A'7" gives 7, while no digits or a zero give 0. The
  // upper bound keeps the narrowing to 32 bits from changing the value.
  const long value = std::strtol(o.name.c_str() + apostrophe + 1, nullptr, 10);
  return value > 0 && value <= INT32_MAX ? ToStationNumber(static_cast<int32_t>(value)) : 0;
}

// Where a walk along a span starts from one of its end sections: the
// station at that end (a number, 0 none) and the first object along the
// span. At a dead end the station is the one named after the apostrophe;
// otherwise the neighbour that is no approach section is the station's and
// the other one lies along the span.
struct SpanWalkStart {
  int32_t station = 0;
  uint32_t ahead = 0;
  bool deadEnd = false;
};
// If both neighbours are approach sections, or neither is, the side of the station cannot be told:
// station and ahead stay 0 and the callers have no walk to make.
SpanWalkStart StartAlongSpan(const SpanObject& start) {
  SpanWalkStart w;
  const NeighbourPair n = AdjacencyNeighbours(start.address);
  // True when exactly one neighbour exists. An object with none falls through to the type tests
  // and ends without a station.
  if ((n.first == 0) != (n.second == 0)) {
    w.deadEnd = true;
    w.ahead = n.first != 0 ? n.first : n.second;
    w.station = ApproachStationOf(start);
    return w;
  }
  const SpanObject one = ReadSpanObject(n.first), two = ReadSpanObject(n.second);
  if (one.type != 1 && two.type == 1) {
    w.station = one.station;
    w.ahead = two.address;
  } else if (two.type != 1 && one.type == 1) {
    w.station = two.station;
    w.ahead = one.address;
  }
  return w;
}

// One span-length check item: both stations and the end-to-end length.
struct SpanLength {
  int32_t stationA, stationB, length;
};

struct BuildState {
  // The front entry is the walk in progress; WalkSpanFromBoundary leaves it in place and
  // BuildSpanTable removes it afterwards.
  std::vector<BoundaryRecord> boundaries;
  std::vector<SpanRecord> spans;
  std::vector<SpanLength> lengths;
};

// Keeps the lengths for one first station at a time and compares parallel ways between the same
// two stations. After 10-20 with 5000, another 10-20 with 5100 is reported and 5000 stays the
// reference. Items without a second station are not compared with each other.
void LengthCheck(BuildState& b, const SpanLength& item) {
  if (!b.lengths.empty() && b.lengths.front().stationA != item.stationA) b.lengths.clear();
  for (const SpanLength& l : b.lengths) {
    if (l.stationB == 0 || l.stationB != item.stationB) continue;
    if (l.length != item.length) TatErrWrite(LayoutMessageFormat(13442), item.stationA, item.stationB);
    return;
  }
  b.lengths.push_back(item);
}

// Walks from the first remaining boundary to the far end of its span and
// appends the span record; the far boundary reached leaves the list. Each
// object is passed at most once, so a closed loop of sections ends the walk.
void WalkSpanFromBoundary(BuildState& b) {
  const BoundaryRecord first = b.boundaries.front();
  const int32_t coordinate = first.coordinate;
  const uint8_t way = first.way;
  const SpanObject start = ReadSpanObject(static_cast<uint32_t>(first.object));

  SpanRecord r{};
  r.objectA = first.object;
  r.coordinateA = coordinate < 0 ? -coordinate : coordinate;
  r.stationA = first.station;
  r.way = way;
  // Appended before the walk is known to succeed. The early returns below leave it with both
  // stations 0, as AddSpanBoundary stores station 0, and BuildSpanTable drops such records.
  b.spans.push_back(r);

  // The side towards the station and the side along the span.
  const SpanWalkStart along = StartAlongSpan(start);
  int32_t stationA = along.station, stationB = 0, axis = 0;
  const uint32_t ahead = along.ahead;
  if (stationA == 0) return;
  if (along.deadEnd) {
    // At a dead end the station named after the apostrophe may be a code that the composition has
    // no number for, so the kilometre comes from the section's own station number.
    axis = StationKilometre(start.station);
  } else {
    axis = StationKilometre(stationA);
    if (axis == 0) {
      TatErrWrite(LayoutMessageFormat(13443), stationA);
      return;
    }
    if (axis == coordinate) {
      TatErrWrite(LayoutMessageFormat(13444), stationA);
      return;
    }
  }
  // Coordinates grow along the span when the boundary lies at or above the station's kilometre.
  // With kilometre 5000, boundary 6200 and a first section of 800, the direction is 1 and pos
  // starts at 7000.
  const int32_t direction = axis <= coordinate ? 1 : -1;
  // Summed in 64 bits, since many section lengths could pass the 32-bit range; the clamp below
  // brings the sum back before it is stored.
  int64_t pos = int64_t{r.coordinateA} + int64_t{direction} * start.length;

  // Along the span to the first object that is no approach section.
  std::set<uint32_t> visited{start.address};
  SpanObject last = start;
  uint32_t from = start.address, current = ahead;
  bool cameBack = false;
  while (current != 0) {
    // A repeated object means a loop. Coming back to the start is an accepted end of the walk,
    // while meeting another passed section is reported.
    if (!visited.insert(current).second) {
      cameBack = current == start.address;
      if (!cameBack) TatErrWrite(LayoutMessageFormat(13446), last.name.c_str(), int{last.station}, way & 0x7F);
      break;
    }
    const SpanObject o = ReadSpanObject(current);
    // The first object of another type belongs to the far station. It is not made the last
    // section, so last still names the boundary at this end.
    if (o.type != 1) {
      stationB = o.station;
      break;
    }
    if ((o.way & 0x7F) != (way & 0x7F)) TatErrWrite(LayoutMessageFormat(13446), o.name.c_str(), int{o.station}, way & 0x7F);
    pos += int64_t{direction} * o.length;
    last = o;
    // The next object depends on the side the walk came from, so from and current must move on
    // together.
    const uint32_t next = AdjacencyNext(from, current);
    from = current;
    current = next;
  }
  // The line ran out without reaching a station object, so the far station can come only from the
  // name of the last section.
  if (current == 0) {
    if (stationB == 0) stationB = ApproachStationOf(last);
    if ((last.way & 0x7F) != (way & 0x7F))
      TatErrWrite(LayoutMessageFormat(13445), way & 0x7F, stationA, ToStationNumber(stationB),
                  last.name.c_str(), int{last.station});
  }
  stationB = ToStationNumber(stationB);

  // The far boundary: the one whose object is the last one passed.
  auto far = std::find_if(b.boundaries.begin() + 1, b.boundaries.end(), [&](const BoundaryRecord& x) {
    // The search begins behind the front entry, which is the boundary this walk started from.
    return static_cast<uint32_t>(x.object) == last.address;
  });
  // On a closed loop the sum over all its sections is dropped, and the end lies one start section
  // away from the boundary.
  if (cameBack) pos = int64_t{coordinate} + int64_t{direction} * start.length;
  pos = std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX);

  // Still the record appended at the start of this walk, as nothing else is appended in between.
  SpanRecord& done = b.spans.back();
  done.objectB = static_cast<int32_t>(last.address);
  done.coordinateB = static_cast<int32_t>(pos);
  // Stored as codes where the number has one, which is why the lookups convert their arguments
  // with ToStationCode.
  done.stationA = ToStationCode(stationA);
  done.stationB = ToStationCode(stationB);
  done.direction = direction;
  // Without a separate far boundary the record stays valid, but there is no second coordinate to
  // check and nothing to take off the list.
  if (far == b.boundaries.end() || last.address == start.address) return;

  const int64_t farCoordinate = std::abs(int64_t{far->coordinate});
  LengthCheck(b, SpanLength{ToStationCode(stationA), ToStationCode(stationB),
                            static_cast<int32_t>(std::abs(int64_t{r.coordinateA} - farCoordinate))});
  // Compares the coordinate stored for the far boundary with the one reached by adding up
  // sections. A difference of 99 passes, 100 is reported: a walk to 7000 accepts 7099 but not
  // 7100.
  if (!cameBack && std::abs(farCoordinate - pos) > 99)
    TatErrWrite(LayoutMessageFormat(13447), ToStationCode(stationA), ToStationCode(stationB), way & 0x7F, coordinate * 0.001,
                static_cast<double>(farCoordinate) * 0.001, coordinate * 0.001, static_cast<double>(pos) * 0.001);
  // Left in the list, the far boundary would start a second walk and record the same span again
  // from its other end.
  b.boundaries.erase(far);
}

}  // namespace

// Does its work once per game. With no boundaries collected it returns and leaves the table unset,
// so boundaries can still be added and a later call can build.
void BuildSpanTable() {
  SpanTableGame& game = *kSpanTableSlot;
  if (game.spans || game.boundaries.empty()) return;
  // Must come before the walks, because they write the messages that TatErrWritten is asked about
  // at the end.
  TatErrRemove();
  BuildState b;
  b.boundaries = std::move(game.boundaries);
  game.boundaries.clear();
  while (!b.boundaries.empty()) {
    WalkSpanFromBoundary(b);
    // Removes the front whether or not the walk succeeded, so each pass shortens the list and the
    // loop ends.
    b.boundaries.erase(b.boundaries.begin());
  }
  std::vector<SpanRecord> spans = std::move(b.spans);
  // A stable sort keeps records that compare equal in the order of their walks, which matters
  // because lookups choose by position.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const SpanRecord& x, const SpanRecord& y) { return CompareSpanRecords(x, y) < 0; });
  for (const SpanRecord& s : spans)
    if (s.coordinateA < 0 || s.coordinateB < 0) TatErrWrite(LayoutMessageFormat(13448), int32_t{s.stationA}, int32_t{s.stationB});
  // Both stations are 0 where a walk returned before it had its first station. This must be done
  // before the table is stored, since the indexes handed out later refer to the stored order.
  std::erase_if(spans, [](const SpanRecord& s) { return s.stationA == 0 && s.stationB == 0; });
  // Stored before the report below, because PrintTrackLengths reads the table from the slot.
  game.spans = std::move(spans);
  for (const SpanRecord& s : *game.spans)
    DebugTrace().PrintFmt("Span table: %d-%d way %u %d..%d direction %d", int32_t{s.stationA}, int32_t{s.stationB},
                          unsigned{s.way}, int32_t{s.coordinateA}, int32_t{s.coordinateB}, int32_t{s.direction});
  DebugTrace().Flush();
  if (TatErrWritten()) {
    PrintTrackLengths();
    wl::MessageBox(wl::kNoHandle, Cp1251ToUi(ResourceText(13449).narrow ? ResourceText(13449).narrow : "").c_str(),
                   Cp1251ToUi(ResourceText(13450).narrow ? ResourceText(13450).narrow : "").c_str(),
                   wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    SystemFailureAt("Vel\\warning", __FILE__, __LINE__);
  }
}

// Returns a copy, so a later restore does not touch what the caller holds. An unbuilt table and
// one without records look alike here.
std::vector<SpanRecord> SpanRecords() {
  const auto& spans = kSpanTableSlot->spans;
  return spans ? *spans : std::vector<SpanRecord>{};
}

void AddSpanBoundary(uint32_t address, const recstore::ObjRec& image) {
  // The composition stores the section's signed line coordinate in
  // OBJ_IN_ROUTE; the cell (OBJ_X, OBJ_Y) stays the cell.
  const recstore::DbAddr coordinate = image.OBJ_IN_ROUTE;
  // Zero means that the section is no boundary, so a boundary exactly at coordinate 0 cannot be
  // expressed.
  if (coordinate == 0) return;
  SpanTableGame& game = *kSpanTableSlot;
  if (game.spans) return;  // the table is built once, from the first reading
  game.boundaries.push_back(
      BoundaryRecord{static_cast<int32_t>(address), static_cast<int32_t>(coordinate), 0, static_cast<uint8_t>(image.STAGE_END)});
}

std::vector<BoundaryRecord> SpanBoundaries() { return kSpanTableSlot->boundaries; }

bool SpanTableLoaded() { return kSpanTableSlot->spans.has_value(); }

// Takes station numbers or codes, also mixed, and counts parallel ways separately because each has
// its own record.
int CountSpanRecords(int32_t stationA, int32_t stationB) {
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return 0;
  const int32_t a = ToStationCode(stationA), b = ToStationCode(stationB);
  int count = 0;
  for (const SpanRecord& r : *spans) count += StationPairMatches(r.stationA, r.stationB, a, b);
  return count;
}

int CountSpanRecordsOfObject(uint32_t object) {
  const uint32_t codes = SpanBoundaryCodes(object);
  if (codes == 0) return 0;
  // The two stations are packed in bits 16 to 23 and bits 0 to 7: 0x00050007 means stations 5 and
  // 7.
  return CountSpanRecords(static_cast<int32_t>((codes >> 16) & 0xFF), static_cast<int32_t>(codes & 0xFF));
}

namespace {

// Whether the record joins the two stations (numbers or codes), either way.
bool SpanJoins(const SpanRecord& r, int32_t a, int32_t b) {
  return StationPairMatches(ToStationCode(r.stationA), ToStationCode(r.stationB), ToStationCode(a), ToStationCode(b));
}

// Ways are compared as bit sets, and way 0 stands for any way. Way 1 meets a record with way 3 but
// not one with way 2.
bool WaysMeet(int32_t way, uint8_t recordWay) { return way == 0 || (way & recordWay) != 0; }

}  // namespace

bool FindSpanRecord(int32_t coordinate, int32_t direction, int32_t& stationA, int32_t& stationB) {
  // Cleared first, so a caller that gets false finds 0 in both.
  stationA = stationB = 0;
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return false;
  const THemGlobal& graph = HEM_global();
  const int64_t c = coordinate;
  int64_t best = INT32_MAX;
  const SpanRecord* found = nullptr;
  bool turnedFound = false;
  for (const SpanRecord& r : *spans) {
    if (best == 0) break;
    const int64_t ra = r.coordinateA, rb = r.coordinateB;
    if (std::llabs(ra - c) > best && std::llabs(rb - c) > best) continue;
    const int32_t code = graph.SpanDirection(r.stationA, r.stationB);
    if (code == 0) continue;
    // Turns the record round when its direction code does not fit the direction asked for. The
    // ends are swapped here and the stations in the same way in the result.
    const bool turned = (code == 2 && direction != 0) || (code == 1 && direction != 1);
    const int64_t a = turned ? rb : ra, b = turned ? ra : rb;
    // A record whose ends coincide has no length to hold anything.
    if (a == b) continue;
    int64_t distance = 0;
    // From here a is the near end and b the far end in the direction asked for. With 5000 to 7000,
    // a coordinate of 6000 has distance 0 and 7300 has distance 300, while 4900 lies before the
    // span and rules it out.
    if (b > a) {
      if (a > c) continue;
      distance = b >= c ? 0 : c - b;
    } else {
      if (a < c) continue;
      distance = b <= c ? 0 : b - c;
    }
    // Strictly smaller, so of equally distant records the one with the lowest index stays.
    if (distance < best) {
      best = distance;
      found = &r;
      turnedFound = turned;
    }
  }
  if (found == nullptr) return false;
  stationA = turnedFound ? found->stationB : found->stationA;
  stationB = turnedFound ? found->stationA : found->stationB;
  return true;
}

// The parameters come in as stations and go out as coordinates in the same order. They keep their
// values when false is returned.
bool SpanEndsByStations(int32_t& a, int32_t& b) {
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return false;
  for (size_t i = spans->size(); i-- > 0;) {
    const SpanRecord r = (*spans)[i];
    if (!SpanJoins(r, a, b)) continue;
    // Decided before a is overwritten, as the line after it replaces the station by a coordinate.
    const bool aFirst = ToStationCode(a) == r.stationA;
    a = aFirst ? r.coordinateA : r.coordinateB;
    b = aFirst ? r.coordinateB : r.coordinateA;
    return true;
  }
  return false;
}

// Returns the index of a matching record or -1, and completes the entry on the way. Known stations
// decide the match; without them the zone does, and the stations are filled in from the record.
// The entry can be changed even when the result is -1.
int FindSpanRecordOfEntry(WarningEntry& entry) {
  const auto& spans = kSpanTableSlot->spans;
  if (entry.CodeOne == 0 && entry.CodeTwo == 0 && entry.ZoneFrom == 0 && entry.ZoneTo == 0) return -1;
  if (entry.ZoneFrom != 0 && (entry.ZoneTo == 0 || entry.ZoneTo == entry.ZoneFrom)) {
    // A zone given by its start alone is made 99 long, and runs downwards if the first station has
    // the higher kilometre: 6000 becomes 6000 to 6099, or 6099 to 6000.
    entry.ZoneTo = static_cast<int32_t>(std::min<int64_t>(int64_t{entry.ZoneFrom} + 99, INT32_MAX));
    if (StationKilometre(entry.CodeOne) > StationKilometre(entry.CodeTwo)) {
      const int32_t from = entry.ZoneFrom;
      entry.ZoneFrom = entry.ZoneTo;
      entry.ZoneTo = from;
    }
  }
  // Asked after the zone has been completed, so that step also works before the table is built.
  if (!spans) return -1;
  // A code that the composition does not have stays above 255 in ToStationNumber and so counts as
  // unknown.
  const auto known = [](int32_t value) {
    const int32_t n = value == 0 ? 0 : ToStationNumber(value);
    return n > 0 && n <= 255;
  };
  const bool stationsKnown = known(entry.CodeOne) && known(entry.CodeTwo);
  const int32_t from = entry.ZoneFrom, to = entry.ZoneTo;
  const int32_t lo = std::min(from, to), hi = std::max(from, to);
  const bool zone = lo != 0 || hi != 0;
  if (!stationsKnown && !zone) return -1;
  const int32_t way = entry.record.Way;
  for (size_t i = spans->size(); i-- > 0;) {
    const SpanRecord r = (*spans)[i];
    if (!WaysMeet(way, r.way)) continue;
    if (stationsKnown) {
      if (!SpanJoins(r, entry.CodeOne, entry.CodeTwo)) continue;
      // An entry with stations but no zone gets the whole span, its ends ordered as the entry
      // names its stations. The record inside the entry receives the same values.
      if (!zone) {
        const bool oneFirst = ToStationCode(entry.CodeOne) == ToStationCode(r.stationA);
        entry.ZoneFrom = oneFirst ? r.coordinateA : r.coordinateB;
        entry.ZoneTo = oneFirst ? r.coordinateB : r.coordinateA;
        entry.record.DistanceFrom = entry.ZoneFrom;
        entry.record.DistanceTo = entry.ZoneTo;
      }
      // With known stations, a zone that was given is not compared with the extent of the record.
      return static_cast<int>(i);
    }
    const int32_t a = r.coordinateA, b = r.coordinateB;
    const int32_t low = std::min(a, b), high = std::max(a, b);
    // Limits that merely touch count as meeting. The zone 6000 to 6099 meets a record running from
    // 7000 down to 5000, as both were put in ascending order first.
    if (hi >= low && lo <= high) {
      entry.CodeOne = r.stationA;
      entry.CodeTwo = r.stationB;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Changes the record it is given. SpanZoneEnds passes a copy, so the table keeps the ends found by
// the walk.
void AdjustSpanEndsForEdges(SpanRecord& record) {
  if (!IsSimulatorMode()) return;
  if (const uint32_t a = static_cast<uint32_t>(record.objectA); a != 0 && IsTrackEndObject(a))
    record.coordinateA = record.coordinateA + ReadSpanObject(a).length;
  if (const uint32_t b = static_cast<uint32_t>(record.objectB); b != 0 && IsTrackEndObject(b))
    record.coordinateB = record.coordinateB - ReadSpanObject(b).length;
}

// Works on an entry made from the record, so what FindSpanRecordOfEntry fills in does not reach
// the caller's record. The ends come out in the order of the entry's stations, which may have been
// found through the zone.
bool SpanZoneEnds(const WarningRecord& record, int32_t out[2]) {
  WarningEntry entry = MakeWarningEntry(record);
  const int start = FindSpanRecordOfEntry(entry);
  if (start < 0) return false;
  // The table is set here, because FindSpanRecordOfEntry returns an index only when there is one.
  const std::vector<SpanRecord>& spans = *kSpanTableSlot->spans;
  const int32_t way = record.Way;
  for (int i = start; i >= 0; --i) {
    SpanRecord r = spans[static_cast<size_t>(i)];
    if (!SpanJoins(r, entry.CodeOne, entry.CodeTwo) || !WaysMeet(way, r.way)) continue;
    if (SmallestSpeed(record) == 0) AdjustSpanEndsForEdges(r);
    const bool oneFirst = ToStationCode(entry.CodeOne) == ToStationCode(r.stationA);
    out[0] = oneFirst ? r.coordinateA : r.coordinateB;
    out[1] = oneFirst ? r.coordinateB : r.coordinateA;
    return true;
  }
  return false;
}

// Orders by first station, second station and way. Without a second station the positions decide:
// 1000 to 3000 comes before 4000 to 6000, while overlapping records compare equal.
int CompareSpanRecords(const SpanRecord& a, const SpanRecord& b) {
  if (a.stationA != b.stationA) return a.stationA < b.stationA ? -1 : 1;
  if (a.stationB != 0) {
    if (a.stationB != b.stationB) return a.stationB < b.stationB ? -1 : 1;
    return a.way == b.way ? 0 : a.way < b.way ? -1 : 1;
  }
  // A line that ends without a station: by where the two lie.
  if (std::abs(int64_t{a.coordinateB}) < std::abs(int64_t{b.coordinateA})) return -1;
  if (std::abs(int64_t{b.coordinateB}) < std::abs(int64_t{a.coordinateA})) return 1;
  return 0;
}

// Lists the sections of each record between its two stations, with an empty line after each
// record. Without a table only the heading is returned.
std::vector<std::string> TrackLengthLines() {
  std::vector<std::string> lines{"ДЛИНЫ УП"};
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return lines;
  char line[160];
  for (size_t i = spans->size(); i-- > 0;) {
    SpanObject o = ReadSpanObject(static_cast<uint32_t>((*spans)[i].objectA));
    const SpanWalkStart along = StartAlongSpan(o);
    std::snprintf(line, sizeof line, "Ст.%d", int{along.station});
    lines.emplace_back(line);
    // Each section once: a closed loop of sections ends the report's walk.
    std::set<uint32_t> visited{o.address};
    uint32_t from = o.address, current = along.ahead;
    for (;;) {
      // Written before the step, so the start section is listed too, even if nothing lies ahead of
      // it.
      std::snprintf(line, sizeof line, "'%s'ст.%d=%d", o.name.c_str(), int{o.station}, int{static_cast<int16_t>(o.length)});
      lines.emplace_back(line);
      if (current == 0 || !visited.insert(current).second) break;
      o = ReadSpanObject(current);
      if (o.type != 1) {
        std::snprintf(line, sizeof line, "Ст.%d", int{o.station});
        lines.emplace_back(line);
        break;
      }
      const uint32_t next = AdjacencyNext(from, current);
      from = current;
      current = next;
    }
    lines.emplace_back();
  }
  return lines;
}

void PrintTrackLengths() {
  for (const std::string& line : TrackLengthLines()) {
    // An empty text prints nothing in the sink: the empty line is a blank.
    DebugTrace().PrintText(line.empty() ? " " : line.c_str());
  }
  DebugTrace().Flush();
}

// Gives the lower coordinate of a section by walking from the record's first object and adding up
// lengths, or 0 if it is not found. The probe is filled only on success.
int32_t ObjectPositionOnSpan(uint32_t object, WarningEntry* probe) {
  const SpanObject wanted = ReadSpanObject(object);
  if (wanted.type != 1) return 0;
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return 0;
  const uint32_t codes = SpanBoundaryCodes(object);
  const int32_t a = ToStationCode(static_cast<int32_t>((codes >> 16) & 0xFF));
  const int32_t b = ToStationCode(static_cast<int32_t>(codes & 0xFF));
  for (size_t i = spans->size(); i-- > 0;) {
    const SpanRecord r = (*spans)[i];
    // The way must be equal in all its bits here, unlike the shared-bit test of WaysMeet.
    if (!StationPairMatches(r.stationA, r.stationB, a, b) || r.way != wanted.way) continue;
    // From the first boundary along the span; each object passed once.
    SpanObject o = ReadSpanObject(static_cast<uint32_t>(r.objectA));
    const SpanWalkStart along = StartAlongSpan(o);
    if (along.station == 0) return 0;
    const int32_t sign = r.direction < 0 ? -1 : 1;
    int64_t p = r.coordinateA;
    std::set<uint32_t> visited{o.address};
    uint32_t from = o.address, current = along.ahead;
    bool met = false;
    for (;;) {
      if (o.type != 1) return 0;
      // Going down, the length is taken off before the comparison; going up, it is added after it.
      // Both give the lower edge: from 7000 down, sections of 800 and 500 lie at 6200 and 5700;
      // from 5000 up, they lie at 5000 and 5800.
      if (sign < 0) p -= o.length;
      if (o.address == wanted.address) {
        met = true;
        break;
      }
      if (sign > 0) p += o.length;
      if (current == 0 || !visited.insert(current).second) {
        // Marks a walk that ended without meeting the object, so the search goes on with the next
        // record.
        p = -1;
        break;
      }
      o = ReadSpanObject(current);
      const uint32_t next = AdjacencyNext(from, current);
      from = current;
      current = next;
    }
    if (!met || p < 0 || p > INT32_MAX) continue;
    if (probe != nullptr) {
      // The stations go in ascending order of code, not in the order of the record, and the zone
      // covers exactly this section.
      probe->CodeOne = std::min(a, b);
      probe->CodeTwo = std::max(a, b);
      probe->ZoneFrom = static_cast<int32_t>(p);
      probe->ZoneTo = static_cast<int32_t>(std::min<int64_t>(p + wanted.length, INT32_MAX));
      probe->record.Way = wanted.way & 0x7F;
    }
    return static_cast<int32_t>(p);
  }
  return 0;
}

// Numbers from 1 to 255 are answered by the kilometre directly. For a code, the span end with the
// highest coordinate is chosen, and the result is the position of its section, not the stored
// coordinate.
int32_t StationLinePosition(int32_t station) {
  if (station > 0 && station < 256) return StationKilometre(station);
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return 0;
  int32_t best = INT32_MIN;
  uint32_t end = 0;
  for (size_t i = spans->size(); i-- > 0;) {
    const SpanRecord r = (*spans)[i];
    int32_t coordinate = 0;
    uint32_t object = 0;
    if (r.stationA == station) {
      coordinate = r.coordinateA;
      object = static_cast<uint32_t>(r.objectA);
    } else if (r.stationB == station) {
      coordinate = r.coordinateB;
      object = static_cast<uint32_t>(r.objectB);
    } else {
      continue;
    }
    // A later-searched end wins a tie: the lowest-indexed of equal ends.
    if (end == 0 || coordinate >= best) {
      best = coordinate;
      end = object;
    }
  }
  return end == 0 ? 0 : ObjectPositionOnSpan(end, nullptr);
}

bool IsTrackEndAt(uint32_t object) { return object != 0 && IsTrackEndObject(object); }

bool IsAdjacentTo(uint32_t a, uint32_t b) {
  if (b == 0) return false;
  // With no first object there is nothing to be next to, and the answer is yes for any existing b.
  if (a == 0) return true;
  const NeighbourPair n = AdjacencyNeighbours(b);
  return n.first == a || n.second == a;
}

// Collects the sections touched by the zone from every matching record, going down from start. A
// caller that passes ends gets the coordinates of the first match there and an empty list.
std::vector<uint32_t> SpanCoveredObjects(const WarningRecord& record, int start, int32_t* ends) {
  std::vector<uint32_t> covered;
  const auto& spans = kSpanTableSlot->spans;
  if (!spans || spans->empty()) return covered;
  const int32_t one = record.EsrOne, two = record.EsrTwo;
  const int32_t way = record.Way;
  const int32_t from = record.DistanceFrom, to = record.DistanceTo;
  const bool wholeSpan = from == 0 && to == 0;
  // The loop lowers i before using it, so one is added to include start itself. A start outside
  // the table means the whole table.
  size_t i = start < 0 || static_cast<size_t>(start) >= spans->size() ? spans->size() : static_cast<size_t>(start) + 1;
  while (i-- > 0) {
    const SpanRecord r = (*spans)[i];
    if (!SpanJoins(r, one, two) || !WaysMeet(way, r.way)) continue;
    const int32_t low = std::min(r.coordinateA, r.coordinateB), high = std::max(r.coordinateA, r.coordinateB);
    const int32_t lo = wholeSpan ? low : std::min(from, to), hi = wholeSpan ? high : std::max(from, to);
    if (hi < low || lo > high) continue;
    if (ends != nullptr) {
      const bool oneFirst = ToStationCode(one) == r.stationA;
      ends[0] = oneFirst ? r.coordinateA : r.coordinateB;
      ends[1] = oneFirst ? r.coordinateB : r.coordinateA;
      return covered;
    }
    // Along the span from its first end, each section's extent against the
    // zone; past the zone's far end, at the far end object or off the span
    // the walk stops. Each object is passed once.
    SpanObject o = ReadSpanObject(static_cast<uint32_t>(r.objectA));
    const SpanWalkStart along = StartAlongSpan(o);
    const int64_t sign = r.direction < 0 ? -1 : 1;
    int64_t p = r.coordinateA;
    std::set<uint32_t> visited{o.address};
    uint32_t previous = o.address, current = along.ahead;
    for (;;) {
      if (o.type != 1) break;
      const int64_t q = p + sign * o.length;
      const int64_t sectionLow = std::min(p, q), sectionHigh = std::max(p, q);
      // A section that only touches the zone is left out. For the zone 6000 to 6099, a section
      // from 5200 to 6000 is not covered and one from 6000 to 6800 is.
      if (sectionHigh > lo && sectionLow < hi) covered.push_back(o.address);
      // Measured in the direction of the walk, so on a falling span the far end of the zone is its
      // lower limit.
      const bool pastZone = sign > 0 ? q >= hi : q <= lo;
      if (pastZone || o.address == static_cast<uint32_t>(r.objectB)) break;
      p = q;
      if (current == 0 || !visited.insert(current).second) break;
      o = ReadSpanObject(current);
      const uint32_t next = AdjacencyNext(previous, current);
      previous = current;
      current = next;
    }
  }
  return covered;
}

// Searches the whole table, then drops objects without an address and those whose station the
// workstation may not operate. A null name is passed on as an empty one.
std::vector<uint32_t> SpanCoveredObjectsForWorkstation(const WarningRecord& record, const char* workstation) {
  std::vector<uint32_t> covered = SpanCoveredObjects(record, -1, nullptr);
  const char* name = workstation != nullptr ? workstation : "";
  std::erase_if(covered, [name](uint32_t object) {
    const o_base o(static_cast<recstore::DbAddr>(object));
    return o.Address() == 0 || !ClientMayOperateStation(o.StationCode(), name);
  });
  return covered;
}

// The block is the bare bytes of the records in table order, without a count, so the layout of
// SpanRecord is also the save format. An unset table and an empty one both give an empty block.
std::string SpanTableSaveBlock() {
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return {};
  std::string block(spans->size() * sizeof(SpanRecord), '\0');
  if (!spans->empty()) std::memcpy(block.data(), spans->data(), block.size());
  return block;
}

bool SpanTableRestoreBlock(std::string_view block, std::string& error) {
  // An empty block succeeds and leaves the present table and boundaries as they are.
  if (block.empty()) return true;
  // The number of records follows from the size alone: with 29 bytes each, 58 bytes hold two
  // records and 60 are refused.
  if (block.size() % sizeof(SpanRecord) != 0) {
    error = "длина блока " + std::to_string(block.size()) + " не кратна записи перегона (29)";
    return false;
  }
  qz::ByteReader in(block);
  std::vector<SpanRecord> spans;
  const size_t count = block.size() / sizeof(SpanRecord);
  spans.reserve(count);
  for (size_t i = 0; i < count; ++i) spans.push_back(in.Record<SpanRecord>());
  if (!in.AtEnd()) {
    error = "блок перегонов не прочитан";
    return false;
  }
  SpanTableGame& game = *kSpanTableSlot;
  // Replaced after the whole block has been read, so a failed restore keeps the old table.
  game.spans = std::move(spans);
  // The restored table takes the place of a build, so the boundaries collected for one are no
  // longer needed.
  game.boundaries.clear();
  return true;
}
