#pragma once
// The INI engine under the settings layer: the bytes of one settings file,
// split into lines, with lookups and an in-place edit that leaves every other
// byte of the file as it was.
//
// Rules (those of the settings files the system has always read):
// - "[name]" opens a section; lines beginning with ';' are comments; other
//   non-blank lines are entries "key=value" (a line without '=' is a key with
//   an empty value); entries before the first section belong to none.
// - Names and values are trimmed of blanks and tabs; a value enclosed in a
//   pair of double or single quotes loses them.
// - Names compare without regard to case (Windows-1251, Cyrillic included);
//   of duplicated sections or keys the first wins for lookups, and the name
//   lists show every occurrence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz_ini {

class IniText {
 public:
  explicit IniText(std::string bytes);

  // The value of the first matching key in the first matching section.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Every section name in file order.
  std::vector<std::string> SectionNames() const;
  // Every key name of the first matching section, in file order.
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Sets the key's value: replaces the value of the existing line, or adds
  // the key at the end of its section, or adds the section at the end of the
  // file. The file's line ending is used for new lines.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Bytes() const { return bytes_; }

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
  // Index of the first matching section's header line, or -1.
  int FindSection(std::string_view section) const;
  // Index of the first matching entry between the header and the next one.
  int FindKey(int header, std::string_view key) const;
  std::string LineEnding() const;

  std::string bytes_;
  std::vector<Line> lines_;
};

}  // namespace qz_ini
