#pragma once
// Views of the members of a unit's WL_SET: a wagon (`CCar`) or a locomotive
// (`CLok`) view made for a record address by the record's type, and the
// default coupler pair of both. Record-store errors give no view; nothing
// is reported.
#include <memory>

#include "movement/Locomotives.h"
#include "movement/Wagons.h"
#include "recstore/schema.h"

// A `CLok` for a LOK_REC, a `CCar` for a WAG_REC, none for any other record
// or an address that cannot be made current.
std::unique_ptr<CBaseCar> MakeCarView(recstore::DbAddr address);
// The same for the record store's current record; none without one.
std::unique_ptr<CBaseCar> MakeCarView();
// The default coupler codes of a member: 1 at its first end, 2 at its second.
void CarEndCodes(char& first, char& second);
