#pragma once
// The storage's description files ("game.ini", "lesson.ini", "right.ini",
// "game_areas.dat", "Participants.ini"...): INI text in Windows-1251, read and
// edited by the program's INI engine (qzlib/IniText.h) under the rules of
// stored files (qz_ini::kStoredFileRules).
//
// Writing never lets a text forge a line or a section: control characters
// (line breaks included) are dropped from sections, keys and values, and a
// key that would read back as another line ("[...", ";...", with '=') is
// refused. A file is rewritten through a temporary file and a rename, so a
// reader that has it mapped never sees a partial file.
//
// Paths here are the storage's 8-bit texts (1251), turned into file-system
// paths by DiskPath.
#include <string>
#include <string_view>

#include "qzlib/IniText.h"

namespace vaultkeep {

using IniEntry = qz_ini::IniEntry;

class IniFile : public qz_ini::IniText {
 public:
  IniFile() : IniText(std::string(), qz_ini::kStoredFileRules) {}
  // Reads the file. False when it cannot be read; the object is then empty.
  bool Load(const std::string& path);
  // Writes the file (temporary file and rename). False on failure.
  bool Save(const std::string& path) const;
};

// Texts of the files with their control characters dropped.
inline std::string CleanIniText(std::string_view text) { return qz_ini::DropControlCharacters(text); }

// One value read from a file (the empty text when the file, section or key is
// missing), and one value written into it (creating the file when needed).
std::string IniRead(const std::string& path, std::string_view section, std::string_view key);
bool IniWrite(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace vaultkeep
