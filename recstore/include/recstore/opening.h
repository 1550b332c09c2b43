#pragma once
// Opening the model's record store in its temporary folder: the dictionary
// "db_mns.dbd", the single-instance lock on the folder, the opening sequence
// around the extraction of the composition's store files, and the error hook
// that the engine calls with every error status.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace recstore {

// The schema blob that the program carries (the text of "db_mns.dbd") and
// its CRC-32.
const std::string& StoreDictionary();
uint32_t StoreDictionaryCrc();

// The store's folder from the value of the temporary-files setting: empty
// gives the user's own folder in the system's temporary folder
// (PrivateTempStoreFolder), exactly ".\" (or "./") the current working
// folder, anything else the value itself as a path.
std::filesystem::path StoreFolderFromSetting(std::string_view value);
// "<temporary folder>/vel-store-<uid>": the store's files never lie in the
// shared temporary folder itself, where others could read them or put links
// in their place.
std::filesystem::path PrivateTempStoreFolder();
// Makes `folder` (mode 0700) or checks the one there: a real folder of the
// calling user, closed to others. Empty on success, else why not.
std::string PreparePrivateFolder(const std::filesystem::path& folder);

// Creates "db_mns.dbd" anew in the folder with the whole dictionary; true
// when every byte was written.
bool WriteStoreDictionary(const std::filesystem::path& folder);

// The single-instance lock of a store folder: a named mutex derived from the
// folder's path, held until UnlockStoreFolder or the end of the process.
// False when another process, or another claim of this one, holds it.
bool LockStoreFolder(const std::filesystem::path& folder);
void UnlockStoreFolder();

// Opening, first half, before the composition's store files are extracted
// into the folder: writes the dictionary (failure: the error "Ошибка при
// доступе к временным файлам в папке '%s'"), closes any open database, takes
// the folder as dictionary folder, checks the dictionary's CRC against the
// program's schema (mismatch: the stop "Испорчен файл %s") and sets the user
// identifier "ambrin".
void PrepareStoreDictionary(const std::filesystem::path& folder);
// Opening, second half: takes the folder as data folder with the activity
// file "ambrin.taf", 128 and 1 cache pages and 7 open files, and opens
// DB_MNS. With `initialise` the old files are removed first, the missing
// files are expected, and the store is made empty. A failed open logs the
// reason and stops with "Не открыть временную базу данных.".
void OpenStoreFiles(const std::filesystem::path& folder, bool initialise);

// Status values that the error hook treats as expected; a slot holding 0 is
// free. DbSlotAdd puts `value` into the first free slot and gives its number
// (0 to 4); with no free slot it stops the program. The caller frees the slot
// by storing 0 into it when the guarded operation is over (or with
// DbSlotRelease). Value 0 takes no slot and gives -1. The table is the
// process-wide one of qzlib/DbSlots.h, shared with the station model.
inline constexpr int kExpectedSlots = 5;
extern int (&ExpectedStoreErrors)[kExpectedSlots];
void DbSlotAdd(int* slot, int value);

// The error hook. -35 and -914 close the database and stop; -905, -6 and -5
// do so unless they are expected; everything else passes. The status becomes
// the engine's last status and is returned.
int RecordStoreError(int status);

}  // namespace recstore
