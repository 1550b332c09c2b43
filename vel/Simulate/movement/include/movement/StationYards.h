#pragma once
// The yards of a station as the module tree asks for them: the yards of a
// kind that have a track at the station, and the cargo yards whose siding
// button is the station's, each as a fixed answer item of the model
// interface; and the yard kind of an object. Under the model lock.
#include <cstdint>

#include "recstore/schema.h"

#pragma pack(push, 1)
// One item of procedure 129: the yard's name, zero-terminated (bytes after
// the terminator are not read), and its member object at the station.
struct StationYardRecord {
  char name[100];
  int32_t member;
};
// One item of procedure 130: the cargo yard's name and member as above, the
// siding button's BUTTON_NAME (zero-terminated within its 13 bytes) and the
// button record's address.
struct StationSidingRecord {
  char name[100];
  int32_t member;
  char buttonName[13];
  int32_t button;
};
#pragma pack(pop)
static_assert(sizeof(StationYardRecord) == 104);
static_assert(sizeof(StationSidingRecord) == 121);

// A siding item of its four parts; a part given as none is cleared.
StationSidingRecord MakeStationSidingRecord(const char* name, int32_t member, const char* buttonName, int32_t button);

// The kind of the first yard of the yard list whose tracks hold the object;
// 0 for none.
int32_t YardKindOfObject(int32_t object);
// Whether one of the stations of the object and of the objects that share
// its state byte has that code; false for 0 in either.
bool ObjectBelongsToStation(int32_t object, int32_t stationCode);

// Procedure 129: one item per yard of `kind` with a track at station
// `code` (its first such track), in yard-list order. Only whole items that
// fit in `size` bytes are written; the answer is the number of yards found,
// so a caller whose buffer was short learns the room it needs.
int32_t rpcgetModuleStations(int32_t code, int32_t kind, int32_t size, char* buffer);
// Procedure 130: one item per cargo yard whose own description names a
// siding button of the station numbered by the button name's last
// character; written and counted as procedure 129.
int32_t rpcgetModuleApproaches(int32_t code, int32_t size, char* buffer);
