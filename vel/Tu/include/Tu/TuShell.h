#pragma once
// What the shell's menu commands call of the telecontrol: the current
// station, the telesignal tract check and the ammeter window. They come
// with their own subsystem; until then the tract check says it is not
// available and there is no ammeter.
#include <cstdint>

namespace wl { class TWindow; }

void SelectTuStation(int32_t index);
// The open tract check window (`OpenTractCheck`), or none.
wl::TWindow* OpenTractCheck();
// `CCheckTractTS` for the station of a station window, modeless.
void RunCheckTractTS(wl::TWindow* parent, int32_t stationCode);
bool AmpermetrVisible();
void ShowAmpermetr(bool show);
// The telecontrol menu of the current station (`CMenuStTU`) and the list
// of telecontrol commands.
void RunStationTuMenu(wl::TWindow* parent);
void RunTuCommandList(wl::TWindow* parent);
