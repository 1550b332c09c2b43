#pragma once
// The timetable of the normative train graph: for each timetable train
// (numbers 1..999 and 6001..6999) its arrival and departure second of the
// day at each station where its path stops. Taken in from the graph's
// paths; a train already taken in is not changed by a later path, so the
// timetable only grows within a game. It lives in the game's state.
#include <cstdint>
#include <cstddef>
#include <map>

class Vect_thread;

struct TimetableStop {
  int32_t arrival = 0;    // second of the day; 0 none
  int32_t departure = 0;  // second of the day; 0 none (the train stays)
};

class Timetable {
 public:
  // The timetable of the game in hand.
  static Timetable& Instance();

  // Takes in every path of `paths` whose train is not in the timetable
  // yet: an arrival (ha_STOP) is remembered with its station, a departure
  // (ha_START) enters the stop at its station with the arrival remembered
  // (0 if none) and forgets it; an arrival left without a departure is
  // entered with departure 0.
  void TakeIn(Vect_thread& paths);
  // The stop of train `number` at the station with that ESR code; false
  // when the train or the station is not in it.
  bool Find(int32_t number, int32_t stationCode, TimetableStop& stop) const;
  void Clear() { trains_.clear(); }
  size_t TrainCount() const { return trains_.size(); }

 private:
  std::map<int32_t, std::map<int32_t, TimetableStop>> trains_;
};

// The trains the timetable knows.
bool IsTimetableNumber(int32_t number);
