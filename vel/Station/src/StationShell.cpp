/*
 * Keeps the last relay-board table of each station and the object-watch state in game slots, and
 * answers the other calls with fixed empty results. A posted table is stored by station number,
 * where a later lookup finds it.
 */
#include "Station/StationShell.h"

#include <cstdio>
#include <map>

#include "wl/notavailable.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace {
// What this file keeps of the game in hand.
struct WatchGame {
  int32_t watch = 0;
};
constinit const GameSlot<WatchGame> kWatchGameSlot("watched train");
WatchGame& Game() { return *kWatchGameSlot; }

// The relay-board tables posted to the traction-configuration windows, the
// last of each station.
struct RelayTablesGame {
  std::map<int32_t, RelayBoardTable> last;
};
constinit const GameSlot<RelayTablesGame> kRelayTablesSlot("relay board tables");
}

wl::TWindow* NewZConfigTrakt(int32_t, const char*) {
  ShowNotAvailableYet("ZConfigTrakt");
  return nullptr;
}

void ZConfigTraktPost(int32_t station, uint32_t message, const RelayBoardTable& table) {
  // Any other message leaves the stored table and the trace untouched.
  if (message != kZConfigTraktRelayTableMessage) return;
  kRelayTablesSlot->last[station] = table;
  int used = 0;
  // A row counts as used when its first cell is not 0.
  for (const auto& row : table.cells) used += row[0] != 0;
  char line[120];
  std::snprintf(line, sizeof line, "ZConfigTrakt: станция %d, таблица плат реле (%d строк) принята", int(station), used);
  DebugTrace().PrintText(line);
}

// The pointer leads into the map: posts for other stations leave it valid, while a new post for
// this station changes the table it shows.
const RelayBoardTable* ZConfigTraktLastTable(int32_t station) {
  const auto& last = kRelayTablesSlot->last;
  const auto it = last.find(station);
  return it == last.end() ? nullptr : &it->second;
}

int32_t& ObjectWatchState() { return Game().watch; }

void StationMenuRebuild(wl::TWindow*) {}

std::string StationDistinctName(int32_t) { return {}; }
bool PanelExtensionPresent() { return false; }
std::string DistrictName() { return {}; }
