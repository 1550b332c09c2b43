// Stand-in of the object menu of a station window: the object services of
// the workstation are not built yet, so a right release opens no menu.
#include "StationWindow/StationMouse.h"

void ShowObjectMenu(TVelStation&) {}
