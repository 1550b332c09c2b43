#pragma once
// What the station project linker asks of the polygon: the stations by
// number, code and name, the station objects by name with whether they are
// approach sections or lamps, the haul that holds an object and the chain
// of approach sections along a track. Texts are 1251.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A station object as the linker sees it.
struct LinkerObject {
  uint32_t id = 0;        // the record address
  int station = 0;        // the station number (the name's last character)
  std::string plainName;  // the name without that character
  bool approach = false;  // an approach section
  bool lamp = false;
};

class LinkerPolygon {
 public:
  virtual ~LinkerPolygon() = default;
  // The station number of a code; 0 when the code is no station.
  virtual int StationNumber(int32_t code) const = 0;
  // The code of a station number; 0 when there is none.
  virtual int32_t StationCode(int number) const = 0;
  // The station's name; false past the last station.
  virtual bool StationName(int number, std::string& name) const = 0;
  // The object `plainName` of station `station`; none when there is none.
  virtual std::optional<LinkerObject> Object(const std::string& plainName, int station) const = 0;
  virtual LinkerObject ObjectAt(uint32_t id) const = 0;
  // The codes of the two stations at the ends of the haul that holds the
  // object; false when it lies on no haul.
  virtual bool SpanStations(uint32_t id, int32_t& first, int32_t& second) const = 0;
  // The haul's name ("<station> - <station>"); empty when unknown.
  virtual std::string SpanName(uint32_t id) const = 0;
  // The approach sections of the object's chain along the track, in order.
  virtual std::vector<uint32_t> Chain(uint32_t id) const = 0;
};

// The polygon loaded in the record store.
const LinkerPolygon& StoreLinkerPolygon();
