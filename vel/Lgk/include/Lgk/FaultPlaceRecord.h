#pragma once
// The place of a fault as the fault journals take it from a station
// object: the object's record address, its name without the station's
// byte, and for a track section of an approach its station's name. Both
// texts are 1251 and always end within their fields.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FaultPlaceRecord {
  int32_t object = 0;       // record-store address
  char objectName[13] = {};  // at most 12 letters and the zero
  char stationName[124] = {};
  int32_t value = 0;  // the caller's

  // From the object at the record-store address (0: none) and the
  // caller's value; without an object, or for an address that holds no
  // object, every field is zero, the value too.
  void Fill(uint32_t address, int32_t callerValue);
};
#pragma pack(pop)
static_assert(sizeof(FaultPlaceRecord) == 145);
static_assert(offsetof(FaultPlaceRecord, objectName) == 4 && offsetof(FaultPlaceRecord, stationName) == 17);
static_assert(offsetof(FaultPlaceRecord, value) == 141);
