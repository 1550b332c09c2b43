#pragma once
// Command records and station tables made for the telecontrol tests.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "Tu/TuSystem.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace tutest {

// What a test's road pressed: the command's text (ending in its press
// byte) and the press, in the order pressed; the sink below records them.
struct TextPress {
  std::string text;
  int press;
  bool operator==(const TextPress&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TextPress& p) {
  return out << "{" << p.text.substr(0, p.text.size() - 1) << " " << p.press << "}";
}
inline std::vector<TextPress>& TextPresses() {
  static std::vector<TextPress> pressed;
  return pressed;
}
inline const char* TextPressSink(uint8_t*, uint32_t, const char* text, int press, int, int, int) {
  TextPresses().push_back({text, press});
  return nullptr;
}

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
