#pragma once
// Whether an operator at this workstation may operate a station: what the
// station windows, the train graph and the fault windows ask before they
// let an operator act.
#include <cstdint>

// Station number 1 .. station count; any other number is no station and is
// never controlled. On a pupil's workstation with a client table: whether
// its own row (entry 0) holds direct or dispatcher control of the station
// (a right handed over keeps only the view). Otherwise, on the server no
// pupil's row may control the station, and the station's role flags must
// fit its control mode (RoleFlagsFitControlMode).
bool HasControlRights(int32_t stationNumber);

// The rule of the post against the control mode: role flag 0x02 with mode
// 2 ("РУ"/"АУ"), or role flag 0x01 with mode 3 ("ДУ"); mode 1 ("СУ") and
// any other never.
bool RoleFlagsFitControlMode(int32_t roleFlags, int32_t controlMode);
