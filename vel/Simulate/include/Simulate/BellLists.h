#pragma once
// The bell list of the switch bursts, as the station elements call it: a
// switch that loses its position at a station adds a reason for the
// station's bell, one that gets it back removes one.
#include <cstdint>

class COocBellList {
 public:
  // The list, created on first use.
  static COocBellList& Instance();
  void AddReasonAt(int32_t stationNumber);
  void RemoveReasonAt(int32_t stationNumber);
};
