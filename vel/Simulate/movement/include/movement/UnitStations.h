#pragma once
// The station at which a remote call on a rolling unit or its records acts:
// what the command road checks the caller's rights on.
#include <cstdint>
#include <vector>

// The station of unit `number` (the object under its head, else its tail,
// else the section it waits outside); 0 when there is no such unit or it
// stands nowhere.
int32_t StationOfUnitNumber(int32_t number);
// The station of the unit that holds the record at `address`: a PE_REC is
// the unit, a WAG_REC or LOK_REC belongs to the unit that owns its WL_SET.
// 0 for any other address and for a car in no unit. Leaves the record
// store's current record where it found the unit.
int32_t StationOfUnitRecord(int32_t address);
// The stations an edited approach list acts on (procedure 85): for each
// whole row of `size` bytes at `records` whose unit waits, the station of
// the section it waits at and, when the row names another section, that
// section's station too. {0} when no row names a waiting unit (station 0,
// which nobody controls).
std::vector<int32_t> StationsOfApproachRows(int32_t size, const char* records);
