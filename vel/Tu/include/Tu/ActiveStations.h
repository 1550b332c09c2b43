#pragma once
// The stations whose field data are arriving: one bit per station number
// (1..255) in 32 bytes, bit n % 8 of byte n / 8. The channel layer writes the
// active set; the acknowledged set follows it one change at a time as the
// rest of the program takes the changes (TakeStationActivityChange). Both are
// per game and start all clear until the loading pass calls
// SetAllStationsActive. Readers on other threads see each bit either old or
// new (the bytes are atomic).
#include <cstdint>

// Which of the two sets a question is about.
enum class ActivitySet { Acknowledged, Active };

// Sets or clears the station's bit in the active set. A number outside
// 1..255 changes nothing and writes one error-log line.
void SetStationActive(int32_t stationNumber, bool active);

// Whether the station's bit is set in the set (the acknowledged one unless
// told otherwise). A number outside 1..255 answers false and logs a line.
bool IsStationActive(int stationNumber, ActivitySet set = ActivitySet::Acknowledged);
// The same question about a 32-byte set that the caller holds.
bool IsStationActive(int stationNumber, const uint8_t (&set)[32]);

// The lowest station whose bit differs between the sets in the asked
// direction (set in the active and clear in the acknowledged set when
// `becameActive`, the reverse otherwise); copies that one bit into the
// acknowledged set and returns the number, or -1 when there is none.
int TakeStationActivityChange(bool becameActive);

// Every station active in both sets: no change pending.
void SetAllStationsActive();
