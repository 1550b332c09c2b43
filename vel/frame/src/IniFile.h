#pragma once
// A small INI file of the program's own (not the main settings file): read
// whole, values looked up by section and key (names without regard to case,
// 1251 Cyrillic included), values set in place so that every other byte of
// the file stays as it was, and written back through a temporary file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
 public:
  // Reads the file; a missing file is an empty one.
  explicit IniFile(std::string path);
  bool Exists() const { return exists_; }
  // The trimmed value (one pair of enclosing quotes removed), at most
  // `limit` characters; none when the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key, size_t limit = 1023) const;
  std::string Get(std::string_view section, std::string_view key, const char* defaultValue, size_t limit) const;
  // Replaces the key's value, or adds the key at the end of its section,
  // or the section at the end of the file.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Writes the file when something was set; false when it cannot be written.
  bool Flush();
  const std::string& Bytes() const { return bytes_; }

 private:
  struct Line {
    size_t begin, end, next;  // text [begin, end), next line at `next`
    bool section;
    std::string name;         // section or key name
    size_t valueBegin;        // entries: after '='
  };
  void Parse();
  int FindSection(std::string_view section) const;
  int FindKey(int header, std::string_view key) const;

  std::string path_;
  std::string bytes_;
  std::vector<Line> lines_;
  bool exists_ = false;
  bool changed_ = false;
};
