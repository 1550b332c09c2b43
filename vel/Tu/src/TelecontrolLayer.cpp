// The telecontrol layer over the station windows: active once telecontrol
// has started, in the modes of its parameters. With telecontrol by mouse
// (option 27) the release of a left click on a station picture is a code
// key; in mode 6 the press is one too (it shows what the release will do).
#include "Tu/TelecontrolLayer.h"

#include "Tu/TuMenus.h"
#include "Tu/TuStationInput.h"
#include "Tu/TuSystem.h"
#include "wl/window.h"

TelecontrolLayer& TelecontrolLayer::Instance() {
  static TelecontrolLayer layer;
  return layer;
}
bool TelecontrolLayer::Active() const { return TheTuSystem().ready; }
uint32_t TelecontrolLayer::Mode() const { return TheTuSystem().parameters.Modes(); }
bool TelecontrolLayer::Flag() const {
  const TuSystem& system = TheTuSystem();
  return system.ready && system.OptionOn(kTuOptMouseControl);
}
void TelecontrolLayer::LeftButtonDown(wl::TWindow& window, wl::TPoint) {
  if (auto* view = dynamic_cast<TuStationView*>(&window)) TuStationClick(*view, 0);
}
void TelecontrolLayer::LeftButtonUp(wl::TWindow& window, wl::TPoint point) {
  auto* view = dynamic_cast<TuStationView*>(&window);
  if (!view) return;
  // The lowest strip of the window is the object menu's, when it is on.
  if (TheTuSystem().OptionOn(kTuOptCommandMenu) && point.y >= window.GetClientRect().bottom - kTuMenuStrip) {
    TuWindowClick(*view);
    return;
  }
  TuStationClick(*view, 1);
}
bool TelecontrolLayer::RightButtonUp(wl::TWindow&, wl::TPoint) { return false; }
bool TelecontrolLayer::KeyDown(wl::TWindow& window, unsigned key) {
  if (key != kDefaultWindowKey || !Active()) return false;
  auto* view = dynamic_cast<TuStationView*>(&window);
  return view && TuWindowKey(*view);
}
