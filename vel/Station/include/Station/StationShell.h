#pragma once
// What the shell's menu commands call of the station model and its
// windows. The station windows come with their own subsystem; until then
// building one says so and gives none, and no object is ever watched.
#include <cstdint>
#include <string>

#include "Uart/RelayBoard.h"

namespace wl { class TWindow; }

// The station window: StationWindow/VelStation.h.
// The traction configuration window of a station (`ZConfigTrakt`), or none.
wl::TWindow* NewZConfigTrakt(int32_t index, const char* title);
// The message with which a traction-configuration window takes a copy of
// its station's relay-board status table.
inline constexpr uint32_t kZConfigTraktRelayTableMessage = 1317;
// Posts a copy of a station's relay-board status table to the station's
// open traction-configuration windows with `message`. Until those windows
// come none is open: the copy is kept as the station's last table, for the
// window to show when it opens, and the post is traced.
void ZConfigTraktPost(int32_t station, uint32_t message, const RelayBoardTable& table);
// The last table posted for the station in the game in hand; null when none
// came.
const RelayBoardTable* ZConfigTraktLastTable(int32_t station);

// The watch of an object's state during a black-box replay: 0 off,
// 1 armed, 2 watching (`ObjectWatchState`).
int32_t& ObjectWatchState();
// The watched object's station and name (1251); false when none is known
// (vel/StationWindow keeps the watched object).
bool WatchedObjectNames(std::string& station, std::string& object);
// A station window that was active rebuilds its menu entries.
void StationMenuRebuild(wl::TWindow* stationWindow);

// The station table's numbers, codes and names are the station model's
// (Se/StationIdentity.h).
// The distinguishing name of station n (1251); empty when none.
std::string StationDistinctName(int32_t number);
// The station files carried control-panel extensions: the fixed panel
// layout is in use (`PanelExtensionPresent`).
bool PanelExtensionPresent();
// The main window's caption (`DistrictName`); empty keeps the
// application's name.
std::string DistrictName();
