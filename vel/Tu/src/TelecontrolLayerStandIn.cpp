// Stand-in of the telecontrol layer: inactive, no flag, takes no click.
#include "Tu/TelecontrolLayer.h"

TelecontrolLayer& TelecontrolLayer::Instance() {
  static TelecontrolLayer layer;
  return layer;
}
bool TelecontrolLayer::Active() const { return false; }
uint32_t TelecontrolLayer::Mode() const { return 0; }
bool TelecontrolLayer::Flag() const { return false; }
void TelecontrolLayer::LeftButtonDown(wl::TWindow&, wl::TPoint) {}
void TelecontrolLayer::LeftButtonUp(wl::TWindow&, wl::TPoint) {}
bool TelecontrolLayer::RightButtonUp(wl::TWindow&, wl::TPoint) { return false; }
