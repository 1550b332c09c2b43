#pragma once
// The station at which a remote call on a rolling unit or its records acts:
// what the command road checks the caller's rights on.
#include <cstdint>

// The station of unit `number` (the object under its head, else its tail,
// else the section it waits outside); 0 when there is no such unit or it
// stands nowhere.
int32_t StationOfUnitNumber(int32_t number);
// The station of the unit that holds the record at `address`: a PE_REC is
// the unit, a WAG_REC or LOK_REC belongs to the unit that owns its WL_SET.
// 0 for any other address and for a car in no unit. Leaves the record
// store's current record where it found the unit.
int32_t StationOfUnitRecord(int32_t address);
