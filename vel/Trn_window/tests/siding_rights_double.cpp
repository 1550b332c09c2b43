// In place of the siding registry's stand-in: the station of code 7001
// has two sidings; every call is recorded for the tests to read.
#include <string>
#include <vector>

#include "TrnFreight/SidingControlRights.h"
#include "siding_rights_double.h"

std::vector<SidingRightsCall>& SidingRightsCalls() {
  static std::vector<SidingRightsCall> calls;
  return calls;
}

int32_t TellSidingsOfControlRights(int32_t stationCode, const char* journalText) {
  SidingRightsCalls().push_back({stationCode, journalText != nullptr, journalText ? journalText : ""});
  return stationCode == kStationWithSidings ? 2 : 0;
}
