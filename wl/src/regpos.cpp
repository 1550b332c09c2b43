// Window placements under their own registry keys.
#include "wl/regpos.h"

#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "wl/geometry.h"
#include "wl/mdi.h"

using wl::TRect;

namespace {

// The registry holds the number unsigned, and the cast brings the sign back: 0xFFFFFFFF reads as
// -1. On failure `out` keeps the caller's value.
bool ReadSigned(const plat::RegKey& key, const char* name, int32_t& out) {
  uint32_t v = 0;
  if (key.GetDword(name, v) != plat::RegOk) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The window's key when it exists; nothing is created.
bool OpenExisting(const std::string& path, plat::RegKey& key) {
  return plat::RegKey::Open(plat::RegHive::LocalMachine, path, key) == plat::RegOk;
}

}  // namespace

// The two parts are joined as they are, with no separator added between them.
TRegPosSaveWindow::TRegPosSaveWindow(const char* keyName, const char* root, bool keepSize)
    : keyPath_(std::string(root ? root : kVelRegistryRoot) + (keyName ? keyName : "")), keepSize_(keepSize) {}

TRegPosSaveWindow::~TRegPosSaveWindow() = default;

void TRegPosSaveWindow::SetupWindow() {
  plat::RegKey key;
  int32_t x = 0, y = 0, w = -1, h = -1;
  // Pos.X decides whether a placement is stored at all: without it the window stays where it was
  // created.
  if (!OpenExisting(keyPath_, key) || !ReadSigned(key, "Pos.X", x)) return;
  TRect current = GetWindowRect();
  if (!ReadSigned(key, "Pos.Y", y)) y = current.top;
  // A key written with the position only, or by hand without a size,
  // keeps the window's own size.
  if (!ReadSigned(key, "Size.W", w) || !ReadSigned(key, "Size.H", h)) w = h = -1;
  int sw = wl::GetSystemMetrics(wl::SM_CXSCREEN), sh = wl::GetSystemMetrics(wl::SM_CYSCREEN);
  TRect target;
  if (w >= 0 && h >= 0) {
    // Only the right and bottom edges are pulled in here. On a screen 1920 wide, x = 1800 with w =
    // 400 becomes 1520; a window wider than the screen gets a negative x, which goes on to
    // FitWindowToDesktop.
    if (x + w > sw) x = sw - w;
    if (y + h > sh) y = sh - h;
    target = TRect(x, y, x + w, y + h);
  } else {
    if (x + current.Width() > sw) x = sw - current.Width();
    if (y + current.Height() > sh) y = sh - current.Height();
    target = current;
    target.MoveTo(x, y);
  }
  FitWindowToDesktop(this, &target);
}

void TRegPosSaveWindow::Destroy(int) {
  // The creation attributes follow the window's last place.
  if (IsWindow()) {
    TRect r = GetWindowRect();
    Attr.X = r.left;
    Attr.Y = r.top;
    Attr.W = r.Width();
    Attr.H = r.Height();
  }
  plat::RegKey key;
  // The placement is saved only under a key that already exists.
  if (!OpenExisting(keyPath_, key)) return;
  key.SetDword("Pos.X", static_cast<uint32_t>(Attr.X));
  key.SetDword("Pos.Y", static_cast<uint32_t>(Attr.Y));
  // Without keepSize_ a size of -1 is stored, which SetupWindow reads back as "keep the window's
  // own size".
  key.SetDword("Size.W", static_cast<uint32_t>(keepSize_ ? Attr.W : -1));
  key.SetDword("Size.H", static_cast<uint32_t>(keepSize_ ? Attr.H : -1));
}

// A missing value is created with the default and read back, so it then shows up in the registry.
// Any failure yields the default. The result is the low byte alone: 256 comes back as 0.
uint8_t TRegPosSaveWindow::ReadOption(const char* valueName, uint32_t defaultValue) {
  plat::RegKey key;
  if (!OpenExisting(keyPath_, key)) return static_cast<uint8_t>(defaultValue);
  uint32_t v = 0;
  if (key.GetDword(valueName, v) != plat::RegOk) {
    if (key.SetDword(valueName, defaultValue) != plat::RegOk) return static_cast<uint8_t>(defaultValue);
    if (key.GetDword(valueName, v) != plat::RegOk) return static_cast<uint8_t>(defaultValue);
  }
  return static_cast<uint8_t>(v & 0xFF);
}

// Returns the registry's status; an absent key is reported, not created.
long TRegPosSaveWindow::WriteOption(const char* valueName, uint32_t value) {
  plat::RegKey key;
  if (!OpenExisting(keyPath_, key)) return plat::RegFileNotFound;
  return key.SetDword(valueName, value);
}

