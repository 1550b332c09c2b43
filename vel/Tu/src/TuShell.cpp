/*
 * Applies station selection to the shared telecontrol system and opens the station menu only if
 * none exists yet.
 */
#include "Tu/TuShell.h"

#include "Tu/TuExecute.h"
#include "Tu/TuMenus.h"
#include "wl/notavailable.h"

void SelectTuStation(int32_t index) { SelectTuStation(TheTuSystem(), index); }
void RunStationTuMenu(wl::TWindow* parent) {
  if (!StationTuMenu() && parent) {
    auto* menu = new CMenuStTU(parent);
    if (!menu->Create()) delete menu;
  }
}
