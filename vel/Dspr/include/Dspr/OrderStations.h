#pragma once
// What the order dialog does to the order text when the dispatcher picks a
// station of its station list: the station's name in front of every "?",
// and after the recipients marker the duty officer of that station, or of
// every station for the entry of all stations, before the marker's ">".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The station list's last entry, standing for all its stations.
inline constexpr uint32_t kTextAllStationsEntry = 13922;

struct StationInsertion {
  std::string text;
  // The names put in front of the "?" marks (start, length in `text`),
  // painted in the field colour.
  std::vector<std::pair<size_t, size_t>> names;
  // The duty officers went in after the marker (the text was coloured
  // afresh).
  bool officersInserted = false;
  // The entry of all stations was chosen and its officers inserted: the
  // dialog's switch of the left pane is disabled.
  bool allStations = false;
};

// `chosen`: the station list's text of the chosen row (at most 47
// characters count). `officerOf` gives a station's duty officer with
// initials (none: the station has none); it is empty when the duty-shift
// wrapper could not be initialised. `codeOf` gives the code of a station
// name (0: none).
StationInsertion InsertChosenStation(std::string_view text, std::string_view chosen, std::string_view marker,
                                     std::string_view allStationsEntry, const std::vector<int32_t>& stations,
                                     const std::function<int32_t(std::string_view)>& codeOf,
                                     const std::function<std::optional<std::string>(int32_t)>& officerOf);

// A station's duty officer with initials as the duty-shift component
// answers it, through a wrapper made and initialised now (`silent` 0: its
// boxes when that fails); empty when it cannot be initialised.
std::function<std::optional<std::string>(int32_t)> DutyShiftOfficers(int32_t silent);

// The current and the previous dispatcher with initials for the template
// codes; empty names when the component has none or cannot be reached.
struct DutyShiftDispatchers {
  std::string current, previous;
};
DutyShiftDispatchers CurrentDutyShiftDispatchers(int32_t silent);
