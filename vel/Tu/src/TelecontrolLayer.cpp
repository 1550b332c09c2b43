// The telecontrol layer over the station windows: active once telecontrol
// has started, in the modes of its parameters. The code-key input of the
// clicks comes with the telecontrol windows; until then the layer takes no
// click and never waits for a release.
#include "Tu/TelecontrolLayer.h"

#include "Tu/TuSystem.h"

TelecontrolLayer& TelecontrolLayer::Instance() {
  static TelecontrolLayer layer;
  return layer;
}
bool TelecontrolLayer::Active() const { return TheTuSystem().ready; }
uint32_t TelecontrolLayer::Mode() const { return TheTuSystem().parameters.Modes(); }
bool TelecontrolLayer::Flag() const { return false; }
void TelecontrolLayer::LeftButtonDown(wl::TWindow&, wl::TPoint) {}
void TelecontrolLayer::LeftButtonUp(wl::TWindow&, wl::TPoint) {}
bool TelecontrolLayer::RightButtonUp(wl::TWindow&, wl::TPoint) { return false; }
