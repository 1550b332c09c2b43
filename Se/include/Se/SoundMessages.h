#pragma once
// The window messages of the sound elements and the sound window.
#include <cstdint>

// To the main frame: a sound element changed (its reminder is due). wParam
// ((old XOR new) AND 0xFF) * 256 + (new AND 0xFF), lParam the element's
// record address. Both bytes 8 announce the element.
inline constexpr uint32_t kMsgElementSound = 1299;  // WM_USER + 275
// To the sound window: the wave it started has ended (wParam: the number of
// that start).
inline constexpr uint32_t kMsgSoundDone = 1303;
