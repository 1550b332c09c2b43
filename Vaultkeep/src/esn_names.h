#pragma once
// The station-name file esn_nam.xml: names of stations by ESR code and
// language.
#include <cstdint>
#include <map>
#include <string>

namespace vaultkeep {

struct EsnStation {
  std::map<int, std::string> names;  // language id -> name in the system's 8-bit code page
};
using EsnNames = std::map<int32_t, EsnStation>;

// Loads the file; one that cannot be loaded gives an empty collection.
// <ESN_name><station ESR="..."><name code_page="25">UTF-8</name>...; the
// first name of each language is kept; stations of equal code are merged.
void ReadEsnNames(const std::string& path, EsnNames& names);
// The name of that language cut to `length` - 1 bytes; false for an unknown
// code; a station without a name in the language leaves `out` unchanged.
bool LookupStationName(const EsnNames& names, int32_t esr, std::string& out, size_t length, int language);

}  // namespace vaultkeep
