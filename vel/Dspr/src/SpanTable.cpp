#include "Dspr/SpanTable.h"

#include <algorithm>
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
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "wl/lang.h"
#include "wl/uicp.h"
#include "wl/msgbox.h"
#include "qzlib/trace.h"

namespace {

// The boundaries until the build, then the built records.
struct SpanTableGame {
  std::vector<BoundaryRecord> boundaries;
  std::optional<std::vector<SpanRecord>> spans;
};
constinit const GameSlot<SpanTableGame> kSpanTableSlot("span table");

// What a walk needs of one track object's record.
struct SpanObject {
  uint32_t address = 0;
  int type = -1;
  int32_t length = 0;
  uint8_t way = 0;
  uint8_t station = 0;  // the station number: the last character of the name
  std::string name;     // without that character
};

SpanObject ReadSpanObject(uint32_t address) {
  SpanObject o;
  o.address = address;
  obj_rec rec{};
  if (address == 0 || !ReadObjectRecord(address, rec)) return o;
  o.type = static_cast<unsigned char>(rec.OBJTYPE);
  o.length = int16_t{rec.EXTENT_WAY};
  o.way = static_cast<uint8_t>(rec.STAGE_END);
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
  if (value <= 255) return value;
  const int32_t number = StationIndexByCode(value);
  return number != 0 && StationCodeByIndex(number) == value ? number : value;
}
int32_t ToStationCode(int32_t value) { return value > 0 && value <= 255 ? StationCodeByIndex(value) : value; }

// The station whose number is written after the apostrophe of a section's
// name (as the span ends of the simulation read it), 0 without one.
int32_t ApproachStationOf(const SpanObject& o) {
  const size_t apostrophe = o.name.find('\'');
  if (apostrophe == std::string::npos) return 0;
  const long value = std::strtol(o.name.c_str() + apostrophe + 1, nullptr, 10);
  return value > 0 && value <= INT32_MAX ? ToStationNumber(static_cast<int32_t>(value)) : 0;
}

// One span-length check item: both stations and the end-to-end length.
struct SpanLength {
  int32_t stationA, stationB, length;
};

struct BuildState {
  std::vector<BoundaryRecord> boundaries;
  std::vector<SpanRecord> spans;
  std::vector<SpanLength> lengths;
};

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
  b.spans.push_back(r);

  // The side towards the station and the side along the span.
  const NeighbourPair n = AdjacencyNeighbours(start.address);
  int32_t stationA = 0, stationB = 0, axis = 0;
  uint32_t ahead = 0;
  if ((n.first == 0) != (n.second == 0)) {
    // A dead end: the line's station is named after the apostrophe.
    ahead = n.first != 0 ? n.first : n.second;
    stationA = ApproachStationOf(start);
    if (stationA == 0) return;
    axis = StationKilometre(start.station);
  } else {
    const SpanObject one = ReadSpanObject(n.first), two = ReadSpanObject(n.second);
    if (one.type != 1 && two.type == 1) {
      stationA = one.station;
      ahead = two.address;
    } else if (two.type != 1 && one.type == 1) {
      stationA = two.station;
      ahead = one.address;
    }
    if (stationA == 0) return;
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
  const int32_t direction = axis <= coordinate ? 1 : -1;
  int64_t pos = int64_t{r.coordinateA} + int64_t{direction} * start.length;

  // Along the span to the first object that is no approach section.
  std::set<uint32_t> visited{start.address};
  SpanObject last = start;
  uint32_t from = start.address, current = ahead;
  bool cameBack = false;
  while (current != 0) {
    if (!visited.insert(current).second) {
      cameBack = current == start.address;
      if (!cameBack) TatErrWrite(LayoutMessageFormat(13446), last.name.c_str(), int{last.station}, way & 0x7F);
      break;
    }
    const SpanObject o = ReadSpanObject(current);
    if (o.type != 1) {
      stationB = o.station;
      break;
    }
    if ((o.way & 0x7F) != (way & 0x7F)) TatErrWrite(LayoutMessageFormat(13446), o.name.c_str(), int{o.station}, way & 0x7F);
    pos += int64_t{direction} * o.length;
    last = o;
    const uint32_t next = AdjacencyNext(from, current);
    from = current;
    current = next;
  }
  if (current == 0) {
    if (stationB == 0) stationB = ApproachStationOf(last);
    if ((last.way & 0x7F) != (way & 0x7F))
      TatErrWrite(LayoutMessageFormat(13445), way & 0x7F, stationA, ToStationNumber(stationB),
                  last.name.c_str(), int{last.station});
  }
  stationB = ToStationNumber(stationB);

  // The far boundary: the one whose object is the last one passed.
  auto far = std::find_if(b.boundaries.begin() + 1, b.boundaries.end(), [&](const BoundaryRecord& x) {
    return static_cast<uint32_t>(x.object) == last.address;
  });
  if (cameBack) pos = int64_t{coordinate} + int64_t{direction} * start.length;
  pos = std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX);

  SpanRecord& done = b.spans.back();
  done.objectB = static_cast<int32_t>(last.address);
  done.coordinateB = static_cast<int32_t>(pos);
  done.stationA = ToStationCode(stationA);
  done.stationB = ToStationCode(stationB);
  done.direction = direction;
  if (far == b.boundaries.end() || last.address == start.address) return;

  const int64_t farCoordinate = std::abs(int64_t{far->coordinate});
  LengthCheck(b, SpanLength{ToStationCode(stationA), ToStationCode(stationB),
                            static_cast<int32_t>(std::abs(int64_t{r.coordinateA} - farCoordinate))});
  if (!cameBack && std::abs(farCoordinate - pos) > 99)
    TatErrWrite(LayoutMessageFormat(13447), ToStationCode(stationA), ToStationCode(stationB), way & 0x7F, coordinate * 0.001,
                static_cast<double>(farCoordinate) * 0.001, coordinate * 0.001, static_cast<double>(pos) * 0.001);
  b.boundaries.erase(far);
}

}  // namespace

void BuildSpanTable() {
  SpanTableGame& game = *kSpanTableSlot;
  if (game.spans || game.boundaries.empty()) return;
  TatErrRemove();
  BuildState b;
  b.boundaries = std::move(game.boundaries);
  game.boundaries.clear();
  while (!b.boundaries.empty()) {
    WalkSpanFromBoundary(b);
    b.boundaries.erase(b.boundaries.begin());
  }
  std::vector<SpanRecord> spans = std::move(b.spans);
  std::stable_sort(spans.begin(), spans.end(),
                   [](const SpanRecord& x, const SpanRecord& y) { return CompareSpanRecords(x, y) < 0; });
  for (const SpanRecord& s : spans)
    if (s.coordinateA < 0 || s.coordinateB < 0) TatErrWrite(LayoutMessageFormat(13448), int32_t{s.stationA}, int32_t{s.stationB});
  std::erase_if(spans, [](const SpanRecord& s) { return s.stationA == 0 && s.stationB == 0; });
  game.spans = std::move(spans);
  for (const SpanRecord& s : *game.spans)
    DebugTrace().PrintFmt("Span table: %d-%d way %u %d..%d direction %d", int32_t{s.stationA}, int32_t{s.stationB},
                          unsigned{s.way}, int32_t{s.coordinateA}, int32_t{s.coordinateB}, int32_t{s.direction});
  DebugTrace().Flush();
  if (TatErrWritten()) {
    wl::MessageBox(wl::kNoHandle, Cp1251ToUi(ResourceText(13449).narrow ? ResourceText(13449).narrow : "").c_str(),
                   Cp1251ToUi(ResourceText(13450).narrow ? ResourceText(13450).narrow : "").c_str(),
                   wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    SystemFailureAt("Vel\\warning", __FILE__, __LINE__);
  }
}

std::vector<SpanRecord> SpanRecords() {
  const auto& spans = kSpanTableSlot->spans;
  return spans ? *spans : std::vector<SpanRecord>{};
}

void AddSpanBoundary(uint32_t object, int32_t coordinate, uint8_t stageEnd) {
  SpanTableGame& game = *kSpanTableSlot;
  if (game.spans) return;  // the table is built once, from the first reading
  game.boundaries.push_back(BoundaryRecord{static_cast<int32_t>(object), coordinate, 0, stageEnd});
}

// The station model hands over each approach section whose coordinate is
// set (its stored OBJ_IN_ROUTE).
void AddApproachEntry(uint32_t address, uint32_t value, int32_t, int32_t stageEnd) {
  if (value == 0) return;
  AddSpanBoundary(address, static_cast<int32_t>(value), static_cast<uint8_t>(stageEnd));
}

std::vector<BoundaryRecord> SpanBoundaries() { return kSpanTableSlot->boundaries; }

bool SpanTableLoaded() { return kSpanTableSlot->spans.has_value(); }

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
  return CountSpanRecords(static_cast<int32_t>((codes >> 16) & 0xFF), static_cast<int32_t>(codes & 0xFF));
}

namespace {

// Whether the record joins the two stations (numbers or codes), either way.
bool SpanJoins(const SpanRecord& r, int32_t a, int32_t b) {
  return StationPairMatches(ToStationCode(r.stationA), ToStationCode(r.stationB), ToStationCode(a), ToStationCode(b));
}

bool WaysMeet(int32_t way, uint8_t recordWay) { return way == 0 || (way & recordWay) != 0; }

}  // namespace

bool SpanEndsByStations(int32_t& a, int32_t& b) {
  const auto& spans = kSpanTableSlot->spans;
  if (!spans) return false;
  for (size_t i = spans->size(); i-- > 0;) {
    const SpanRecord r = (*spans)[i];
    if (!SpanJoins(r, a, b)) continue;
    const bool aFirst = ToStationCode(a) == r.stationA;
    a = aFirst ? r.coordinateA : r.coordinateB;
    b = aFirst ? r.coordinateB : r.coordinateA;
    return true;
  }
  return false;
}

int FindSpanRecordOfEntry(WarningEntry& entry) {
  const auto& spans = kSpanTableSlot->spans;
  if (entry.CodeOne == 0 && entry.CodeTwo == 0 && entry.ZoneFrom == 0 && entry.ZoneTo == 0) return -1;
  if (entry.ZoneFrom != 0 && (entry.ZoneTo == 0 || entry.ZoneTo == entry.ZoneFrom)) {
    entry.ZoneTo = static_cast<int32_t>(std::min<int64_t>(int64_t{entry.ZoneFrom} + 99, INT32_MAX));
    if (StationKilometre(entry.CodeOne) > StationKilometre(entry.CodeTwo)) {
      const int32_t from = entry.ZoneFrom;
      entry.ZoneFrom = entry.ZoneTo;
      entry.ZoneTo = from;
    }
  }
  if (!spans) return -1;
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
      if (!zone) {
        const bool oneFirst = ToStationCode(entry.CodeOne) == ToStationCode(r.stationA);
        entry.ZoneFrom = oneFirst ? r.coordinateA : r.coordinateB;
        entry.ZoneTo = oneFirst ? r.coordinateB : r.coordinateA;
        entry.record.DistanceFrom = entry.ZoneFrom;
        entry.record.DistanceTo = entry.ZoneTo;
      }
      return static_cast<int>(i);
    }
    const int32_t a = r.coordinateA, b = r.coordinateB;
    const int32_t low = std::min(a, b), high = std::max(a, b);
    if (hi >= low && lo <= high) {
      entry.CodeOne = r.stationA;
      entry.CodeTwo = r.stationB;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void AdjustSpanEndsForEdges(SpanRecord& record) {
  if (!IsSimulatorMode()) return;
  if (const uint32_t a = static_cast<uint32_t>(record.objectA); a != 0 && IsTrackEndObject(a))
    record.coordinateA = record.coordinateA + ReadSpanObject(a).length;
  if (const uint32_t b = static_cast<uint32_t>(record.objectB); b != 0 && IsTrackEndObject(b))
    record.coordinateB = record.coordinateB - ReadSpanObject(b).length;
}

bool SpanZoneEnds(const WarningRecord& record, int32_t out[2]) {
  WarningEntry entry = MakeWarningEntry(record);
  const int start = FindSpanRecordOfEntry(entry);
  if (start < 0) return false;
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
