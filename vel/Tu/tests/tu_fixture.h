#pragma once
// Command records and station tables made for the telecontrol tests.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Tu/TuSystem.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace tutest {

inline TuCommand Command(int32_t number, const char* name) {
  TuCommand c = NewTuCommand();
  c.number = number;
  std::memcpy(c.name, name, std::min(std::strlen(name), sizeof c.name));
  return c;
}

inline TuCommand Coded(int32_t number, const char* name, std::initializer_list<uint8_t> code) {
  TuCommand c = Command(number, name);
  size_t i = 0;
  for (uint8_t b : code) c.code[i++] = b;
  return c;
}

inline std::string Table(const std::vector<TuCommand>& commands) {
  std::string bytes;
  for (const TuCommand& c : commands) bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
  return bytes;
}

inline TuStationSource Station(const char* name, int16_t number, const std::vector<TuCommand>& commands,
                               const std::string& pool) {
  TuStationSource s;
  std::strncpy(s.entry.name, name, sizeof s.entry.name - 1);
  s.entry.station = number;
  s.commands = Table(commands);
  s.textPool = pool;
  return s;
}

// Makes `settings` (1251) the main settings file, written into `folder`.
inline bool UseSettings(const testsupport::TempFolder& folder, const std::string& settings) {
  return ProfileSetFile(folder.Write("ambrin.ini", settings).c_str());
}

}  // namespace tutest
