#pragma once
// A window base that keeps a window's position and size under its own key
// below "SOFTWARE\Ambrin\VEL" in the machine part of the registry. The key
// is never created here: without it nothing is kept. It is mixed in beside
// a dialog or frame base, whose SetupWindow and Destroy the derived window
// calls beside these. GUI thread only.
#include <cstdint>
#include <string>

#include "wl/window.h"

inline constexpr const char* kVelRegistryRoot = "SOFTWARE\\Ambrin\\VEL";

class TRegPosSaveWindow : virtual public wl::TWindow {
 public:
  // Key path = (root, or "SOFTWARE\Ambrin\VEL" when none) followed by the
  // key name, which therefore begins with a backslash. Without keepSize
  // only the position is kept (the size values are written as -1).
  TRegPosSaveWindow(const char* keyName, const char* root = nullptr, bool keepSize = true);
  ~TRegPosSaveWindow() override;

  // Restores the placement; the derived window calls it beside its window
  // base's SetupWindow.
  void SetupWindow() override;
  // Stores the placement; the derived window calls it beside its window
  // base's Destroy.
  void Destroy(int retVal = 0) override;

  // The low byte of a DWORD option kept in the same key; a missing value
  // is written with the default first. The default when the key is missing.
  uint8_t ReadOption(const char* valueName, uint32_t defaultValue);
  long WriteOption(const char* valueName, uint32_t value);
  const std::string& KeyPath() const { return keyPath_; }

 private:
  std::string keyPath_;
  bool keepSize_;
};
