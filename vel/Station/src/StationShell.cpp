#include "Station/StationShell.h"

#include "wl/notavailable.h"
#include "qzlib/GameSlots.h"

namespace {
// What this file keeps of the game in hand.
struct WatchGame {
  int32_t watch = 0;
};
constinit const GameSlot<WatchGame> kWatchGameSlot("watched train");
WatchGame& Game() { return *kWatchGameSlot; }
}

wl::TWindow* NewZConfigTrakt(int32_t, const char*) {
  ShowNotAvailableYet("ZConfigTrakt");
  return nullptr;
}

int32_t& ObjectWatchState() { return Game().watch; }

void StationMenuRebuild(wl::TWindow*) {}

std::string StationDistinctName(int32_t) { return {}; }
bool PanelExtensionPresent() { return false; }
std::string DistrictName() { return {}; }
