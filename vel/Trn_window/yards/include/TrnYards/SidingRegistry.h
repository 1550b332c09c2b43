#pragma once
// The registry of the described industrial sidings: per station code (in
// ascending order) its cargo yards by name. Filled by the siding description
// reader; lives in the game in hand. A siding is named everywhere by its
// key: its button's name followed by one character whose code is the
// station number (the button's record-store name).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TrnYards/ShipYard.h"

struct StationSidings {
  int32_t stationCode = 0;
  std::map<std::string, TDescrShipYard> sidings;  // by siding name
};

// The registered stations by code.
std::map<int32_t, StationSidings>& SidingRegistry();

// The siding of that key; without `exactOnly` also one of the station the
// key's last character names (by its code) whose key differs only there.
TDescrShipYard* FindShipYardByName(const std::string& key, bool exactOnly);
// The siding whose members hold the object (a record address); without
// `exactOnly` also through the object's redirection.
TDescrShipYard* FindShipYardForObject(int32_t address, bool exactOnly);
// A siding that uses the object as its button, a lamp or its join object.
TDescrShipYard* FindSidingUsingObject(int32_t address);
// The same test on the sidings of one station (the last that uses it).
TDescrShipYard* FindSidingUsingObjectIn(StationSidings& station, int32_t address);
StationSidings* FindStationSidings(int32_t stationCode);
std::vector<std::string> StationSidingKeys(const StationSidings& station);
// A station without sidings: true and nothing inserted; otherwise whether
// the station's code was new.
bool RegisterStationSidings(const StationSidings& station);

// The loaded and empty wagons of each wagon type in ascending type order
// ("3/0 кр, 0/1 пл, всего 3/1"), a type the catalogue lacks as "возврат";
// "" for none. A wagon whose record cannot be read is logged and left out.
std::string WagonSummaryText(const std::vector<int32_t>* wagons);

class PnpWagon;
// The cargo front a siding's wagon belongs to for the shunting work: the
// front it stands on, else the front it is bound for (`PG_PE` of that
// pseudo-consist); `trackKind` is the kind of the track it stands on (1
// front, 2 exhibit track, 0 other). A wagon with neither is stored data
// gone wrong: "Разрушены данные в БД для ПНП" is logged with its address
// and 0 answered.
int32_t WagonFrontNumber(PnpWagon& wagon, int32_t& trackKind);

// The siding whose popup menu a station window opened last: the text is
// emptied, then the key copied (none for null). It belongs to the game.
void SetSelectedSidingKey(const char* key);
std::string SelectedSidingKey();
