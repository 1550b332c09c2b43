#pragma once
// What the networking layer tells the windows above it when the rights on
// stations may have changed: an interface of its own that the start-up sets
// once (InstallStationRightsNotices, Trn_window/StationHeirs.h). Reaching
// it before then is the fatal stop.
#include <cstdint>

class StationRightsNotices {
 public:
  virtual ~StationRightsNotices() = default;
  // A station's slice set the control mode of the stations of
  // `stationCode` (a pupil's exchange step).
  virtual void ControlModeSet(int32_t stationCode, int32_t controlMode) = 0;
  // This workstation's rights were reloaded (the server's client
  // information on a pupil): every station may have changed.
  virtual void RightsReloaded() = 0;
};

// Installs the implementation (null uninstalls it).
void SetStationRightsNotices(StationRightsNotices* notices);
bool StationRightsNoticesInstalled();
// The installed implementation; the fatal stop when there is none.
StationRightsNotices& TheStationRightsNotices();
