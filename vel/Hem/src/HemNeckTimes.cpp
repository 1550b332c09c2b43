/*
 * Answers how many minutes are set for a point of a station, reading the station's profile list
 * into table_ when a lookup misses. MinimumMinutes falls back on the station's entry for point 0,
 * while Find looks only at what is already loaded.
 */
#include "Hem/HemNeckTimes.h"

#include <string>
#include <vector>

#include "qzlib/profile.h"

bool YardNeckMoveTime::LoadStation(int32_t station) {
  const std::vector<int32_t> list =
      ProfileReadList("ОтслеживаниеВыходПоГорловине", std::to_string(station).c_str());
  // The list holds pairs of point and minutes; an odd last number is dropped, and the first entry
  // for a point wins.
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    table_.try_emplace({station, list[i]}, YardNeckTime{list[i], 0, list[i + 1]});
  return !list.empty();
}

YardNeckTime YardNeckMoveTime::Find(int32_t station, int32_t point) const {
  const auto it = table_.find({station, point});
  return it == table_.end() ? YardNeckTime{} : it->second;
}

std::optional<int32_t> YardNeckMoveTime::Lookup(int32_t station, int32_t point) {
  auto it = table_.find({station, point});
  // A station without settings is read again at every later use.
  if (it == table_.end() && LoadStation(station)) it = table_.find({station, point});
  if (it == table_.end()) return std::nullopt;
  return it->second.minutes;
}

std::optional<int32_t> YardNeckMoveTime::MinimumMinutes(int32_t station, int32_t point) {
  if (std::optional<int32_t> minutes = Lookup(station, point)) return minutes;
  if (point != 0) return Lookup(station, 0);
  return std::nullopt;
}
