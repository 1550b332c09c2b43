#pragma once
// Whether an address from a caller names an object record of the station
// model that can be read now.
#include <cstdint>

// The address is made the record store's current record and its HARD_POS
// read, with the store's errors -6 and -5 expected meanwhile (so a stale or
// wrong address is an answer, not a stop). False for 0, for any record that
// is no object record (a unit's, a wagon's) and for an address the store
// does not know.
bool IsObjectRecordAddress(int32_t address);
