#pragma once
// Services of the telecontrol windows: placing a small window next to the
// mouse, and the station list in which the operator chooses the current
// telecontrol station.
#include <cstdint>

#include "wl/types.h"

namespace wl {
class TWindow;
}

// The top-left corner of a width x height window next to a screen point:
// centred below it (10 pixels down), kept inside the work area of the
// monitor under the point; above the point where it does not fit below.
wl::TPoint PlaceWindowNearPoint(int width, int height, wl::TPoint point);

// The rectangle moved (and, when larger, cut) into the work area of the
// monitor it overlaps most; unchanged when no monitor is known.
wl::TRect KeepInWorkArea(const wl::TRect& rect);

// The station list (`TU_StationListDialog`) over `parent`: 0 when the
// current station did not change, else the new current station's number.
// Nothing happens when telecontrol has no station.
int32_t ChooseTuStation(wl::TWindow* parent, bool markCurrent, bool noMarks);
