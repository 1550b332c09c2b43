#pragma once
// The storage root, the paths and folders under it, and the lookup of a
// stored item's folder by the GUID of its description file.
//
// Paths are the storage's 8-bit texts (1251) with '/' between folders; the
// file system gets them in UTF-8 (DiskPath). Every path is built by
// BoundedPathJoin with room for 260 bytes and its terminating zero counted.
#include "com/Blockview.h"
#include "com/base.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vaultkeep {

inline constexpr size_t kMaxPath = 260;

// The registry key and value that name the storage root.
inline constexpr const char* kPathsKey = "Software\\Ambrin\\Vel\\Paths";
inline constexpr const char* kRootValue = "Тренажер";

std::filesystem::path DiskPath(const std::string& path);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// HKLM "Software\Ambrin\Vel\Paths" value "Тренажер", read anew at every
// call: false when it is missing, empty or longer than 259 bytes. A '\' in
// it is read as '/'.
bool ReadStorageRoot(std::string& root);

// folder + '/' (unless it already ends in '/') + name, when the folder is not
// empty and the result fits with its zero into `size` bytes (with no name,
// two more bytes must fit); otherwise the empty text.
std::string BoundedPathJoin(std::string_view folder, std::string_view name, size_t size = kMaxPath);
// The folder part of a path, with its trailing '/' ("" when there is none).
std::string FolderOf(std::string_view path);

// GUID text as the description files hold it: 36 characters, lower-case
// hexadecimal, no braces.
std::string GuidText(const GUID& g);
// Only the 36-character form (either case) is a GUID.
bool ParseGuidText(std::string_view text, GUID& out);
inline bool IsNullGuid(const GUID& g) { return g == GUID{}; }

// Every file named exactly `name` (case included) under `root`, depth first
// in the order the file system lists each folder. Links to folders are not
// followed, so a link can never make the walk loop or leave the root.
std::vector<std::string> FindFilesByName(const std::string& root, std::string_view name);
// The first such description file under the storage root whose [GUID]
// "Identifier" is `guid`; false when none (or no root).
bool FindFolderByGuid(const GUID& guid, std::string_view descriptionFile, std::string& found);

bool ReadIdentifier(const std::string& file, GUID& out);
bool WriteIdentifier(const std::string& file, const GUID& guid);
// [Описание] "Название", at most 1023 bytes; false when empty.
bool ReadItemName(const std::string& file, std::string& name);

// Deletes a folder with everything in it. Refused for a path of 3 bytes or
// fewer. False when a file of this folder could not be deleted; true
// otherwise, whether or not the folder itself went (a missing folder too).
// Links are deleted, never followed.
bool DeleteFolderTree(const std::string& folder);
// Copies the files and sub-folders of `source` into `target`, overwriting
// (through a temporary file and a rename); the target folder must exist.
// Links are left out. False when anything failed or the source cannot be
// listed.
bool CopyFolderTree(const std::string& source, const std::string& target);
// Writes a block's bytes as the file's new content; true only when all of
// them were written.
bool WriteMemoryBlockToFile(const std::string& path, IMemoryBlock* block);

}  // namespace vaultkeep
