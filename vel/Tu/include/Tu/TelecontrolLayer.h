#pragma once
// The telecontrol layer over the station windows: the workstation's
// telecontrol state and its handlers, which a station window calls before
// its own handling of the mouse. It is active once telecontrol has started
// and its mode is that of the telecontrol parameters; its flag is set while
// telecontrol by mouse is on, and then the left clicks of a station window
// that is a TuStationView are code keys (Tu/TuStationInput.h).
#include <cstdint>

#include "wl/types.h"

namespace wl {
class TWindow;
}

class TelecontrolLayer {
 public:
  static TelecontrolLayer& Instance();
  bool Active() const;
  // The layer's mode bits (mode n is bit n - 1); the bit 0x20 (mode 6) lets
  // it take left presses.
  uint32_t Mode() const;
  // Set while the layer takes the release of a left press.
  bool Flag() const;
  void LeftButtonDown(wl::TWindow& window, wl::TPoint point);
  void LeftButtonUp(wl::TWindow& window, wl::TPoint point);
  // True when the layer took the right release.
  bool RightButtonUp(wl::TWindow& window, wl::TPoint point);
  // A key of a station window (a virtual key); true when the layer took
  // it. F7 opens the window's default telecontrol window.
  bool KeyDown(wl::TWindow& window, unsigned key);
  static constexpr unsigned kDefaultWindowKey = 0x76;  // F7
};
