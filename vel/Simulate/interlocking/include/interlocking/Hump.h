#pragma once
// The hump-yard description ("hill_def.qzm", format in ../README.md): which
// station has the hump, its sorting-park tracks with capacity and
// destination, the approach, bypass and exit tracks with the sorting tracks
// they reach, and the destination stations. The description is outside
// input: every fault gives its message and leaves the yard out, it never
// stops the program.
#include <cstdint>
#include <string>
#include <vector>

class TextFileReader;
struct StationRecord;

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

// The record-store marks of a sorting-park track's object.
inline constexpr int16_t kSortingTrackHardPos = static_cast<int16_t>(0xFFF0);
inline constexpr int16_t kSortingTrackCell = static_cast<int16_t>(0xC000);
inline constexpr int32_t kHumpYardNumber = 4;  // the yard kind of a hump yard
inline constexpr int32_t kMaxSortingCapacity = 255;

class CHill {
 public:
  void Clear();
  // Checks the description read and resolves its references: false with the
  // message (the reader's position text first where the message has one).
  bool Validate(TextFileReader& reader, std::string& error);
  // The track list of type 2, 3 or 4; none for another type.
  std::vector<HumpTrack>* TrackList(int32_t type);

  char Name[50] = {};
  std::vector<SortingTrack> SortingTracks;
  std::vector<HumpTrack> ApproachTracks;  // 2, "путь_надвига"
  std::vector<HumpTrack> ExitTracks;      // 4, "путь_маневр"
  std::vector<HumpTrack> BypassTracks;    // 3, "путь_обхода"
  std::vector<HumpDestination> Destinations;

  // What the yard base of the movement engine holds: the yard's name and
  // kind and its member objects (the approach, exit and bypass tracks).
  char YardName[35] = {};
  int32_t YardNumber = 0;
  std::vector<int32_t> Members;
};

class CHill_with_ESR : public CHill {
 public:
  // Reads one description: true when one was read and found sound; false
  // with an empty `error` when the file ends before a description begins,
  // false with the message when the description is faulty. The record store
  // must be open: the sorting-park tracks get their objects there.
  bool Parse(TextFileReader& reader, std::string& error);

  int32_t StationCode = 0;
};

// The hump yards of one station.
struct HumpYardList {
  std::vector<CHill> Yards;
};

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
