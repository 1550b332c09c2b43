// The hauls of the layout file: each section "перегон <first> <second>"
// names the two end objects of a haul, and its keys 1, 2, ... the block
// signals between consecutive tracks of it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Layout/LayoutHardware.h"
#include "Layout/LayoutHauls.h"
#include "Se/Adjacency.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"

namespace {

constexpr size_t kSectionNamesLimit = 1024, kValueLimit = 255;
constexpr size_t kLongestName = 12, kLongestUsable = 13;
// A haul longer than this is a loop in the adjacency, not a haul.
constexpr int kMostTracks = 1000;

// "name(station)" at `at`, blanks and "-" before it skipped; 0 when it does
// not read or names no object.
recstore::DbAddr QualifiedObject(const std::string& text, size_t& at, int& station) {
  at = text.find_first_not_of(" \t-", at);
  if (at == std::string::npos) return 0;
  const size_t open = text.find('(', at), close = text.find(')', at);
  if (open == std::string::npos || close == std::string::npos || close < open || open == at) return 0;
  const std::string name = text.substr(at, open - at);
  const std::string number = text.substr(open + 1, close - open - 1);
  at = close + 1;
  if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos) return 0;
  station = std::stoi(number);
  if (station < 1 || station > 255) return 0;
  return FindObjectRecordByName(name + static_cast<char>(station));
}

// The tracks from `first` into the haul up to `second` (both included), or
// none when the haul is described from its wrong end.
bool WalkHaul(recstore::DbAddr first, recstore::DbAddr second, const std::string& rest, std::vector<recstore::DbAddr>& out) {
  const NeighbourPair n = AdjacencyNeighbours(first);
  const bool a = n.first != 0 && o_base(n.first).IsTrackApproach();
  const bool b = n.second != 0 && o_base(n.second).IsTrackApproach();
  if (a && b) {
    LogError("перегон %s описан не сначала", rest.c_str());
    return false;
  }
  recstore::DbAddr next = a ? n.first : n.second;
  out = {first};
  recstore::DbAddr previous = first;
  while (next != 0 && next != second && static_cast<int>(out.size()) < kMostTracks) {
    out.push_back(next);
    const recstore::DbAddr after = AdjacencyNext(previous, next);
    previous = next;
    next = after;
  }
  out.push_back(second);
  return true;
}

}  // namespace

void GenerateHauls() {
  const std::string path = LayoutDescriptionPath();
  if (path.empty()) return;
  qz_ini::IniText ini;
  const std::filesystem::path file = std::filesystem::u8path(AnsiToUtf8(path));
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || !ini.Load(file)) return;
  const std::string prefix = "перегон";
  size_t listed = 0;
  for (const std::string& section : ini.SectionNames()) {
    listed += section.size() + 1;
    if (listed > kSectionNamesLimit) break;
    if (section.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = section.substr(prefix.size());
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(" \t")));
    size_t at = 0;
    int firstStation = 0, secondStation = 0;
    const recstore::DbAddr first = QualifiedObject(rest, at, firstStation);
    const recstore::DbAddr second = first != 0 ? QualifiedObject(rest, at, secondStation) : 0;
    if (first == 0 || second == 0) {
      LogError("неправильно описан перегон %s", rest.c_str());
      continue;
    }
    std::vector<recstore::DbAddr> tracks;
    if (!WalkHaul(first, second, rest, tracks)) continue;
    for (size_t h = 1; h < tracks.size(); ++h) {
      std::string line = ini.Value(section, std::to_string(h)).value_or("");
      if (line.empty()) continue;
      line.resize(std::min(line.size(), kValueLimit));
      const char stationByte = static_cast<char>(o_base(tracks[h - 1]).StationNumber());
      std::string name;
      for (size_t n = h;; ++n) {
        char text[48];
        std::snprintf(text, sizeof text, "%d_%d_%d%c", firstStation, secondStation, static_cast<int>(n), stationByte);
        name = text;
        if (name.size() > kLongestName || FindObjectRecordByName(name) == 0) break;
      }
      if (name.size() > kLongestUsable) {
        LogError("для объекта перегона %s, не сгенерировать имя. обратитесь к разработчикам", rest.c_str());
        continue;
      }
      // The station-element model offers no creation of a route signal
      // object here, so no record is made, and the layout file is written
      // only for a record that was made: nothing more to do for the pair.
    }
  }
}
