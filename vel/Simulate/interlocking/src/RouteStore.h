#pragma once
// The small record-store walks that the route code shares: a set's members
// collected before anyone moves the set's currency, a member's owner, a
// record's type, typed reads, and the live state byte at an index.
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/engine.h"

namespace routestore {

std::vector<recstore::DbAddr> Members(int set, recstore::DbAddr owner);
recstore::DbAddr Owner(int set, recstore::DbAddr member);
int TypeOf(recstore::DbAddr record);
uint8_t StateAt(int32_t index);
// The record at a model-memory index (0 for none) and an object's index.
recstore::DbAddr RecordAtIndex(int32_t index);
int32_t IndexOf(recstore::DbAddr object);
bool WriteObject(recstore::DbAddr address, const recstore::ObjRec& image);
std::string ButtonName(recstore::DbAddr button);

// The record at the address, of the image's type; false (image zeroed)
// when it is none.
template <typename R>
bool Read(recstore::DbAddr address, R& image) {
  image = R{};
  if (address == 0 || recstore::SetCurrentRecord(address) != recstore::kOk) return false;
  if (recstore::ReadRecord(image) != recstore::kOk) {
    image = R{};
    return false;
  }
  return true;
}

}  // namespace routestore

// The name of the station's route-setting lamp 0..3.
std::string RouteSettingLampName(int lamp, int station);
// An event record of the route code (type 0): the station, the event kind,
// the action bits and the value.
void WriteRouteEvent(int station, int code, uint32_t flags, uint32_t value);
