#pragma once
// The train graph's reading of where a report happened: a station way or a
// haul section of the element model, the kind and identification of a
// rolling unit from the record store.
#include <cstdint>
#include <vector>

#include "Hem/HemAxis.h"

#include "Hem/HemReport.h"
#include "recstore/schema.h"

// A unit's place on a station way: station code, park (the number after an
// apostrophe of the name, else 1), way (the number the name begins with; on
// a haul section the far station's number and this one's). False for an
// element without a station, and for a way without a park when a station
// way is occupied or freed. An object that is not a track element is
// logged and refused.
bool HemParseWayObject(uint32_t object, uint32_t action, HemPlace& out);
// A unit's place on a haul section: the reference station (the nearer end,
// or the one the report names through `toFrom`), the other end and the
// distance from the reference end. False, with a line in the error log,
// when the ends cannot be told.
bool HemParseMoveObject(uint32_t object, uint32_t action, uint32_t toFrom, HemPlace& out);

// The highest park number among the station's tracks (track objects of
// kinds 3 and 4 of that station number, parks read as above), at least 1;
// 0 when the station has no track.
int32_t StationHighestPark(int32_t stationNumber);

// The ways of the record store's track objects (kinds 3 and 4) whose names
// give a way, for the graph's way table.
std::vector<HemWayRecord> HemCollectWayRecords();

// A thread's identification from the unit's record: the train number
// without the held marker, the index (13 characters), the kind, length and
// weight, the out-of-gauge marks and code. False, with `out` zeroed, when
// the address names no unit or its record cannot be read.
bool HemFillUnitIdent(int32_t unit, HemTrainIdent& out);

// Writes a thread's identification into the unit's record (see
// HemIntakeServices::writeUnitIdent); the record as written comes back in
// `written`. False when the record was not read or nothing changed.
bool HemWriteUnitIdent(int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType,
                       recstore::PeRec* written);

// Installs the services above into the intake.
void InstallHemPlaces();
