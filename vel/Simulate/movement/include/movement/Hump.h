#pragma once
// The hump-yard description ("hill_def.qzm", format in ../README.md): which
// station has the hump, its sorting-park tracks with capacity and
// destination, the approach, bypass and exit tracks with the sorting tracks
// they reach, and the destination stations. The description is outside
// input: every fault gives its message and leaves the yard out, it never
// stops the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "movement/Yards.h"

class TextFileReader;
struct StationRecord;
namespace qz {
class ByteReader;
class ByteWriter;
}  // namespace qz

#pragma pack(push, 1)
// One track of the sorting park; stored byte for byte in the saved game.
struct SortingTrack {
  char Name[13];
  int32_t Object;  // record address of the track's OBJ_REC, 0 when none
  int32_t Type;    // 1
  char Destination[25];
  int32_t DestinationCode;  // 0 when the destination is a name only
  int32_t Capacity;         // conventional wagons, 0 to 255
  int32_t Reserved;
};
static_assert(sizeof(SortingTrack) == 58);

// A sorting-park track that a hump track reaches.
struct TrackRef {
  char Name[13];
  int32_t Object;  // 0 until the description is validated
};
static_assert(sizeof(TrackRef) == 17);

struct HumpDestination {
  char Name[25];
  int32_t Code;  // 0 when not given
};
static_assert(sizeof(HumpDestination) == 29);
#pragma pack(pop)

// An approach (2), bypass (3) or exit (4) track.
struct HumpTrack {
  char Name[13] = {};
  int32_t Object = 0;
  int32_t Type = 0;
  std::vector<TrackRef> Refs;
};

// What a sorting-park track holds now; made on demand, never stored.
struct SortingTrackState {
  SortingTrack Track{};
  int32_t FirstUnit = 0;    // the first unit (in key order) whose head stands on the track
  int32_t Occupied = 0;     // that unit's wagon count
  int32_t FillPercent = 0;  // Occupied * 100 / capacity; 100 for a capacity of 0
  std::vector<TrackRef> ApproachTracks;  // the approach tracks that reach it
  std::vector<TrackRef> ExitTracks;      // the exit tracks that reach it
};

#pragma pack(push, 1)
// The reply record of the hump-yard remote procedures, byte for byte.
struct HumpTrackReport {
  char Destination[25];
  int32_t DestinationCode;
  char TrackName[13];
  int32_t Object;
  int32_t Capacity;
  int32_t Reserved;
  int32_t FirstUnit;
  int32_t Occupied;
  int32_t FillPercent;
  char ApproachNames[150];  // joined by ", ", cut at 150 bytes
  char ExitNames[150];
};
static_assert(sizeof(HumpTrackReport) == 366);
#pragma pack(pop)

// The record-store marks of a sorting-park track's object.
inline constexpr int16_t kSortingTrackHardPos = static_cast<int16_t>(0xFFF0);
inline constexpr int16_t kSortingTrackCell = static_cast<int16_t>(0xC000);
inline constexpr int32_t kHumpYardNumber = 4;  // the yard kind of a hump yard
inline constexpr int32_t kMaxSortingCapacity = 255;

// A hump yard is a yard of the movement engine (kind 4): its members are
// the approach, exit and bypass tracks.
class CHill : public Twilight {
 public:
  void Clear();
  // Checks the description read and resolves its references: false with the
  // message (the reader's position text first where the message has one).
  bool Validate(TextFileReader& reader, std::string& error);
  // The track list of type 2, 3 or 4; none for another type.
  std::vector<HumpTrack>* TrackList(int32_t type);

  // ---- Operations on a loaded yard (the record store open, model lock held) ----
  // The state of the sorting-park track at `index`; false outside the list.
  bool SortingTrackState(size_t index, struct SortingTrackState& state) const;
  // The state of the sorting-park track of the object; false for none or 0.
  bool ForTrackOfObject(int32_t object, struct SortingTrackState& state) const;
  // The hump track (approach, then exit, then bypass) refers to the track.
  bool IsReachableFrom(int32_t sortingTrack, int32_t humpTrack) const;
  // A cut of `length` wagons fits on the sorting track (reached from `from`
  // when it is not 0); a negative length takes wagons off and always fits.
  bool HasRoom(int32_t track, int32_t length, int32_t from) const;
  // Another sorting track of the wanted one's destination that the approach
  // track reaches and where the cut fits tightest; 0 for none.
  int32_t ChooseSortingTrack(int32_t from, int32_t wanted, int32_t length) const;
  // True when the cut goes to the wanted track or to `substitute` (0 when
  // the wanted one has room); false with the operator's message.
  bool PlaceCut(int32_t wanted, int32_t from, int32_t length, std::string& message, int32_t& substitute) const;
  // Every approach track (failing that, every exit track) is an object of
  // the station; a yard without approach tracks serves every station.
  bool ServesStation(int32_t code) const;
  // Gives the sorting track of the object a new destination.
  bool SetSortingTrackDestination(int32_t object, const HumpDestination& destination);
  bool ExitTrackIndex(int32_t object, size_t* index) const;
  bool BypassTrackIndex(int32_t object, size_t* index) const;
  // The hump track at `index` of the list refers to the object.
  static bool TrackReaches(const std::vector<HumpTrack>& list, size_t index, int32_t object);
  // The sorting track of the object; none for 0 or a track of no object.
  const SortingTrack* SortingTrackOfObject(int32_t object) const;
  // The approach, exit or bypass track of the object; none for 0.
  const HumpTrack* HumpTrackOfObject(int32_t object) const;

  // ---- Units entering and leaving (the yard's two operations) ----
  // A unit on the from-track pushes a cut over the hump (or, from an exit
  // track, runs into a sorting track to set down or take away wagons);
  // false when the cut has no place or the unit cannot be read.
  bool Enter(int32_t unit, int32_t from);
  // The unit leaves onto the object.
  bool LeaveToStation(int32_t unit, int32_t object);
  bool EnterYard(int32_t unit, int32_t section) override { return Enter(unit, section); }
  bool LeaveYard(int32_t unit, int32_t section) override { return LeaveToStation(unit, section); }

  char Name[50] = {};
  std::vector<SortingTrack> SortingTracks;
  std::vector<HumpTrack> ApproachTracks;  // 2, "путь_надвига"
  std::vector<HumpTrack> ExitTracks;      // 4, "путь_маневр"
  std::vector<HumpTrack> BypassTracks;    // 3, "путь_обхода"
  std::vector<HumpDestination> Destinations;
};

class CHill_with_ESR : public CHill {
 public:
  // Reads one description: true when one was read and found sound; false
  // with an empty `error` when the file ends before a description begins,
  // false with the message when the description is faulty. The record store
  // must be open: the sorting-park tracks get their objects there.
  bool Parse(TextFileReader& reader, std::string& error);

  // The yard's state in the saved game: header, yard base, the sorting
  // tracks and the approach, exit and bypass tracks (not the destinations).
  void SaveState(qz::ByteWriter& out) const;
  // Reads one state; false when it is cut short or its counts or texts are
  // damaged (the yard is then left cleared).
  bool RestoreState(qz::ByteReader& in);

  int32_t StationCode = 0;
};

// The hump yards of one station.
struct HumpYardList {
  std::vector<CHill> Yards;

  bool FindByName(const char* name, CHill& copy) const;
  bool At(size_t index, CHill& copy) const;
  bool FindOfSortingTrack(int32_t object, struct SortingTrackState& state) const;
  // The yard of which the object is a sorting, approach, exit or bypass track.
  bool FindOfObject(int32_t object, CHill& copy) const;
  // The sorting track of that name in the yard of that name (any yard for none).
  bool FindSortingTrack(const char* track, TrackRef& ref, const char* yard) const;
  // The destination must be one of the yard's destination stations (the
  // special destinations are not taken here); it completes a missing code
  // or name.
  bool SetSortingTrackDestination(int32_t object, const HumpDestination& destination);
};

// The name of the saved game's block of hump yards.
inline constexpr const char* kHumpYardsBlockName = "Вводная";

// The position of the first track of the list with the object; false for 0.
bool HumpTrackIndex(const std::vector<HumpTrack>& list, int32_t object, size_t* index);
// A destination is one of the stations: a match by code or name completes
// the track's destination from the station.
bool DestinationDescribed(SortingTrack& track, const std::vector<HumpDestination>& stations);
// False when the station has no hump list.
bool CopyHumpList(const StationRecord& station, HumpYardList& copy);
bool SetSortingTrackDestination(StationRecord& station, int32_t object, const HumpDestination& destination);
// The yard of the station with the code (by name, or the first for none or
// an empty name); a station without a hump list: the first yard of any
// station that serves the code.
bool FindHumpYard(int32_t code, CHill& copy, const char* name);
// The yard of the object at the station with the code; a code of 0 or of a
// station without a hump list searches every station and sets the code to
// the station found.
bool FindHumpYardOfObject(int32_t& code, CHill& copy, int32_t object);
// Copies of every station's yards with their stations' codes.
bool CollectAllHumpYards(std::vector<CHill_with_ESR>& yards);
HumpTrackReport MakeHumpTrackReport(const struct SortingTrackState& state);
// The saved block: int32 count, then each yard's state.
std::string HumpYardsSaveBlock();
// Places the yards of a saved block at their stations; a damaged block, or
// a yard whose station is not in the table, places none and answers false
// with the reason in `error`.
bool HumpYardsRestoreBlock(std::string_view block, std::string& error);
// The same block read from `in` as part of a larger file: `in` is left just
// after the yards (marked bad when they are damaged).
bool HumpYardsRestoreFrom(qz::ByteReader& in, std::string& error);
// Reads the yards from `in` as HumpYardsRestoreFrom does and places none.
bool HumpYardsCheckFrom(qz::ByteReader& in, std::string& error);

// The loading pass: reads the file of [вводные] "файл_горки" and places its
// hump yard at its station. No path or no file: no hump yard, nothing shown.
void LoadHumpYard();
// Adds a copy of the yard to the station's hump list; false with the
// message when the station has a yard of that name already.
bool AddHumpYard(StationRecord& station, const CHill& yard, std::string& message);
// A yard of a restored game: false when its station is not in the table.
bool RegisterRestoredHumpYard(const CHill_with_ESR& yard, std::string& message);
// True only for a readable OBJ_REC whose HARD_POS marks a sorting-park track.
bool IsHumpSortingTrack(int32_t address);
