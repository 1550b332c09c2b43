#pragma once
// The movement time of a train through a station's throat toward a
// neighbouring point, configured per station in section
// "ОтслеживаниеВыходПоГорловине" of the main settings: the key is the
// station code in decimal, the value a comma list read as pairs (point,
// minutes); a trailing single number is ignored. The normalisation of a
// thread takes a longer time between a start and the leaving of the station
// (or between the entering and a stop) as a real stay.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

struct YardNeckTime {
  int32_t point = 0;
  int32_t reserved = 0;
  int32_t minutes = 0;
};

// The table of one game, filled station by station from the settings when
// a station is first asked for.
class YardNeckMoveTime {
 public:
  // Enters the pairs of the station's settings; an entry already present
  // keeps its value. False when the settings hold no value for it.
  bool LoadStation(int32_t station);
  // The entry of (station, point), all zero when there is none.
  YardNeckTime Find(int32_t station, int32_t point) const;
  // The minutes of (station, point), the station's settings read when it
  // has no such entry yet; without one, the station's entry for point 0
  // (any exit). None when no time is configured.
  std::optional<int32_t> MinimumMinutes(int32_t station, int32_t point);
  // Calls `line` with (station, point, minutes) of every entry in order.
  template <typename F>
  void ForEach(F&& line) const {
    for (const auto& [key, value] : table_) line(key.first, key.second, value.minutes);
  }

 private:
  std::optional<int32_t> Lookup(int32_t station, int32_t point);
  std::map<std::pair<int32_t, int32_t>, YardNeckTime> table_;
};
