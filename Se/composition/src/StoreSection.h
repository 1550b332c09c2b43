#pragma once
// The record-store section of a composition: the object grid of the first
// station and the embedded store files.
#include <filesystem>
#include <string>

class CompositionStream;
struct StationRecord;

// The stop for a damaged composition, naming the file and the reason.
[[noreturn]] void StopDamaged(const CompositionStream& stream, const std::string& why);

// Shows the text in a box owned by the main window, when there is one, and
// stops the program with it.
[[noreturn]] void ShowBoxAndStop(const std::string& text, const char* caption);

// Sets up and opens the record store for a composition whose stream stands
// at the record-store section; true when the store was made empty.
bool OpenRecordStore(CompositionStream& stream, StationRecord& station, const std::filesystem::path& folder);

inline constexpr char kObjectTableVersion[] = "Object table 1.5";  // with its NUL: 17 bytes
inline constexpr size_t kMaxStoreFileName = 16;                     // with its NUL

// True for the names that may be written into the store folder: the store's
// own files "db_mns.NNN" and the dictionary "db_mns.dbd" (any letter case).
bool IsStoreFileName(const std::string& name);

// A restored game ([вводные] "СохрДанные" names its game-state file): the
// record store's files "db_mns.000" to "db_mns.009" that lie beside that
// file replace those of `folder` (one missing there is removed here); with
// no "db_mns.000" beside it (a game-state file alone is no saved game)
// nothing is copied. False then, when a file could not be copied, or when
// nothing is being restored. A game folder that is the store folder is
// left as it is.
bool TakeSavedStoreFiles(const std::filesystem::path& folder);
