// The program's own small INI files, over the shared INI engine.
#include "IniFile.h"

#include <system_error>

namespace {

constexpr qz_ini::IniRules kIniFileRules{
    .unclosedHeaderOpensSection = true,
    .control = qz_ini::ControlText::RefuseLineBreaks,
    .keepKeySpelling = false,
    .newKeyAfterLastEntry = true,
    .blankLineBeforeNewSection = false,
    .keepMissingFinalLineEnd = true,
};

}  // namespace

// Building the text with the rules first lets a missing file still take Set and Flush. The
// error_code overload reports a failing lookup as false rather than throwing, and a folder at the
// path counts as missing.
IniFile::IniFile(std::string path) : path_(std::move(path)), text_(std::string(), kIniFileRules) {
  std::error_code ec;
  exists_ = std::filesystem::is_regular_file(path_, ec);
  // An unreadable file reads as an empty one (Load leaves the text empty).
  if (exists_) text_.Load(path_);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key, size_t limit) const {
  std::optional<std::string> v = text_.Value(section, key);
  // The limit counts bytes: a five-byte value with a limit of 3 keeps its first three.
  if (v && v->size() > limit) v->resize(limit);
  return v;
}

std::string IniFile::Get(std::string_view section, std::string_view key, const char* defaultValue, size_t limit) const {
  auto v = Get(section, key, limit);
  return v ? *v : std::string(defaultValue ? defaultValue : "");
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!text_.Set(section, key, value)) return false;
  changed_ = true;
  return true;
}

bool IniFile::Flush() {
  if (!changed_) return true;
  if (!text_.Save(path_)) return false;
  // Cleared after a successful save, so a failed Flush keeps the change pending for another try.
  changed_ = false;
  exists_ = true;
  return true;
}
