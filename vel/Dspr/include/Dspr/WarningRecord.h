#pragma once
// The speed warning's record, the table of the warnings in force and the
// lookups every reader of warnings uses. Layouts: vel/Dspr/README.md.
//
// Every restriction, track-work window, station-object warning, train
// warning and graph mark is one 97-byte `WarningRecord`; the table holds
// `WarningEntry` items (the record and 17 bytes of place data). The table is
// the game's (a game slot); each access holds the vector registry's lock, a
// sequence of accesses is not atomic.
//
// A record's comment text is not a pointer in its 4 `Comment` bytes: those
// bytes hold the number of a text block of the game's text store (0 = none).
// A caller's block is its own until the table takes the record; then the
// entry owns it and removing or replacing the entry releases it. Copies out
// of the table carry the same number and never release it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qzlib/WarningRecord.h"

// ---- State tests ----
bool WarningCancelled(const WarningRecord& record);
void CancelWarning(WarningRecord& record);
int32_t SmallestSpeed(const WarningRecord& record);
bool IsTrackWorkWindow(const WarningRecord& record);
bool WarningHasPlace(const WarningRecord& record);
// Whether the two pairs name the same two values in either order.
bool StationPairMatches(int32_t a1, int32_t a2, int32_t b1, int32_t b2);
inline bool StationPairDiffers(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  return !StationPairMatches(a1, a2, b1, b2);
}
// A known station's code becomes its number; other values stay.
int32_t NormalizeStationToNumber(int32_t value);
bool WarningEntryCancelled(const WarningEntry& entry);
// Whether the warning no longer holds: a graph mark (kind 4) without its
// text block; a unit's warning (kind 1, no place) with a negative
// passenger speed; any other kind-1 warning that does not end after its
// start; every other kind.
bool WarningIsVoid(const WarningRecord& record);
bool WarningIsVoid(const WarningEntry& entry);
// Converts the entry's stations to codes in place; whether it has a place
// (a train's, a graph mark, or a first station).
bool HasWarningPlace(WarningEntry& entry);
// A graph mark needs its station and start; any other entry a validity
// code of 0 (Dspr/WarningServices.h).
bool WarningEntryAcceptable(const WarningEntry& entry);

// ---- The last refusal ----
enum WarningError : int {
  kWarningOk = 0,
  kWarningNoPlace = 1,
  kWarningZoneNotLocated = 2,
  kWarningBadTimes = 3,
  kWarningDuplicate = 4,
  kWarningClosesTrackEnd = 5,
  kWarningNoObject = 6,
};
int WarningLastError();
void SetWarningLastError(int code);

// ---- Comment text blocks ----
// The text of a record's block; empty when it has none (or the number is
// no block of this game's store).
std::string WarningCommentText(const WarningRecord& record);
bool WarningHasComment(const WarningRecord& record);
// The block's size prefix: the text's bytes and its terminator; 0 for none.
int32_t WarningCommentSize(const WarningRecord& record);

// ---- The table ----
bool WarningsTableExists();
size_t WarningsTableCount();
// Adds an entry (the table is made by the first); the entry takes the
// record's text block. Returns the entry's index.
size_t WarningsTableAppend(const WarningEntry& entry);
// Replaces the entry at `index`; the old entry's block is released unless
// the new record carries the same one.
void WarningsTableReplace(size_t index, const WarningEntry& entry);
// Removes the entry at `index` and releases its block.
void WarningsTableRemove(size_t index);
// A copy of the entry at `index`; false past the end.
bool WarningsTableAt(size_t index, WarningEntry& out);
// Frees the table, its entries and their text blocks.
void ClearWarningsTable();

// The game in hand's holder of the simulation's restriction data per
// rolling unit. The data itself is the movement's (it stands above this
// library and fills and reads it by the unit's address); the holder keeps
// the count of the table's changes, and the movement empties its data
// whenever the count has moved since it last looked, so after every entry
// added, replaced or removed each unit looks its restrictions up again.
class WarningsSingleton {
 public:
  static WarningsSingleton& Instance();
  // Called by InstallWarning on every change of the table.
  void EmptyUnitCache() { ++changes_; }
  uint64_t UnitCacheChanges() const { return changes_; }

 private:
  uint64_t changes_ = 0;
};

// ---- Lookups (each reads copies and leaves the table as it is) ----
int WarningsCountByType(uint8_t type);
int WarningsByType(uint8_t type, WarningRecord* out, int n);
int FindWarningById(WarningRecord& out, int32_t id);
bool FindTrainWarning(int32_t unit, int32_t way, int32_t number, uint8_t type, WarningRecord* out);
bool FindWarningsOnSpan(int32_t stationA, int32_t stationB, int32_t timeA, int32_t timeB, WarningRecord* out,
                        int32_t way, bool windows);

// The warnings of `type` in force (TimeEnd later than now) that cover a
// station object, copied into out (at most n; out none: only counted); their
// number. An approach section is covered by a span entry of its stations and
// way whose zone reaches into the section; any other object by a station
// entry naming it. 0 without a table; an address that is no object record
// is the located stop.
int GetWarningInfo(uint32_t object, WarningRecord* out, uint8_t type, int n);

// A text block of the game's store, owned by the caller; the number goes
// into a record's Comment bytes. Released by ReleaseWarningComment.
uint32_t NewWarningComment(const std::string& text);
// As NewWarningComment, but an empty text gets a block too (one holding
// the terminator alone).
uint32_t NewWarningCommentBlock(const std::string& text);
void ReleaseWarningComment(uint32_t block);
// How many text blocks the game's store holds (owned by callers or by the
// table's entries).
size_t WarningTextBlocksHeld();
uint32_t WarningCommentBlock(const WarningRecord& record);
void SetWarningCommentBlock(WarningRecord& record, uint32_t block);
