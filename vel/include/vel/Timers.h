#pragma once
// The timers of the MDI client, shared by the frame that owns them and the
// main tick that they drive.

// Timer 1: the main tick, every 70 ms.
inline constexpr unsigned kMainTimerId = 1;
inline constexpr unsigned kMainTimerPeriodMs = 70;
// Timer 17: the LocoNet clock poll.
inline constexpr unsigned kLocoNetTimerId = 17;
