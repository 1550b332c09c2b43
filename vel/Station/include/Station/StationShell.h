#pragma once
// What the shell's menu commands call of the station model and its
// windows. The station windows come with their own subsystem; until then
// building one says so and gives none, and no object is ever watched.
#include <cstdint>
#include <string>

namespace wl { class TWindow; }

// The station window of station index `index` (0 ..) with its title, or
// none.
wl::TWindow* NewStationWindow(int32_t index, const char* title);
// The traction configuration window of a station (`ZConfigTrakt`), or none.
wl::TWindow* NewZConfigTrakt(int32_t index, const char* title);

// The watch of an object's state during a black-box replay: 0 off,
// 1 armed, 2 watching (`ObjectWatchState`).
int32_t& ObjectWatchState();
// The watched object's station and name (1251); false when none is known.
bool WatchedObjectNames(std::string& station, std::string& object);
// A station window that was active rebuilds its menu entries.
void StationMenuRebuild(wl::TWindow* stationWindow);

// The station table of the loaded polygon. Until the station model is
// built the table is empty: no station, no code, no name.
// The number of stations (their numbers run 1 .. count).
int32_t StationCount();
// The ESR code of station n; 0 when there is none.
int32_t StationCode(int32_t number);
// Station n belongs to this workstation's view (`IsStationShown`).
bool IsStationShown(int32_t number);
// The display name of a code, the short name and the distinguishing name of
// station n (1251 texts); empty when none.
std::string StationDisplayName(int32_t code);
std::string StationShortName(int32_t number);
std::string StationDistinctName(int32_t number);
// Two shown stations share the code.
bool StationCodeShared(int32_t code);
// The caption of station n's window (`SpyUnitText`); empty when none.
std::string SpyUnitText(int32_t number);
// The station files carried control-panel extensions: the fixed panel
// layout is in use (`PanelExtensionPresent`).
bool PanelExtensionPresent();
// The main window's caption (`DistrictName`); empty keeps the
// application's name.
std::string DistrictName();
