#pragma once
// A track section that starts showing occupied: which unit entered it.
// Normally the head of a unit on a neighbour section steps in; a unit
// recorded on the section while it showed free is confirmed; a neighbour
// occupied without a unit gets a unit placed on it that then steps in;
// otherwise the section stays occupied without a unit (LZ).
#include <cstdint>

#include "recstore/schema.h"

class SpyUnitRecord;

// Results of the handlers.
enum SpyOccupiedResult : int {
  kSpyHandled = 0,
  kSpyStaysLz = 1,
  kSpyConfirmed = 4,    // a unit recorded on a falsely free section confirmed
  kSpyExplained = 5,    // the section was already explained (ZN)
  kSpyNotHandled = 9,   // the step tried does not apply
  kSpyDefer = 10,
};

// Every handler that creates units and re-examines a section stops after
// this many passes.
inline constexpr int kSpyLoopCap = 200;

// One of a section's two neighbours: the section and the unit that has its
// head or tail there (0 when none).
struct SpyNeighbourView {
  recstore::DbAddr section = 0;
  recstore::DbAddr unit = 0;
};
SpyNeighbourView SpyMakeView(recstore::DbAddr neighbour);

int SpyTrackOccupied(recstore::DbAddr section, bool defer);
int SpyOccupiedOneSide(const SpyNeighbourView& neighbour, recstore::DbAddr section, bool defer);
int SpyOccupiedBothSides(const SpyNeighbourView& a, const SpyNeighbourView& b, recstore::DbAddr section,
                         bool defer);
// The head of `unit` has entered `section` from `from`: the unit is written,
// its number is shown on the section, the section becomes ZN; entering an
// approach section is reported as a move when the observers own the units.
void SpyHeadEnters(recstore::DbAddr section, recstore::DbAddr from, SpyUnitRecord& unit);
// A unit passed from `neighbour` into `section`: the signal facing that
// movement (a train signal, else a shunting signal) that shows open gets
// its game-clock alarm.
void SpySignalPassed(recstore::DbAddr neighbour, recstore::DbAddr section);
// The unit on the neighbour whose head or tail faces the section: true with
// the unit and the section it stands on.
bool SpyFacingUnit(recstore::DbAddr section, const SpyNeighbourView& view, recstore::DbAddr& unit,
                   recstore::DbAddr& unitSection);
// A unit is created next to a section nobody explains: on the neighbour,
// heading for the section, opened there now. True when the neighbour was
// examined again (never yet: the case of a unit coming off a span of
// several records is not kept).
bool SpyCreateNearby(recstore::DbAddr section, const SpyNeighbourView& neighbour);
// Creates a unit record from an image; its address, 0 when the record
// store refuses it (logged).
recstore::DbAddr SpyCreateUnitRecord(const recstore::PeRec& image);
// Places a unit on the object (a number board stands for the section it
// owns). A unit already there: number -1 forgets it (0 is answered), any
// other number gives it the index and kind. Otherwise the object must be
// LZ: the unit covers the LZ sections on both sides that no other unit's
// end holds, up to `a` or `b` when met (they become the sections ahead of
// its ends; the head is on `a`'s side), and they become ZN; a stretch that
// touches an approach or a section whose name ends in "#" makes a train
// (kind 0), otherwise kind 1, unless a number gives the kind. The unit is
// written, reported changed to the train graph and shown on the boards.
// Its address; 0 when nothing was placed.
recstore::DbAddr SpyPlaceUnit(recstore::DbAddr object, int32_t number, int kind, const char* index,
                              recstore::DbAddr a, recstore::DbAddr b);
// The observers' own form: an unnamed unit on `section` heading for
// `ahead`.
recstore::DbAddr SpyPlaceUnit(recstore::DbAddr section, recstore::DbAddr ahead);
