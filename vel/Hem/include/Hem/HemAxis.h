#pragma once
// The station axis of the train graph: the rows of [ГИД] "лист" (stations
// and the spans between them, in groups), the ways of the graph's stations
// (`THemGlobal::trackRows`), the park and way tables drawn inside expanded
// station rows, and the direction pairs.
//
// The row, row-group and row-line records keep the byte layouts that the
// graph file carries (vel/Hem/README.md).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HemStationRow;
struct HemTrackRow;

// Row flags of the station list.
enum : uint16_t {
  kRowAfterBreak = 0x01,   // follows a ',' inside the list (not the first group)
  kRowEndsRange = 0x02,    // ends a range or is followed by a separator
  kRowGroupStart = 0x20,   // begins a group (the list's start or after ';')
  kRowFromTopology = 0x400,
};

#pragma pack(push, 1)
struct HemStationRowRecord {
  int32_t y;
  int32_t height;
  int32_t FirstESR;
  int32_t SecondESR;
  int32_t Data;
  int32_t firstGroup;
  int32_t groupCount;
  uint16_t flags;
  uint8_t displayName[32];  // the drawing's cached name; empty in a file
  int32_t nameIndex;
  uint8_t tail[20];
};
static_assert(sizeof(HemStationRowRecord) == 86);
static_assert(offsetof(HemStationRowRecord, flags) == 28);
static_assert(offsetof(HemStationRowRecord, nameIndex) == 62);

struct HemRowGroup {
  int32_t park;
  int32_t a3;
  int32_t b3;
  int32_t rect[4];  // filled by the drawing
  int32_t firstLine;
  int32_t lineCount;
  int32_t zero;
};
static_assert(sizeof(HemRowGroup) == 40);

struct HemRowLine {
  int32_t way;
  int32_t one;
  uint8_t flags;
};
static_assert(sizeof(HemRowLine) == 9);
#pragma pack(pop)

HemStationRowRecord HemRowToRecord(const HemStationRow& row);
// A row from the front `size` bytes of a record (older files have shorter
// rows): what the record does not hold is that of a new row.
HemStationRow HemRowFromRecord(const HemStationRowRecord& record);

// The code of a station number of the list: above 255 a code already,
// else looked up; 0 or less when unknown.
using HemStationCodeOf = std::function<int32_t(int32_t)>;

// Parses "лист" into rows (without distances), with the closing row. A
// group with a syntax error or a station without a code is logged in
// serious.err with its position and text and left out; the groups around it
// stay. Returns the number of groups left out.
int HemParseStationList(const char* text, const HemStationCodeOf& codeOf, std::vector<HemStationRow>& rows);

// Replaces span row `index` (a -> b) by the steps of the route between its
// stations: a span row per step with its distance (`distance`), and a
// station row (flags 0x402) for each station inside the route. Nothing
// changes when the row is no span, the route is missing or is the direct
// pair. True when rows were inserted; `index` then names the last row put
// in.
using HemRouteOf = std::function<std::vector<int32_t>(int32_t, int32_t)>;
bool HemInsertRouteStations(std::vector<HemStationRow>& rows, size_t& index, const HemRouteOf& route,
                            const std::function<int32_t(int32_t, int32_t)>& distance);

// A track object's way as its name gives it: "W" way W of park 1, "W'P" way
// W of park P; both at least 1.
struct HemWayRecord {
  int32_t station = 0;
  int32_t park = 0;
  int32_t way = 0;
  uint8_t flags = 0;
  int32_t x = 0, y = 0;
  int32_t extent[4] = {0, 0, 0, 0};  // least x, least y, greatest x, greatest y of its park
};
bool HemWayName(const char* name, HemWayRecord& out);

// Sorts and merges the ways of the track objects into the way table, in the
// order of parks on the station diagram; `parkWidth` and `wayWidth` get the
// text widths of the largest park and way numbers.
void HemBuildWayTable(std::vector<HemWayRecord> records, std::vector<HemTrackRow>& out, int32_t& parkWidth,
                      int32_t& wayWidth);
// The row groups (one per park) and row lines (one per way) of the station
// rows that have ways; each row gets its first group and group count.
void HemBuildRowGroups(std::vector<HemStationRow>& rows, const std::vector<HemTrackRow>& ways,
                       std::vector<HemRowGroup>& groups, std::vector<HemRowLine>& lines);

// "A-B" pairs separated by anything but digits; numbers below 255 are station
// numbers, turned into codes; a pair with a station without a code is left
// out.
std::vector<std::pair<int32_t, int32_t>> HemParseDirectionPairs(const char* text, const HemStationCodeOf& codeOf);
std::string HemDirectionPairsText(const std::vector<std::pair<int32_t, int32_t>>& pairs);
