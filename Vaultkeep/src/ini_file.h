#pragma once
// The storage's description files ("game.ini", "lesson.ini", "right.ini",
// "game_areas.dat", "Participants.ini"...): INI text in Windows-1251.
//
// Reading follows the rules the files were always read by: "[name]" opens a
// section, ';' starts a comment line, other lines are "key=value"; names are
// matched without regard to case (Cyrillic included) and the first of
// duplicated names wins; names and values are trimmed and lose one pair of
// enclosing quotes.
//
// Writing never lets a text forge a line or a section: control characters
// (line breaks included) are dropped from sections, keys and values, and a
// key that would read back as another line ("[...", ";...", with '=') is
// refused. A file is rewritten through a temporary file and a rename, so a
// reader that has it mapped never sees a partial file.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaultkeep {

struct IniEntry {
  std::string key;
  std::string value;
  bool hasEquals = true;  // false for a line that holds no '='
};

class IniFile {
 public:
  IniFile() = default;
  // Reads the file (path in 1251). False when it cannot be read; the object
  // is then empty.
  bool Load(const std::string& path);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // The entries of the first matching section in file order (comments and
  // blank lines left out); nothing when the section is missing.
  std::optional<std::vector<IniEntry>> Section(std::string_view section) const;

  // False when the key cannot be written safely (see above).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Replaces the whole section (or adds it at the end) by these entries.
  bool ReplaceSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

  // Writes the file (temporary file and rename). False on failure.
  bool Save(const std::string& path) const;

 private:
  struct Line {
    std::string text;  // without the line ending
  };
  int FindSection(std::string_view section) const;
  int SectionEnd(int header) const;
  int FindKey(int header, std::string_view key) const;

  std::vector<Line> lines_;
};

// Texts of the files with their control characters dropped.
std::string CleanIniText(std::string_view text);

// One value read from a file (the empty text when the file, section or key is
// missing), and one value written into it (creating the file when needed).
std::string IniRead(const std::string& path, std::string_view section, std::string_view key);
bool IniWrite(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace vaultkeep
