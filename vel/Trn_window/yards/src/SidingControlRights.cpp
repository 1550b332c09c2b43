// The sidings of a station whose control passed to another post
// (TrnFreight/SidingControlRights.h): each journals the text as a message
// of kind 11 with immediate notice.
#include "TrnFreight/SidingControlRights.h"
#include "TrnYards/SidingRegistry.h"

int32_t TellSidingsOfControlRights(int32_t stationCode, const char* journalText) {
  StationSidings* station = FindStationSidings(stationCode);
  if (!station) return 0;
  if (journalText)
    for (auto& [name, yard] : station->sidings) yard.JournalEvent(journalText, nullptr, 11, true);
  return static_cast<int32_t>(station->sidings.size());
}
