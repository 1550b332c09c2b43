#pragma once
// Small tests on button and element names that the button code shares.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace buttonnames {

// The name begins with the prefix, letter case ignored (1251 letters too).
inline bool StartsWithNoCase(const std::string& name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return name.size() >= n && plat::EqualNoCase1251(std::string_view(name).substr(0, n), prefix);
}

// The station number that the name's last character carries.
inline int StationOfName(const std::string& name) { return name.empty() ? 0 : static_cast<unsigned char>(name.back()); }

// The word followed by a station suffix.
inline std::string WithSuffix(const char* word, int station) { return std::string(word) + static_cast<char>(station); }

}  // namespace buttonnames
