#pragma once
// The wagon-group summary of a consist (the unit-information part of
// movement/UnitSnapshot.h): one group per locomotive kind of use, with the
// latest series and numbers, and the wagons counted by class, by load and
// by their number's first digit.
#include <string>

#include "movement/UnitSnapshot.h"
#include "recstore/schema.h"

// All zero; the five groups keyed by the kinds of use (POD_LOK 0..4) in
// the table's order, and the classes the cargo catalogue knows given to the
// class items in ascending order (the items past them stay 0 and count
// nothing).
void WagonGroupsInit(UnitInfoPart& summary);
// The locomotive counts in the group of its kind of use (none of the five:
// nothing): its series goes first unless one of the six kept is the same
// (the sixth drops out), its number goes first (the eighth drops out).
void WagonGroupsAddLocomotive(UnitInfoPart& summary, const recstore::LokRec& locomotive);
// The wagon counts in the item of its class (NOMER_WAG / 10 000 000) when
// the catalogue knows the class, as a wagon with a class digit or one of
// class 0, and as loaded (NETTO_WAG not 0) or empty.
void WagonGroupsAddWagon(UnitInfoPart& summary, const recstore::WagRec& wagon);
// One group's lists: the series goes first unless it is kept already (the
// sixth drops out); the number goes first (the eighth drops out).
void WagonGroupKeepSeries(LocomotiveGroup& group, const char (&series)[8]);
void WagonGroupKeepNumber(LocomotiveGroup& group, int32_t number);
// The kept locomotive numbers of the five groups joined with ","; none:
// "группа вагонов" with `groupWord`, else empty.
std::string WagonGroupsNumbersText(const UnitInfoPart& summary, bool groupWord);
// The catalogue's name of the item's class in its second name form; empty
// for a class the catalogue does not know.
std::string CargoClassName(const WagonDigitCount& item);
