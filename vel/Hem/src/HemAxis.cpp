// The station axis of the graph: the station list, the way table, the row
// groups, the direction pairs and the placing of the rows.
#include "Hem/HemAxis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Hem/HemCandidates.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

// Turns the station list of the profile into one vertical run of rows, with station rows and span
// rows between them, and gives the shown rows a y and a height. SetupStationAxis prepares the
// data: it parses the list, fills the span distances, builds the way table and then the row groups
// that read it. FitStationRows works later on those stored rows: it finds the shown range, may
// page to another row group, measures the range and places it. The calls share state through the
// rows themselves, as y below 0 means not placed and kRowGroupStart marks where a page may begin.
constexpr const char* kGraphSection = "ГИД";

// A row with second 0 stands for a station, one with both codes for the span between two stations.
// The y of -1 marks it as not placed, which ShownRowRange tests.
HemStationRow NewRow(int32_t first, int32_t second, uint16_t flags) {
  HemStationRow r;
  r.y = -1;
  r.FirstESR = first;
  r.SecondESR = second;
  r.flags = flags;
  return r;
}

enum class Tok { Number, Dots, Comma, Semicolon, Dash, Star, End, Other };

// Reads the list one token at a time without copying it, so text must end in a zero byte and
// outlive the lexer. At the end Next does not advance, so further calls keep returning End.
struct ListLexer {
  const char* text;
  size_t pos = 0;
  size_t tokenStart = 0;
  int32_t number = 0;

  Tok Next() {
    while (text[pos] == ' ' || text[pos] == '\t') ++pos;
    // Set after the blanks are skipped, so an error message points at the token itself.
    tokenStart = pos;
    const char c = text[pos];
    if (c == '\0') return Tok::End;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      number = 0;
      // At most five digits go into one number, which keeps it within int32_t. A sixth digit
      // starts a new Number token, which ParseGroup does not accept next to another number.
      for (int n = 0; n < 5 && std::isdigit(static_cast<unsigned char>(text[pos])); ++n) number = number * 10 + (text[pos++] - '0');
      return Tok::Number;
    }
    ++pos;
    switch (c) {
      case '.':
        if (text[pos] == '.') {
          ++pos;
          return Tok::Dots;
        }
        return Tok::Other;
      case ',': return Tok::Comma;
      case ';': return Tok::Semicolon;
      case '-': return Tok::Dash;
      case '*': return Tok::Star;
      default: return Tok::Other;
    }
  }
};

struct ListError {
  size_t position;
  const char* what;
};

// One group of the list into `rows`; the token after it comes back.
Tok ParseGroup(ListLexer& lex, bool firstGroup, uint16_t groupFlag, const HemStationCodeOf& codeOf,
               std::vector<HemStationRow>& rows, ListError& error, int32_t& missingCode) {
  // Remembers the first number without a code and lets the parse go on, so the syntax of the whole
  // group is still checked before the caller rejects it.
  auto code = [&](int32_t number) {
    const int32_t c = codeOf ? codeOf(number) : 0;
    if (c <= 0 && missingCode == 0) missingCode = number;
    return c;
  };
  // Goes on the first row of a group only. MeasureRows and PlaceRows turn it into a gap above the
  // row, which the first accepted group does not need.
  const uint16_t breakFlag = firstGroup ? 0 : kRowAfterBreak;
  Tok t = lex.Next();
  if (t != Tok::Number) {
    error = {lex.tokenStart, "Ожидался НОМЕР"};
    return t;
  }
  int32_t previous = code(lex.number);
  t = lex.Next();
  auto number = [&]() -> bool {
    if (lex.Next() != Tok::Number) {
      error = {lex.tokenStart, "Ожидался НОМЕР"};
      return false;
    }
    return true;
  };
  // A leading range: "1..2" gives station 1 with kRowEndsRange, the span 1 to 2, and station 2.
  // The group may go on after it with '-' or '..', starting from station 2.
  if (t == Tok::Dots) {
    rows.push_back(NewRow(previous, 0, static_cast<uint16_t>(groupFlag | kRowEndsRange | breakFlag)));
    if (!number()) return Tok::Other;
    const int32_t next = code(lex.number);
    rows.push_back(NewRow(previous, next, 0));
    HemStationRow station = NewRow(next, 0, 0);
    t = lex.Next();
    if (t == Tok::Star) {
      // On a station row Data is the star mark, on a span row it is the distance. The star makes
      // MeasureRows and PlaceRows reserve room for the ways of the station.
      station.Data = 1;
      t = lex.Next();
    }
    if (t == Tok::Comma || t == Tok::Semicolon) station.flags |= kRowEndsRange;
    rows.push_back(station);
    previous = next;
  } else if (t == Tok::Dash) {
    // Only the first station is added here and t stays Dash, so the loop below reads the rest.
    rows.push_back(NewRow(previous, 0, static_cast<uint16_t>(groupFlag | breakFlag)));
  } else if (t == Tok::Star) {
    HemStationRow station = NewRow(previous, 0, static_cast<uint16_t>(groupFlag | breakFlag));
    station.Data = 1;
    rows.push_back(station);
    t = lex.Next();
  } else {
    error = {lex.tokenStart, "Ожидалось '..'/'-'/'*'"};
    return t;
  }
  // Adds a span and a station for each '-'. For "1-2*-3" the rows come out as 1, 1 to 2, 2 with
  // Data 1, 2 to 3, and 3.
  while (t == Tok::Dash) {
    if (!number()) return Tok::Other;
    const int32_t next = code(lex.number);
    rows.push_back(NewRow(previous, next, 0));
    HemStationRow station = NewRow(next, 0, 0);
    t = lex.Next();
    if (t == Tok::Star) {
      station.Data = 1;
      t = lex.Next();
    }
    rows.push_back(station);
    previous = next;
  }
  // A closing range as in "1-2..3". Its last station takes kRowEndsRange, and the token after it
  // must be a separator or the end, which the caller checks.
  if (t == Tok::Dots) {
    if (!number()) return Tok::Other;
    const int32_t next = code(lex.number);
    rows.push_back(NewRow(previous, next, 0));
    rows.push_back(NewRow(next, 0, kRowEndsRange));
    t = lex.Next();
  }
  return t;
}

int Digits(int32_t n) { return n < 9 ? 1 : n < 99 ? 2 : n < 999 ? 3 : n < 9999 ? 4 : 5; }

bool SameParkRun(const HemWayRecord& a, const HemWayRecord& b) { return a.station == b.station && a.park == b.park; }

// A first: stations by code; one park by way number or y; parks by their
// boxes on the diagram.
bool WayOrder(const HemWayRecord& a, const HemWayRecord& b) {
  // The station comes first, so that the ways of a station lie together in the table.
  if (a.station != b.station) return a.station < b.station;
  if (a.park == b.park) {
    // The boxes are still zero in the first sort of HemBuildWayTable, so the way number decides
    // there. In the second sort a nonzero lower edge lets y decide.
    if (a.extent[3] == 0) return a.way < b.way;
    return a.y < b.y;
  }
  // The extent holds least x, least y, greatest x and greatest y. A park that ends above the other
  // goes first: y 10 to 30 comes before y 40 to 60. Parks that overlap in y are compared by x in
  // the same way.
  if (a.extent[3] < b.extent[1]) return true;
  if (b.extent[3] < a.extent[1]) return false;
  if (a.extent[2] < b.extent[0]) return true;
  if (b.extent[2] < a.extent[0]) return false;
  if (a.extent[1] != b.extent[1]) return a.extent[1] < b.extent[1];
  return a.park < b.park;
}

// Numbers above 255 are taken as codes already, and 1 to 255 are looked up, which keeps the cast
// to uint8_t from cutting anything off. The rest give 0, meaning no code.
int32_t CodeOfListNumber(int32_t n) { return n > 255 ? n : n >= 1 ? EsrOfStationNumber(static_cast<uint8_t>(n)) : 0; }

}  // namespace

// Must be kept in step with HemRowFromRecord: a field copied in only one of the two is lost on a
// round trip.
HemStationRowRecord HemRowToRecord(const HemStationRow& row) {
  HemStationRowRecord r{};
  r.y = row.y;
  r.height = row.height;
  r.FirstESR = row.FirstESR;
  r.SecondESR = row.SecondESR;
  r.Data = row.Data;
  r.firstGroup = row.firstGroup;
  r.groupCount = row.groupCount;
  r.flags = row.flags;
  r.nameIndex = row.nameIndex;
  return r;
}

HemStationRow HemRowFromRecord(const HemStationRowRecord& r) {
  HemStationRow row;
  row.y = r.y;
  row.height = r.height;
  row.FirstESR = r.FirstESR;
  row.SecondESR = r.SecondESR;
  row.Data = r.Data;
  row.firstGroup = r.firstGroup;
  row.groupCount = r.groupCount;
  row.flags = r.flags;
  row.nameIndex = r.nameIndex;
  return row;
}

// Groups are split by ',' and ';', and the number of groups left out is returned. Null or empty
// text gives no rows and 0. A bad group is logged and does not stop the groups after it.
int HemParseStationList(const char* text, const HemStationCodeOf& codeOf, std::vector<HemStationRow>& rows) {
  rows.clear();
  if (!text || !*text) return 0;
  ListLexer lex{text};
  int skipped = 0;
  bool firstGroup = true;
  uint16_t groupFlag = kRowGroupStart;
  for (;;) {
    // Each group is collected apart and joined to rows only once it is accepted, so a rejected one
    // leaves no half-built rows behind.
    std::vector<HemStationRow> group;
    ListError error{0, nullptr};
    int32_t missingCode = 0;
    Tok t = ParseGroup(lex, firstGroup, groupFlag, codeOf, group, error, missingCode);
    // A group may be well formed and still be followed by something else, as in "1-2 3", so the
    // token after it is checked here.
    if (!error.what && t != Tok::End && t != Tok::Comma && t != Tok::Semicolon)
      error = {lex.tokenStart, "Ожидалось ','/';' "};
    if (error.what) {
      LogError("[ГИД] Пар. \"лист\" поз=%d %s (%s)", int(error.position), error.what, text);
      // The group is left out up to the next separator.
      while (t != Tok::End && t != Tok::Comma && t != Tok::Semicolon) t = lex.Next();
      ++skipped;
    } else if (missingCode != 0) {
      LogError("Нет кода ЕСР для станции %d", int(missingCode));
      ++skipped;
    } else {
      // A group left out before passes its group start to this one.
      rows.insert(rows.end(), group.begin(), group.end());
      firstGroup = false;
    }
    if (t == Tok::End) break;
    // A semicolon starts a new page group, a comma continues the present one. While rows is still
    // empty the start flag is kept even after a comma, so the first row in the list carries it in
    // any case.
    groupFlag = t == Tok::Semicolon || rows.empty() ? kRowGroupStart : 0;
  }
  if (rows.empty()) return skipped;
  // A closing row without a station. HemBuildRowGroups passes over it because FirstESR is 0, and
  // kRowEndsRange keeps its height at 0, so its y is the bottom of the last group.
  rows.push_back(NewRow(0, 0, kRowEndsRange));
  // Marks the first group as the shown one, since ShownRowRange starts from a group start with y
  // of 0 or more.
  rows.front().y = 0;
  return skipped;
}

// Reads "12" as way 12 of park 1 and "12'3" as way 12 of park 3. On false, out is left untouched.
bool HemWayName(const char* name, HemWayRecord& out) {
  if (!name || !std::isdigit(static_cast<unsigned char>(*name))) return false;
  char* end = nullptr;
  const long way = std::strtol(name, &end, 10);
  long park = 1;
  if (*end == '\'') {
    const char* p = end + 1;
    // strtol would also take blanks or a sign, so the first character must be a digit, as for the
    // way.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    park = std::strtol(p, &end, 10);
  }
  // The range check also rejects digit runs too long for a long, because strtol returns the
  // greatest long for them.
  if (*end != '\0' || way < 1 || park < 1 || way > 99999 || park > 99999) return false;
  out.way = static_cast<int32_t>(way);
  out.park = static_cast<int32_t>(park);
  return true;
}

void HemBuildWayTable(std::vector<HemWayRecord> records, std::vector<HemTrackRow>& out, int32_t& parkWidth,
                      int32_t& wayWidth) {
  out.clear();
  // Old boxes must go before the first sort, or WayOrder would use them instead of plain park and
  // way numbers.
  for (HemWayRecord& r : records) std::fill(std::begin(r.extent), std::end(r.extent), 0);
  // Brings the records of one park next to each other. The box loop below depends on it, as it
  // reads only one unbroken run per park.
  std::stable_sort(records.begin(), records.end(), WayOrder);
  for (size_t i = 0; i < records.size();) {
    size_t j = i;
    int32_t box[4] = {records[i].x, records[i].y, records[i].x, records[i].y};
    for (; j < records.size() && SameParkRun(records[i], records[j]); ++j) {
      box[0] = std::min(box[0], records[j].x);
      box[1] = std::min(box[1], records[j].y);
      box[2] = std::max(box[2], records[j].x);
      box[3] = std::max(box[3], records[j].y);
    }
    // Every record of the park gets the same box, so that the second sort compares whole parks and
    // not single objects.
    for (size_t k = i; k < j; ++k) std::copy(std::begin(box), std::end(box), records[k].extent);
    i = j;
  }
  // One item per way: the flag bytes of its objects together.
  std::vector<HemWayRecord> merged;
  for (const HemWayRecord& r : records) {
    // The first record of a way is kept and supplies its y for the second sort. Later ones add
    // only their flags.
    auto same = std::find_if(merged.begin(), merged.end(), [&](const HemWayRecord& m) {
      return m.station == r.station && m.park == r.park && m.way == r.way;
    });
    if (same != merged.end())
      same->flags |= r.flags;
    else
      merged.push_back(r);
  }
  // Sorts again now that the boxes are filled, which changes the order from numbers to positions
  // on the diagram.
  std::stable_sort(merged.begin(), merged.end(), WayOrder);
  int32_t maxPark = 0, maxWay = 0;
  for (const HemWayRecord& r : merged) {
    out.push_back({r.station, r.park, r.way, r.flags});
    maxPark = std::max(maxPark, r.park);
    maxWay = std::max(maxWay, r.way);
  }
  parkWidth = 6 * Digits(maxPark);
  wayWidth = 6 * Digits(maxWay) + 6;
}

// Builds flat tables: a row points to its groups by firstGroup and groupCount, a group to its
// lines by firstLine and lineCount. The ways of one park must lie together in ways, as in the
// table from HemBuildWayTable. A station without ways keeps firstGroup -1.
void HemBuildRowGroups(std::vector<HemStationRow>& rows, const std::vector<HemTrackRow>& ways,
                       std::vector<HemRowGroup>& groups, std::vector<HemRowLine>& lines) {
  groups.clear();
  lines.clear();
  for (HemStationRow& row : rows) {
    row.firstGroup = -1;
    row.groupCount = 0;
    // Span rows and the closing row have no ways.
    if (row.SecondESR != 0 || row.FirstESR == 0) continue;
    for (size_t i = 0; i < ways.size(); ++i) {
      if (ways[i].station != row.FirstESR) continue;
      if (row.firstGroup < 0) row.firstGroup = static_cast<int32_t>(groups.size());
      // A group opens at the first way of the row and wherever the park changes. Ways 1 and 2 in
      // park 1 and way 3 in park 2 give two groups, with lineCount 2 and 1.
      const bool newPark = groups.size() == static_cast<size_t>(row.firstGroup) || i == 0 ||
                           ways[i - 1].station != row.FirstESR || ways[i - 1].park != ways[i].park;
      if (newPark) {
        HemRowGroup g{};
        g.park = ways[i].park;
        g.a3 = 3;
        g.b3 = 3;
        g.firstLine = static_cast<int32_t>(lines.size());
        groups.push_back(g);
        ++row.groupCount;
      }
      lines.push_back({ways[i].way, 1, ways[i].flags});
      ++groups.back().lineCount;
    }
  }
}

// Takes pairs such as "2-3,4-5" in text order. Any characters but digits and a comma may stand
// between the two numbers of a pair.
std::vector<std::pair<int32_t, int32_t>> HemParseDirectionPairs(const char* text, const HemStationCodeOf& codeOf) {
  std::vector<std::pair<int32_t, int32_t>> out;
  if (!text) return out;
  const char* p = text;
  // Numbers below 255 go through codeOf when there is one, larger ones are taken as codes.
  auto toCode = [&](long n) { return n < 255 && codeOf ? codeOf(static_cast<int32_t>(n)) : static_cast<int32_t>(n); };
  while (*p) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    char* end = nullptr;
    const long a = std::strtol(p, &end, 10);
    p = end;
    // A last number with nothing after it has no partner and ends the reading.
    if (!*p || std::isdigit(static_cast<unsigned char>(*p))) break;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)) && *p != ',') ++p;
    // A comma before the second number drops the first one: "5,6-7" gives only the pair 6-7.
    if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
    const long b = std::strtol(p, &end, 10);
    p = end;
    // A pair of a station that has no code names no direction.
    if (toCode(a) > 0 && toCode(b) > 0) out.push_back({toCode(a), toCode(b)});
  }
  return out;
}

// Writes the form that HemParseDirectionPairs reads. The numbers are station codes, even where the
// profile held short station numbers.
std::string HemDirectionPairsText(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::string s;
  for (const auto& [a, b] : pairs) s += (s.empty() ? "" : ",") + std::to_string(a) + "-" + std::to_string(b);
  return s;
}

// Replaces the span row at index by the steps of its route. On false neither rows nor index has
// changed, and the caller relies on that.
bool HemInsertRouteStations(std::vector<HemStationRow>& rows, size_t& index, const HemRouteOf& route,
                            const std::function<int32_t(int32_t, int32_t)>& distance) {
  if (index >= rows.size() || !route) return false;
  // A copy, not a reference, as the row is erased further down.
  const HemStationRow span = rows[index];
  if (span.FirstESR == 0 || span.SecondESR == 0) return false;
  const std::vector<int32_t> stations = route(span.FirstESR, span.SecondESR);
  // The route must join the row's two stations over at least one more.
  if (stations.size() < 3 || stations.front() != span.FirstESR || stations.back() != span.SecondESR) return false;
  std::vector<HemStationRow> steps;
  // The two end stations already have rows of their own, so only those between are added. A route
  // A, B, C, D becomes A-B, B, B-C, C, C-D.
  for (size_t i = 0; i + 1 < stations.size(); ++i) {
    HemStationRow step = NewRow(stations[i], stations[i + 1], 0);
    step.Data = distance ? distance(stations[i], stations[i + 1]) : 0;
    steps.push_back(step);
    if (i + 2 < stations.size()) steps.push_back(NewRow(stations[i + 1], 0, kRowFromTopology | kRowEndsRange));
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), steps.begin(), steps.end());
  // Leaves index on the last inserted row, so that the caller's ++i goes to the row after the
  // route and does not visit the new spans again.
  index += steps.size() - 1;
  return true;
}

void THemGlobal::SetupStationAxis(const std::vector<HemWayRecord>& ways) {
  options &= ~0x200u;
  if (ProfileReadBool(kGraphSection, "Время_АСОУП", false)) options |= 0x200u;
  char list[1001] = {};
  ProfileReadString(kGraphSection, "лист", "", list, sizeof list);
  stationRows.clear();
  HemParseStationList(list, &CodeOfListNumber, stationRows);
  // With no usable group the setup ends here, before graphOn is set.
  if (stationRows.empty()) return;
  const bool byTopology = ProfileReadBool(kGraphSection, "ДобавлениеСтанцийПоТопологии", false);
  const HemIntakeServices& services = HemServices();
  const HemRouteOf route = [&services](int32_t a, int32_t b) {
    // Without a route service the empty answer makes HemInsertRouteStations return false, and the
    // span stays whole.
    return services.stationRoute ? HemRouteBetween(a, b, services.stationRoute) : std::vector<int32_t>{};
  };
  const auto distance = [this](int32_t a, int32_t b) { return StationDistance(a, b); };
  // The size is read anew on each turn, because inserted route stations make the list longer.
  for (size_t i = 0; i < stationRows.size(); ++i) {
    HemStationRow& r = stationRows[i];
    if (r.SecondESR == 0) continue;
    if (byTopology && HemInsertRouteStations(stationRows, i, route, distance)) continue;
    // Reached only if no rows were inserted, so r still refers to a live element.
    r.Data = StationDistance(r.FirstESR, r.SecondESR);
  }
  HemBuildWayTable(ways, trackRows, parkTextWidth, wayTextWidth);
  // Must follow HemBuildWayTable, which fills trackRows, and the route insertion, so that added
  // stations get their groups too.
  HemBuildRowGroups(stationRows, trackRows, rowGroups, rowLines);
  shownRowBegin = 0;
  shownRowEnd = INT_MAX;
  LoadDirectionPairs();
  HemAutoIdentSettings(*this);
  graphOn = true;
}

void THemGlobal::LoadDirectionPairs() {
  char even[513] = {}, odd[513] = {};
  ProfileReadString(kGraphSection, "НомераЧетных", "2-3", even, sizeof even);
  ProfileReadString(kGraphSection, "НомераНечетных", "3-4", odd, sizeof odd);
  directionPairs = HemParseDirectionPairs(even, &CodeOfListNumber);
  // Even and odd pairs share one vector and this count is the border between them, so it must be
  // taken before the odd pairs are appended.
  evenPairCount = static_cast<int32_t>(directionPairs.size());
  const auto oddPairs = HemParseDirectionPairs(odd, &CodeOfListNumber);
  directionPairs.insert(directionPairs.end(), oddPairs.begin(), oddPairs.end());
}

void THemGlobal::SaveDirectionPairs() const {
  // The clamp keeps the split inside the vector even if the count no longer matches its size.
  const auto split = directionPairs.begin() + std::clamp<int32_t>(evenPairCount, 0, int32_t(directionPairs.size()));
  ProfileWriteString(kGraphSection, "НомераЧетных", HemDirectionPairsText({directionPairs.begin(), split}).c_str());
  ProfileWriteString(kGraphSection, "НомераНечетных", HemDirectionPairsText({split, directionPairs.end()}).c_str());
}

std::vector<HemTrackRow> THemGlobal::StationRowsOf(int32_t station) const {
  std::vector<HemTrackRow> rows;
  for (const HemTrackRow& r : trackRows)
    if (r.station == station) rows.push_back(r);
  return rows;
}

// Counts a park at each change of park number, so the ways of one park must lie together in
// trackRows. The argument parks may be null.
int32_t THemGlobal::CountParksAndWays(int32_t station, int32_t* parks) const {
  int32_t ways = 0, parkCount = 0, lastPark = 0;
  for (const HemTrackRow& r : trackRows) {
    if (r.station != station) continue;
    if (ways == 0 || r.park != lastPark) ++parkCount;
    lastPark = r.park;
    ++ways;
  }
  if (parks) *parks = parkCount;
  return ways;
}

// Finds the half-open range of shown rows, or n and n if none is placed. Outside the special view
// only group starts are tested. After parsing "1-2-3;4-5" only row 0 has a y of 0, yet the range
// is 0 to 5, because row 5 is the next group start and is not placed.
void THemGlobal::ShownRowRange(int32_t& begin, int32_t& end) const {
  const int32_t n = static_cast<int32_t>(stationRows.size());
  const bool all = (options & kHemModeSpecialView) != 0;
  begin = n;
  end = n;
  for (int32_t i = 0; i < n; ++i) {
    const HemStationRow& r = stationRows[static_cast<size_t>(i)];
    if (r.y >= 0 && (all || (r.flags & kRowGroupStart))) {
      begin = i;
      break;
    }
  }
  for (int32_t i = begin + 1; i < n; ++i) {
    const HemStationRow& r = stationRows[static_cast<size_t>(i)];
    if (r.y < 0 && (all || (r.flags & kRowGroupStart))) {
      end = i;
      break;
    }
  }
}

// Finds the nearest group start at or after end for a positive page, otherwise the nearest one
// before begin. On 0 there is no such group, groupBegin is -1 and groupEnd is not set.
int32_t THemGlobal::RowGroupAround(int32_t begin, int32_t end, int page, int32_t& groupBegin,
                                   int32_t& groupEnd) const {
  const int32_t n = static_cast<int32_t>(stationRows.size());
  auto isStart = [&](int32_t i) { return (stationRows[static_cast<size_t>(i)].flags & kRowGroupStart) != 0; };
  if (page > 0) {
    groupBegin = -1;
    for (int32_t i = end; i < n; ++i)
      if (isStart(i)) {
        groupBegin = i;
        break;
      }
  } else {
    groupBegin = -1;
    for (int32_t i = begin - 1; i >= 0; --i)
      if (isStart(i)) {
        groupBegin = i;
        break;
      }
  }
  if (groupBegin < 0) return 0;
  groupEnd = n;
  for (int32_t i = groupBegin + 1; i < n; ++i)
    if (isStart(i)) {
      groupEnd = i;
      break;
    }
  return 1;
}

// Splits the height into a fixed part, for gaps and ways, and the sum of the span roots, which
// FitStationRows scales to fill the rest. Its conditions must match those of PlaceRows, or the
// rows would not fit the area.
int32_t THemGlobal::MeasureRows(int32_t begin, int32_t end, int32_t& fixed, int64_t& rootSum) const {
  fixed = 0;
  rootSum = 0;
  for (int32_t i = begin; i < end; ++i) {
    const HemStationRow& r = stationRows[static_cast<size_t>(i)];
    if ((r.flags & kRowAfterBreak) && !(r.flags & kRowGroupStart)) fixed += 15;
    if (r.SecondESR != 0)
      rootSum += static_cast<int64_t>(std::sqrt(static_cast<double>(std::max(r.Data, 0))));
    else if (r.Data != 0 && !(r.flags & kRowEndsRange))
      fixed += CountParksAndWays(r.FirstESR) * wayRowHeight;
  }
  return fixed;
}

// Stacks the rows from y 0 downwards. The scale is in ten-thousandths, and the product is formed
// in 64 bits before the division so that it does not overflow int32_t.
void THemGlobal::PlaceRows(int32_t begin, int32_t end, int32_t scale) {
  int32_t y = 0;
  for (int32_t i = begin; i < end; ++i) {
    HemStationRow& r = stationRows[static_cast<size_t>(i)];
    if ((r.flags & kRowAfterBreak) && !(r.flags & kRowGroupStart)) y += 15;
    r.y = y;
    if (r.SecondESR != 0)
      r.height = static_cast<int32_t>(static_cast<int64_t>(std::sqrt(static_cast<double>(std::max(r.Data, 0)))) *
                                      scale / 10000);
    else if (r.Data != 0 && !(r.flags & kRowEndsRange))
      r.height = CountParksAndWays(r.FirstESR) * wayRowHeight;
    else
      r.height = 0;
    y += r.height;
  }
}

int32_t THemGlobal::FitStationRows(int page, bool) {
  if (stationRows.empty()) return 0;
  const bool all = (options & kHemModeSpecialView) != 0;
  int32_t begin = 0, end = 0;
  ShownRowRange(begin, end);
  // Without paging the shown range is placed again; the answer is 0.
  if (page != 0) {
    // The special view has no pages, so nothing moves.
    if (all) return 0;
    int32_t gb = 0, ge = 0;
    if (!RowGroupAround(begin, end, page, gb, ge)) return 0;
    // The old group must be marked as not placed, or the next ShownRowRange could find it again
    // instead of the new one.
    for (int32_t i = begin; i < end; ++i) stationRows[static_cast<size_t>(i)].y = -1;
    begin = gb;
    end = ge;
  }
  int32_t fixed = 0;
  int64_t roots = 0;
  MeasureRows(begin, end, fixed, roots);
  // For an area of 630, a fixed part of 30 and roots 10 and 20, the scale is about 200000, which
  // gives heights of about 200 and 400. Without roots nothing is scaled and 1 will do.
  int64_t scale = roots > 0 ? static_cast<int64_t>((rowAreaHeight - fixed) / (static_cast<double>(roots) * 0.0001)) : 1;
  // If the fixed part alone exceeds the area the quotient is negative. The lower bound of 1 then
  // keeps span heights from going below 0.
  scale = std::clamp<int64_t>(scale, 1, INT32_MAX);
  PlaceRows(begin, end, static_cast<int32_t>(scale));
  shownRowBegin = begin;
  shownRowEnd = end;
  return page != 0 ? 1 : 0;
}
