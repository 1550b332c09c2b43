#pragma once
// One value of an INI file written the way the Windows private-profile write
// does it, for the description files that travel with stored games.
#include <filesystem>
#include <string>

namespace tallyhold {

// Sets `key` in `section` of the file at `path` (created when missing): the
// first key of that name in the first section of that name (names compared
// without regard to case, Cyrillic included) gets the value; a missing key
// is added at the end of its section, a missing section at the end of the
// file. Every other line stays byte for byte. The file is replaced
// atomically. False when it cannot be read or written, or when a text holds
// a line break.
bool WriteProfileValue(const std::filesystem::path& path, const std::string& section, const std::string& key,
                       const std::string& value);

}  // namespace tallyhold
