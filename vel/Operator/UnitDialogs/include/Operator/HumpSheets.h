#pragma once
// What the hump dialogs show of the model's records, apart from their
// windows: the cells of a sorting-track row, its fill colour and order, the
// consist sheet's cells, cut marks and splitter, the units list's place
// filter, and the model reads the dialogs share (a hump station, a track's
// destination choices, a unit's wagons). Every record is the peer's: its
// texts are read as fixed fields, never past them. GUI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movement/Hump.h"
#include "movement/UnitRecords.h"

// A sorting track of a hump yard as procedures 16, 17 and 21 hand it over.
using SortTrackRecord = HumpTrackReport;
// A destination station of a hump yard as procedures 18 and 19 carry it.
using HumpDestinationEntry = HumpDestination;
// A wagon as procedure 28 gives it.
using WagonSortItem = WagonListItem;

// The text of a fixed field: up to its first zero, never past `size`.
std::string FieldText(const char* field, size_t size);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// ---- Sorting tracks ----
// Windows colour values (red in the low byte) of a fill cell.
inline constexpr uint32_t kFillWhite = 0xFFFFFF;
inline constexpr uint32_t kFillYellow = 0x00FFFF;
inline constexpr uint32_t kFillRed = 0x0000FF;
// The background of a fill cell from its shown text: above 80 red, above
// 50 yellow, else white (the text's leading number, as atoi reads it).
uint32_t FillCellColour(std::string_view cellText);

// The sorting park's eight cells of a track (code page 1251): name,
// destination, code "%05d" (empty for 0), capacity "%02d", wagons "%02d",
// fill "%02d %", push tracks, formation tracks.
std::vector<std::string> ParkTrackCells(const SortTrackRecord& track);
// The consist sheet's six cells of a track; the no-track row (code -1)
// shows "путь не установлен" in column 1 and nothing else.
std::vector<std::string> SheetTrackCells(const SortTrackRecord& track);
// The artificial first row of the consist sheet's track list.
SortTrackRecord NoTrackRecord();

// Orders two tracks by a column of the lists (0 name, 1 destination, 2
// code, 3 capacity, 4 wagons, 5 fill; any other keeps the order), times
// the direction (+1 ascending, -1 descending). Names compare byte-wise.
class HillWayListComparator {
 public:
  HillWayListComparator(int column, int direction) : column_(column), direction_(direction) {}
  int Compare(const SortTrackRecord& a, const SortTrackRecord& b) const;
  bool operator()(const SortTrackRecord& a, const SortTrackRecord& b) const { return Compare(a, b) < 0; }

 private:
  int column_;
  int direction_;
};

// The sorting-track dialog's text of a wagon's destination: "****" for 0,
// "%d (%s)" with the station's display name, the bare code without one.
std::string WagonDestinationText(int32_t code);

// A track's destination choices from procedure 18's answers: whole 29-byte
// entries only, names cut at their field.
std::vector<HumpDestinationEntry> DestinationEntries(std::string_view bytes);

// ---- The consist sheet ----
// The cargo code as shown: above 99999 its tens digit is dropped; five
// digits, zero-padded.
std::string CargoCodeText(int32_t cargo);
// The cut marks of the wagon rows from their assigned tracks (0 none): a
// row gets one when its track and the one before are set and differ.
std::vector<bool> CutMarks(const std::vector<int32_t>& tracks);
// The consist sheet's column texts of a wagon in the consist view
// (columns 2 to 7) and in the sorting view (columns 2 and 3: the assigned
// track when it is one of this hump's, the destination).
std::vector<std::string> ConsistCells(const WagonSortItem& wagon);
std::vector<std::string> SortingCells(const WagonSortItem& wagon, int32_t humpStation, const std::string& humpName);
// The text of column 2 when a track is assigned: empty for the no-track
// row, "%s (%s)" for a track without a code, "%s (%s %d)" with one.
std::string AssignedTrackText(const SortTrackRecord& track);
// Gives the wagon the track of this hump (track object 0: none).
void AssignTrack(WagonSortItem& wagon, const SortTrackRecord& track, int32_t humpStation, const std::string& humpName);
int32_t AssignedTrack(const WagonSortItem& wagon);

// The splitter: the stored per-mille value (none when nothing is stored)
// to the wagon list's share of the pane; 0.5 without one, a value above
// 950 or below 50 counts as 200.
double SplitterFraction(std::optional<uint32_t> stored);
// The value kept for a share: above 0.95 or below 0.05 it is 0.2.
uint32_t SplitterStoredValue(double fraction);
// The splitter's value kept for the current user; none when missing.
std::optional<uint32_t> ReadSplitterValue();
void WriteSplitterValue(uint32_t value);

// ---- The units list ----
// A unit is at the place (two station codes, the second 0 for a station)
// when its codes equal the place's in either order; with `all` every
// unit in the tracking zone is.
bool UnitAtPlace(const UnitListItem& unit, int32_t first, int32_t second, bool all);
// The place cell: the first station's name ("?" unknown, ">" code 0), and
// " - " with the second one's when it is set.
std::string UnitPlaceCell(const UnitListItem& unit);
// The park and track cells: numbers when both are set; else no park and
// the head object's name without its last character.
std::string UnitParkCell(const UnitListItem& unit);
std::string UnitTrackCell(const UnitListItem& unit);

// ---- Model reads ----
// The first station whose record says it has a hump yard (0 none) and
// procedure 20's answer for it.
void FindHumpStation(int32_t& station, int32_t& humpFlag);
// The wagons of a unit (procedure 28, growing its room): the items the
// answer filled.
std::vector<WagonSortItem> ReadUnitWagons(int32_t unit);
// The tracks of the hump yard (procedures 15 and 16): the hump's name into
// `humpName` (may be replaced), a failed track left out; false when the
// yard is not found.
bool ReadHumpTracks(int32_t station, std::string& humpName, std::vector<SortTrackRecord>& tracks);
