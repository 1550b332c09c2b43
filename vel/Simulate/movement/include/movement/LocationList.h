#pragma once
// The train location list of the units' event protocol dialog: one line a
// path of the executed train graph, with where its unit stands now or when
// it left the tracked area.
#include <cstdint>
#include <ctime>
#include <string>

// Whether a train number belongs to the selection: a value above 0 or
// below -3 that number, 0 paths without a number, -3 every number, -2 the
// numbers up to 1000 and 6000..7000, -1 the numbers outside 1..999 and
// 6001..6999.
bool TrainNumberSelected(int32_t selection, int32_t number);
// The letters of the train's mark flags in the order 8, 1, 2, 4: "Н", "ВМ",
// "Т", "Д".
std::string TrainMarksText(uint32_t flags);
// The lines of the paths selected whose first event lies in from..to (a
// `to` of 0: no upper bound), each padded to 80 characters before "#" and
// the thread number, then "\n\r".
std::string PeLocationText(int32_t selection, time_t from, time_t to);
