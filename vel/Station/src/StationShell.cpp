#include "Station/StationShell.h"

#include "wl/notavailable.h"

namespace {
int32_t g_watch = 0;
}

wl::TWindow* NewStationWindow(int32_t, const char*) {
  ShowNotAvailableYet("TVelStation");
  return nullptr;
}

wl::TWindow* NewZConfigTrakt(int32_t, const char*) {
  ShowNotAvailableYet("ZConfigTrakt");
  return nullptr;
}

int32_t& ObjectWatchState() { return g_watch; }

bool WatchedObjectNames(std::string&, std::string&) { return false; }

void StationMenuRebuild(wl::TWindow*) {}

int32_t StationCount() { return 0; }
int32_t StationCode(int32_t) { return 0; }
bool IsStationShown(int32_t) { return false; }
std::string StationDisplayName(int32_t) { return {}; }
std::string StationShortName(int32_t) { return {}; }
std::string StationDistinctName(int32_t) { return {}; }
bool StationCodeShared(int32_t) { return false; }
std::string SpyUnitText(int32_t) { return {}; }
bool PanelExtensionPresent() { return false; }
std::string DistrictName() { return {}; }
