#pragma once
// A small INI file of the program's own (not the main settings file), such as
// the window-state file: read whole, values looked up by section and key
// (names without regard to case, 1251 Cyrillic included), values set in place
// so that every other byte of the file stays as it was, and written back
// through a temporary file. A thin holder of the shared INI engine
// (qzlib/IniText.h) with the rules these files were always kept by: the
// stored files' ones, except that a "[name" line without its ']' opens a
// section, a new key goes right after the section's last entry, a key added
// after an unterminated last line leaves it unterminated, and a text holding
// a line break is refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qzlib/IniText.h"

class IniFile {
 public:
  // Reads the file (a UTF-8 path); a missing file is an empty one.
  explicit IniFile(std::string path);
  bool Exists() const { return exists_; }
  // The trimmed value (one pair of enclosing quotes removed), at most
  // `limit` characters; none when the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key, size_t limit = 1023) const;
  std::string Get(std::string_view section, std::string_view key, const char* defaultValue, size_t limit) const;
  // Replaces the key's value, or adds the key after the last entry of its
  // section, or the section at the end of the file. False, and nothing
  // changed, when a text would forge a line (see qzlib/IniText.h).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Writes the file when something was set; false when it cannot be written.
  bool Flush();
  const std::string& Bytes() const { return text_.Bytes(); }

 private:
  std::filesystem::path path_;
  qz_ini::IniText text_;
  bool exists_ = false;
  bool changed_ = false;
};
