#include "ini_file.h"

#include "storage_paths.h"

namespace vaultkeep {

// An empty path names no file: it reads as a missing one.
bool IniFile::Load(const std::string& path) { return IniText::Load(DiskPath(path)); }

bool IniFile::Save(const std::string& path) const { return !path.empty() && IniText::Save(DiskPath(path)); }

std::string IniRead(const std::string& path, std::string_view section, std::string_view key) {
  if (path.empty()) return {};
  return qz_ini::ReadIniValue(DiskPath(path), section, key, qz_ini::kStoredFileRules).value_or(std::string());
}

bool IniWrite(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  return !path.empty() && qz_ini::WriteIniValue(DiskPath(path), section, key, value, qz_ini::kStoredFileRules);
}

}  // namespace vaultkeep
