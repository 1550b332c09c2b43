#pragma once
// The notice that a train stopped at the border of an approach, in front of
// the station's home signal.
#include <cstdint>

struct StopNoticeRecord {
  uint32_t unit = 0;
  uint32_t element = 0;  // the signal's master, or the element ahead of the unit's head
  int32_t stationCode = 0;

  // Fills the record for the unit and the signal (0 none); all 0 unless the
  // unit and the signal pass the notice's tests.
  void Build(uint32_t unitAddress, uint32_t signal);
};

// The modeless span-entrance notice dialog under the main window's client.
void OpenSpanEntranceNotice(const StopNoticeRecord& record);
