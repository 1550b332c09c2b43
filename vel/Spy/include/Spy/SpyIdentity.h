#pragma once
// A unit's train identification as the train graph's threads carry it: read
// from the unit's record for a thread, and written back into the record
// when the graph gives a thread bound to the unit a new identification.
#include <cstdint>

#include "Hem/HemRecords.h"

// Fills `out` from the unit's record (the graph's own reading of it): 1; 0
// with `out` zeroed when the address is 0 or 0x10000000 and above, or the
// record cannot be read.
int SpyThreadUnitInfo(uint32_t unit, HemTrainIdent& out);
// Writes the identification into the unit's record (number, index; with
// `withMarks` the out-of-gauge marks, with `withType` the kind) and shows
// the number on the boards of the sections the unit occupies. False when
// the record cannot be read or nothing changed.
bool SpyApplyThreadIdentity(int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType);
