// The filter of the logic-fault database for one object (see
// StationServices.h). The object's name is escaped by MySQL++ and quoted:
// an apostrophe, a backslash or any other character the server treats
// specially in a string stays part of the name.
#include <mysql++/mysql++.h>

#include "StationWindow/StationServices.h"

std::string LogicFaultFilter(int32_t clientId, const std::string& objectName, int32_t stationCode) {
  // Without a connection the query escapes as the client library does for
  // any single-byte character set, which the names' code page is.
  mysqlpp::Query q(nullptr);
  q << "ClientID = " << clientId << " AND LocationID IN (SELECT Locations.ID FROM Locations"
    << " JOIN Stations ON Locations.StationID = Stations.ID"
    << " JOIN Mns ON Stations.MnsID = Mns.ID"
    << " JOIN Clients ON Clients.MnsID = Mns.ID"
    << " WHERE Locations.ObjName = " << mysqlpp::quote << objectName
    << " AND Stations.StationESR = " << stationCode << " AND Clients.ID_Client = " << clientId << ")";
  return q.str();
}
