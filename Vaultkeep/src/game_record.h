#pragma once
// The record of a game folder, the fixed block in which it crosses between
// the storage and its game objects, and the folder operations of games.
#include "records.h"

#include "com/Tallyhold.h"

#include <ctime>
#include <string>
#include <string_view>

namespace vaultkeep {

struct GameRecord : PolygonRecord {
  std::string groupName;       // [Описание] "ГрупповоеИмя", at most 199 bytes
  std::string savedStateFile;  // "game.sav" when the folder holds it
  int32_t speedUp = 1;         // [Описание] "Ускорение"
  GUID polygonGuid{};          // [GUID] of "game_areas.dat"
  GUID lessonGuid{};           // set only by the storage
  int32_t savedGameId = 0;     // given by the results database in SaveMostFiles
  std::string dbMnsFolder;     // <folder>DB_MNS
};

#pragma pack(push, 1)
// The fixed part of a GameRecord as GetGameInfo hands it out and SetGameInfo
// takes it: plain bytes, zero-terminated texts, no pointers. The lists
// (stations, areas, roles) and the description are read again from the
// folder by whoever builds a record from a block.
struct GameInfoBlock {
  GUID guid;                  // 0
  char name[512];             // 16
  char folder[260];           // 528, ends in '/'
  char descriptionFile[260];  // 788
  char compositionPath[260];  // 1048
  char groupName[200];        // 1308
  char savedStateFile[260];   // 1508
  int32_t speedUp;            // 1768
  uint8_t rightsLoaded;       // 1772
  GUID polygonGuid;           // 1773
  GUID lessonGuid;            // 1789
  int32_t savedGameId;        // 1805
};
#pragma pack(pop)
static_assert(sizeof(GameInfoBlock) == 1809);

GameInfoBlock ToInfoBlock(const GameRecord& record);
// The fixed fields of a block handed over by a game object or the storage,
// each text read only up to its own width. False unless `bytes` is exactly
// one block (null `bytes` reads as none).
bool ReadInfoBlock(const void* bytes, size_t size, GameRecord& record);

// The fixed details of a loaded game folder: speed-up, saved state, DB_MNS,
// composition, group name, polygon GUID. Nothing for the null GUID.
void LoadGameFixedDetails(GameRecord& record);
// Areas, stations, roles and rights from the folder's files.
void LoadGameLists(GameRecord& record);
// The description named by [Описание] "Комментарий" (a plain name only).
void LoadRecordDescription(IdentifiedRecord& record);
// Both, after the identity of a game has been loaded.
inline void LoadGameDetails(GameRecord& record) {
  LoadGameFixedDetails(record);
  LoadGameLists(record);
}

// The name (at most 511 bytes, never past `len` or a zero) into the record
// and [Описание] "Название" of its description file.
void SetRecordName(IdentifiedRecord& record, const uint8_t* name, int32_t len);
// The description into the record and into the file "Комментарий" names
// ("comment.txt" when none is named yet).
void SetRecordDescription(IdentifiedRecord& record, const uint8_t* descr, int32_t len);

// A text of a caller's buffer: up to `len` bytes (when len > 0) and never
// past the first zero, at most `room` - 1 bytes.
std::string BoundedText(const uint8_t* text, int32_t len, size_t room);
// A CoTaskMemAlloc copy with the terminating zero; null when it fails.
uint8_t* TaskText(std::string_view text);

// The storage's conversions between its 8-bit texts and the database's
// UTF-8 (the conversion code page of setLanguage).
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// A participant address (4 bytes, the 32-bit address in host order).
uint32_t ParticipantValue(const uint8_t part[4]);
std::string DottedAddress(uint32_t address);
// inet_addr: 0xFFFFFFFF for a text that is no dotted address.
uint32_t ParseDottedAddress(std::string_view text);
// "<in_addr value as signed>_windowstate.ws": 16777343_windowstate.ws for
// 127.0.0.1.
std::string WindowStateFileName(uint32_t address);

// A fresh random GUID (version 4).
GUID NewGuid();

// The local time used for the names and texts of the storage; tests fix it.
using LocalClock = std::tm (*)();
LocalClock SetLocalClock(LocalClock clock);  // null: the system clock
std::tm LocalNow();
// "без названия (14:05 Вс 03:03:2024)".
std::string NewGameName(const std::tm& now);

// ---- folders of games ------------------------------------------------------
//
// A game folder is deleted only when it is found by its path below the
// storage root's own folders: <root>/SAVE/<GUID text> or <root>/CURRENT, a
// real folder (no link on the way below the root) whose "game.ini" carries
// that GUID. Nothing else under the root is ever deleted by GUID.

// The folders of the GUID that DeleteGameFolder would delete now.
std::vector<std::string> OwnedGameFolders(const GUID& guid);
// Deletes the first of them. True when a folder was deleted.
bool DeleteGameFolder(const GUID& guid);
// Deletes each of them once. True when at least one was deleted.
bool RemoveGameFolders(const GUID& guid);
// Deletes a folder that the storage itself made at a known path under the
// root, unless it is a link (a link is removed, its target left alone).
bool DeleteStorageFolder(const std::string& folder);

// The 26 file codes with which a new game's files are fetched.
inline constexpr int32_t kNewGameFileCodes[26] = {2,  3,  13, 11, 12, 27, 9,  10, 16, 1,  5,  4,  7,
                                                  8,  28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40};

}  // namespace vaultkeep
