#pragma once
// The span table of the speed warnings: the boundary sections where each
// span meets its stations, collected while the station files are read, and
// after the build one record per span and way. Layouts: vel/Dspr/README.md.
// The table is the game's; before the build its lookups find nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/WarningRecord.h"
#include "recstore/schema.h"

#pragma pack(push, 1)
struct BoundaryRecord {
  int32_t object;      // record address of the approach section
  int32_t coordinate;  // its line coordinate, metres (signed)
  int32_t station;     // 0 when collected
  uint8_t way;         // its STAGE_END byte: the way in the low seven bits
};
struct SpanRecord {
  int32_t objectA;      // boundary section at the first end
  int32_t coordinateA;  // |its coordinate|, metres
  int32_t stationA;     // station code, 0 none
  int32_t objectB;      // section at the far end
  int32_t coordinateB;  // the far end's coordinate as walked, metres
  int32_t stationB;
  uint8_t way;        // the first boundary's STAGE_END byte
  int32_t direction;  // +1 coordinates grow from A towards B, -1 they fall
};
#pragma pack(pop)
static_assert(sizeof(BoundaryRecord) == 13);
static_assert(sizeof(SpanRecord) == 29);

// A track approach section (OBJTYPE 1, OBJ_NATURE 1) at a fresh start, from
// the station-file reader (its record address and image): the entry
// {address, OBJ_IN_ROUTE, 0, STAGE_END} is appended to the boundaries, the
// list a saved game keeps as its span block. OBJ_IN_ROUTE holds the
// section's signed line coordinate in metres; an image without it gives
// none, and once the table is built the list stays as it is.
void AddSpanBoundary(uint32_t address, const recstore::ObjRec& image);
// The boundaries collected and not yet walked.
std::vector<BoundaryRecord> SpanBoundaries();

// Whether the built table exists.
bool SpanTableLoaded();
// Builds the table once from the collected boundaries by walking the track
// adjacency from each to the span's far end; every inconsistency goes to
// "tat.err", and a build that wrote any line shows the error box and stops
// the program. Nothing without boundaries or after a build.
void BuildSpanTable();
// The built records in table order (empty before the build).
std::vector<SpanRecord> SpanRecords();
// The number of span records (ways) between two stations (numbers or
// codes, either order); 0 without a table.
int CountSpanRecords(int32_t stationA, int32_t stationB);
// The span that holds a line coordinate (metres) for a movement in
// `direction` (1 odd, 0 even; the graph's span direction table turns each
// record so that its first end is where that movement enters it): a span
// holding the coordinate wins at once, else the one whose far end lies
// nearest behind it. stationA and stationB receive the codes of its ends in
// that order; false (both 0) without a table or such a span.
bool FindSpanRecord(int32_t coordinate, int32_t direction, int32_t& stationA, int32_t& stationB);
// For two stations (numbers or codes, either order), each receives the
// coordinate of its own end of their span; false without a table or such a
// span (both left as they were).
bool SpanEndsByStations(int32_t& a, int32_t& b);
// The index of the span record that holds the entry's zone, searched from
// the last record: a point zone becomes 99 m long first (running down when
// CodeOne's axis lies above CodeTwo's); with both stations known a record
// of those stations (a whole-span entry takes the record's ends as its zone
// and distances, ZoneFrom at CodeOne's end), with a station unknown one
// whose coordinates overlap the zone (the entry takes its stations). A
// non-zero Way must share a bit with the record's way byte. -1 for none.
int FindSpanRecordOfEntry(WarningEntry& entry);
// The coordinates of the warning's span ends (the one at EsrOne first),
// each end moved inwards over a track end object in a simulator when the
// warning stops traffic; false when no span holds it.
bool SpanZoneEnds(const WarningRecord& record, int32_t out[2]);
// In a simulator: an end whose boundary object is a track end object is
// moved inwards by that object's length.
void AdjustSpanEndsForEdges(SpanRecord& record);

// The report "ДЛИНЫ УП" of the section lengths along every span, from the
// last record to the first: the station at the first end, each section
// "'name'ст.N=length" along the span, the station at the far end, a blank.
std::vector<std::string> TrackLengthLines();
// Writes that report to the debug trace (a failed build does before its
// box).
void PrintTrackLengths();
// The coordinate of an approach section's start on its span, walked from
// the first boundary of the span record of its stations and way (counted
// down on a span whose coordinates fall); 0 for any other object or one on
// no span. A probe given receives the span's stations (smaller code
// first), the section's extent as its zone and its way.
int32_t ObjectPositionOnSpan(uint32_t object, WarningEntry* probe = nullptr);
// A station number's axis coordinate; for a station code the position of
// the span end at that station with the largest coordinate (0 none).
int32_t StationLinePosition(int32_t station);
// Whether the object is a track end object (false for none).
bool IsTrackEndAt(uint32_t object);
// Whether a is one of b's two track neighbours: false when b is none, true
// when a is none.
bool IsAdjacentTo(uint32_t a, uint32_t b);
// The track sections of a span warning's zone (0 and 0: the whole span), of
// every span record from `start` (negative: the last) down to the first
// whose stations and way are the warning's. With `ends` given, the first
// such record's two end coordinates instead (the one at EsrOne first), and
// nothing is collected.
std::vector<uint32_t> SpanCoveredObjects(const WarningRecord& record, int start, int32_t* ends = nullptr);
// Those of them at whose stations the workstation of that name may operate.
std::vector<uint32_t> SpanCoveredObjectsForWorkstation(const WarningRecord& record, const char* workstation);

// The built table as the saved game's block 7: each record's 29 bytes in
// table order; empty without a table.
std::string SpanTableSaveBlock();
// A saved table becomes the game's, so a restored game has the table it was
// saved with. An empty block leaves the game's table as it is; a block
// whose length is no multiple of the record is refused (the reason in
// `error`) and changes nothing.
bool SpanTableRestoreBlock(std::string_view block, std::string& error);

// The built table's order: by stationA, then stationB and way; a record
// without stationB by its coordinates. Negative: a before b.
int CompareSpanRecords(const SpanRecord& a, const SpanRecord& b);
