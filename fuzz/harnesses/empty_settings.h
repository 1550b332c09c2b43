#pragma once
// Readers that look station codes up go through the station identity, which
// reads the main settings: harnesses give it an empty settings file once.
#include <cstdint>
#include <string>

#include "Se/StationIdentity.h"
#include "qzlib/profile.h"
#include "read_in_child.h"

inline bool UseEmptySettings() {
  static const bool set = [] {
    const char text[] = "[настройка]\r\n";
    const std::string path = ScratchFile("ambrin.ini", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
    return ProfileSetFile(path.c_str());
  }();
  ResetStationIdentityCaches();
  return set;
}
