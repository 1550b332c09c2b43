#pragma once
// A track section that stops showing occupied: normally the tail of the
// unit on it moved on; a unit whose section emptied without a neighbour to
// go to is frozen on it (LS) rather than given a guessed position; a unit
// the observers cannot keep is forgotten.
#include <cstdint>

#include "Spy/SpyOccupied.h"
#include "recstore/schema.h"

// Results beyond those of the occupied section.
enum SpyFreedResult : int {
  kSpyFrozen = 2,      // the unit stays, frozen on the section (LS)
  kSpyNoUnit = 3,      // no unit was on the section
  kSpyFictitious = 6,  // the unit ran onto a fictitious section: forgotten
};

int SpyTrackFreed(recstore::DbAddr section, bool defer);
int SpyFreedNoUnit(bool defer, recstore::DbAddr section);
int SpyFreedOneSide(const SpyNeighbourView& neighbour, recstore::DbAddr unit, recstore::DbAddr section, bool defer);
// The moving unit freed `section` next to `neighbour`, where a standing
// unit is: a rear train runs into a front train that stood unchanged for
// more than 600 s (or that the graph prefers less) and takes its section,
// the standing one forgotten, with the run-in logged (0); otherwise the
// moving unit is frozen on the section (2; 0 when the freeze forgot it).
int SpyRunIntoStanding(recstore::DbAddr section, recstore::DbAddr neighbour, recstore::DbAddr moving,
                       recstore::DbAddr standing);
int SpyFreedBothSides(const SpyNeighbourView& a, const SpyNeighbourView& b, recstore::DbAddr unit,
                      recstore::DbAddr section, bool defer);
