// The filter of the logic-fault database for one object (see
// StationServices.h). The object's name is escaped by MySQL++ and quoted
// (SqlQuote.h): an apostrophe, a backslash or any other character the
// server treats specially in a string stays part of the name.
#include <string>

#include "SqlQuote/SqlQuote.h"
#include "StationWindow/StationServices.h"

std::string LogicFaultFilter(int32_t clientId, const std::string& objectName, int32_t stationCode) {
  const std::string client = std::to_string(clientId);
  return "ClientID = " + client + " AND LocationID IN (SELECT Locations.ID FROM Locations" +
         " JOIN Stations ON Locations.StationID = Stations.ID" + " JOIN Mns ON Stations.MnsID = Mns.ID" +
         " JOIN Clients ON Clients.MnsID = Mns.ID" + " WHERE Locations.ObjName = " + SqlQuoted(objectName) +
         " AND Stations.StationESR = " + std::to_string(stationCode) + " AND Clients.ID_Client = " + client + ")";
}
