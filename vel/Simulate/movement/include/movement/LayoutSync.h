#pragma once
// The simulated units kept in step with a physical layout: where a track
// section is bound to a layout element, a unit's head enters it (or passes
// one of its sensor boundaries) only when the layout reports the piece
// beyond occupied, and its tail leaves a piece only when the layout reports
// it free. Meanwhile the unit is frozen; a confirmation that does not come
// within 40 real seconds is given up with an error line and the unit stops.
// The CPe members are declared in movement/CPe.h.
#include <string>

#include "movement/Places.h"

// A section bound to a layout element (never with no layout hardware).
bool IsLayoutBoundSection(recstore::DbAddr section);
// The layout's pieces from a unit's end (on `section`, seen from `from`, at
// `distance` from the joint it heads for) up to and with `stop`, over at
// most two sections, joined with ", ".
std::string PlacesText(recstore::DbAddr from, recstore::DbAddr section, int32_t distance, const TrackPlace& stop);
