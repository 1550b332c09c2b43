#pragma once
// The one INI engine of the program: the bytes of one INI file (Windows-1251
// text), split into lines, with lookups and edits that leave every other byte
// of the file as it was. The settings layer (qzlib/profile.h) reads and
// writes the main settings file through it; the component libraries use it
// for their description files.
//
// Reading rules (those the files have always been read by):
// - "[name]" opens a section; lines beginning with ';' are comments; other
//   non-blank lines are entries "key=value" (a line without '=' is a key with
//   an empty value); entries before the first section belong to none.
// - Names and values are trimmed of blanks and tabs; a value enclosed in a
//   pair of double or single quotes loses them.
// - Names compare without regard to case (Windows-1251, Cyrillic included);
//   the names asked for are trimmed as the stored ones are. Of duplicated
//   sections or keys the first wins for lookups and edits; the name lists
//   show every occurrence.
//
// Writing never lets a text forge a line or a section: a text holding a line
// break is refused or has its control characters dropped (IniRules::control),
// a ']' cannot end a section name early, and a key that would read back as
// another line (empty, "[...", ";...", or holding '=') is refused. A refused
// edit changes nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz_ini {

struct IniEntry {
  std::string key;
  std::string value;
  bool hasEquals = true;  // false for a line that holds no '='
};

// What a written text may hold.
enum class ControlText {
  // A section, key or value holding '\r' or '\n' is refused; a section name
  // holding ']' too.
  RefuseLineBreaks,
  // Control characters (below 0x20, and 0x7F) are dropped from sections, keys
  // and values, and ']' from section names; what is left is written.
  DropControlCharacters,
};

// The differences between the kinds of INI files the program keeps. Each one
// is relied on by the files' users (their tests pin the bytes written).
struct IniRules {
  // Reading: a "[name" line without its ']' opens the section "name";
  // otherwise it is an entry.
  bool unclosedHeaderOpensSection = true;

  ControlText control = ControlText::RefuseLineBreaks;
  // A key found keeps its own spelling and the blanks before its '=', and
  // only its value is replaced; otherwise the whole line becomes
  // "key=value" with the caller's spelling of the key.
  bool keepKeySpelling = true;
  // A new key goes after the section's last entry, before the blank and
  // comment lines that separate it from the next section; otherwise after
  // the section's last non-blank line (comments included).
  bool newKeyAfterLastEntry = true;
  // An added section is set off from a non-blank last line by a blank line.
  bool blankLineBeforeNewSection = true;
  // A key added after a last line that has no line ending becomes the new
  // unterminated last line; otherwise both lines end with a line ending.
  bool keepMissingFinalLineEnd = true;
};

// Not inline on purpose: an inline variable is a unique symbol of every
// component library that uses it, and such a library can no longer be
// unloaded. These are copied per translation unit instead.
//
// The main settings file (qzlib/profile.h).
constexpr IniRules kSettingsFileRules{};
// The description files of the storage of polygons, lessons and games
// ("game.ini", "lesson.ini", "right.ini", "game_areas.dat", ...).
constexpr IniRules kStoredFileRules{
    .unclosedHeaderOpensSection = false,
    .control = ControlText::DropControlCharacters,
    .keepKeySpelling = false,
    .newKeyAfterLastEntry = false,
    .blankLineBeforeNewSection = false,
    .keepMissingFinalLineEnd = false,
};

// How Save treats a path that is a symbolic link.
enum class LinkPolicy {
  // The rename replaces the path itself; the new file gets mode 0644. For
  // files in folders the program owns: a planted link cannot redirect the
  // write.
  Replace,
  // The link's target is rewritten and keeps its permissions (a settings
  // file the user points at).
  Follow,
};

class IniText {
 public:
  explicit IniText(std::string bytes = {}, const IniRules& rules = kSettingsFileRules);

  // Reads the file. False (errno set) when it cannot be read; the text is
  // then empty. The rules stay.
  bool Load(const std::filesystem::path& path);
  // Replaces the file by the text through a temporary file and a rename, so
  // that a reader (or a mapper) sees either the old file or the new one.
  bool Save(const std::filesystem::path& path, LinkPolicy links = LinkPolicy::Replace) const;

  // The value of the first matching key in the first matching section.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Every section name in file order.
  std::vector<std::string> SectionNames() const;
  // Every key name of the first matching section, in file order.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The entries of the first matching section in file order (comments and
  // blank lines left out); nothing when the section is missing.
  std::optional<std::vector<IniEntry>> Section(std::string_view section) const;

  // Sets the key's value: replaces the value of the existing line, or adds
  // the key to its section, or adds the section at the end of the file. New
  // lines take the file's line ending ("\r\n" for a file without one). False
  // when a text cannot be written safely (see above).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Replaces the entries and comments of the first matching section (or adds
  // the section at the end) by these entries; the blank lines after them
  // stay. False, and nothing changed, when any text cannot be written safely.
  bool ReplaceSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
  // Remove the first matching key's line, or the first matching section with
  // every line up to the next section. False when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  const std::string& Bytes() const { return bytes_; }
  const IniRules& Rules() const { return rules_; }

 private:
  enum class Kind { Other, Section, Entry };
  struct Line {
    size_t begin = 0;   // first byte of the line
    size_t end = 0;     // end of its text, before "\r\n" or "\n"
    size_t next = 0;    // first byte of the next line
    size_t equals = 0;  // offset of '=' in an entry, or `end`
    Kind kind = Kind::Other;
    std::string name;
  };

  void Parse();
  bool Blank(const Line& line) const;
  bool Terminated(const Line& line) const { return line.next > line.end; }
  std::string ValueOf(const Line& line) const;
  // Index of the first matching section's header line, or -1.
  int FindSection(std::string_view section) const;
  // Index of the header line after this section's lines (or the line count).
  size_t SectionEnd(int header) const;
  // Index of the first matching entry between the header and the next one.
  int FindKey(int header, std::string_view key) const;
  std::string LineEnding() const;
  // The texts as they may be written, or false when they are refused.
  bool WritableSection(std::string_view section, std::string& out) const;
  // `line` is "name=value".
  bool WritableEntry(std::string_view key, std::string_view value, std::string& name, std::string& line) const;
  // Completes a last line that ends in a bare '\r' before lines are added.
  void EndBareCarriageReturn();
  // Adds lines after line `after`, or a section with them at the end.
  void InsertAfter(size_t after, const std::vector<std::string>& lines);
  void AppendSection(const std::string& section, const std::vector<std::string>& lines);

  std::string bytes_;
  IniRules rules_;
  std::vector<Line> lines_;
};

// The text with its control characters (below 0x20, and 0x7F) dropped.
std::string DropControlCharacters(std::string_view text);

// One value of a file: nothing when the file, the section or the key is
// missing.
std::optional<std::string> ReadIniValue(const std::filesystem::path& path, std::string_view section,
                                        std::string_view key, const IniRules& rules = kSettingsFileRules);
// One value written into a file (created when missing) and the file replaced
// atomically. False when the file exists but cannot be read (it is not
// replaced by a file holding only this key), when the text is refused, or
// when the file cannot be written.
bool WriteIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::string_view value, const IniRules& rules = kSettingsFileRules,
                   LinkPolicy links = LinkPolicy::Replace);

}  // namespace qz_ini
