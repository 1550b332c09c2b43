#pragma once
// What a document window tells the frame about itself for the window-state
// store and the window commands: its kind, and for a station window the
// station. The frame finds it on the client window of an MDI child.
#include <cstdint>

#include "wl/types.h"

enum : int32_t { kWsGraph = 1, kWsProtocol = 2, kWsStation700 = 4, kWsStation = 8 };

class WindowStateIdentity {
 public:
  virtual ~WindowStateIdentity() = default;
  // 1 train-graph layout, 2 channel protocol (and traction configuration),
  // 4 or 8 station window.
  virtual int32_t WindowStateKind() const = 0;
  virtual int32_t StationCode() const { return 0; }
  virtual int32_t StationNumber() const { return 0; }
  // A station window's picture size in pixels (0: none).
  virtual wl::TSize NaturalSize() const { return {}; }
  // The train graph's horizontal scale, kept at closing.
  virtual int32_t Scale() const { return 0; }
};
