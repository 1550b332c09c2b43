#include "Station/StationShell.h"

#include "wl/notavailable.h"

namespace {
int32_t g_watch = 0;
}

wl::TWindow* NewZConfigTrakt(int32_t, const char*) {
  ShowNotAvailableYet("ZConfigTrakt");
  return nullptr;
}

int32_t& ObjectWatchState() { return g_watch; }

void StationMenuRebuild(wl::TWindow*) {}

std::string StationDistinctName(int32_t) { return {}; }
bool PanelExtensionPresent() { return false; }
std::string DistrictName() { return {}; }
