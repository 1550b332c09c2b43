#pragma once
// The ways (station tracks) of the train graph's stations as the forecast
// uses them: each way with its park, number, length, specialisation mask
// and occupancy, each station with its main-way regime, and the choice of
// a way for a stopping or a passing train. Rules: vel/Prd/README.md,
// "Station ways".
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;
class Vect_thread;
struct HemLayoutStation;
struct HemStationLayout;

// The categories of a way's specialisation, in the table's order.
inline constexpr int kWayCategoryCount = 8;
struct WayCategory {
  uint32_t mask;
  uint32_t textId;  // the category's name in the language pack
};
extern const WayCategory WaySpecialisation[kWayCategoryCount];
enum : uint8_t {
  kWayMain = 0x01,
  kWayPassenger = 0x02,
  kWayFreight = 0x04,
  kWayDirection1 = 0x08,
  kWayDirection2 = 0x10,
  kWayOutOfGauge = 0x20,
  kWayExplosives = 0x40,
  kWaySuburban = 0x80,
};

// One stay on a way (11 bytes packed): game seconds, the thread, and 1 for
// a planned stop the forecast put in.
#pragma pack(push, 1)
struct WayOccupancy {
  int32_t from;
  int32_t to;
  uint16_t thread;
  uint8_t isVirtual;
  // The earliest stay on the way's list for a train that wants [from, to]
  // and stays `dwell` seconds: from = the asked from exactly when the way
  // is free for the asked stay.
  static WayOccupancy FindFreeSlot(const std::vector<WayOccupancy>& list, int32_t from, int32_t to, uint16_t thread,
                                   uint8_t isVirtual, int32_t dwell);
};
// The question to the way choice and its answer (19 bytes packed).
struct WayRequest {
  WayOccupancy slot;
  int32_t park;
  int32_t way;
};
#pragma pack(pop)
static_assert(sizeof(WayOccupancy) == 11);
static_assert(sizeof(WayRequest) == 19);

// Pieces where two occupancy lists both hold the way (overlaps of more than
// 0 s), and a list joined with another (sorted, touching items merged).
std::vector<WayOccupancy> OccupancyIntersect(const std::vector<WayOccupancy>& a, const std::vector<WayOccupancy>& b);
std::vector<WayOccupancy> OccupancyMerge(std::vector<WayOccupancy> a, const std::vector<WayOccupancy>& b);

// What a train asks of a way: its kind's categories and its length.
struct TrainWayDemand {
  uint32_t mask = 0;
  int32_t length = 0;  // metres, 0 when asked without length
  static TrainWayDemand Of(const HemThread& thread, bool withLength);
};

struct StationWay {
  int32_t park = 0;
  int32_t way = 0;
  uint32_t length = 0;  // metres, the sum of its track elements
  uint8_t mask = 0;
  std::vector<WayOccupancy> occupancy;
  std::vector<uint32_t> elements;  // record-store addresses
  // A way of the station, measured by its track elements in the record
  // store unless the graph runs without the station model.
  StationWay(int32_t park, int32_t way, uint8_t mask, int32_t esr, bool measure);
  bool IsMain() const { return (mask & kWayMain) != 0; }
};

class StationWays {
 public:
  uint32_t esr = 0;
  uint32_t introduced = 0;  // the categories given to every way: no way had them
  uint32_t regime = 0;      // main-way regime 0, 1 or 2
  std::vector<StationWay> ways;  // ordinary ways first, then by park and number

  // The station of the layout's entry: its ways and the regime stored in
  // the settings.
  void Load(const THemGlobal& g, const HemStationLayout& layout, const HemLayoutStation& station);
  void BuildWays(const THemGlobal& g, const HemStationLayout& layout, const HemLayoutStation& station);
  // [планирование] "режимГлПутей_<ESR>": 1 or 2 written, 0 removes the key.
  void SaveRegime() const;
  static uint32_t StoredRegime(uint32_t esr);

  StationWay* Find(int32_t park, int32_t way);
  const StationWay* Find(int32_t park, int32_t way) const;

  bool TryWay(WayRequest& best, const WayRequest& request, int32_t dwell, uint32_t mask, int32_t length,
              int direction, const StationWay& w) const;
  bool ChooseStopWay(WayRequest& answer, const WayRequest& request, int32_t dwell, uint32_t mask, int32_t length,
                     int direction) const;
  bool ChooseStopWayFor(WayRequest& request, int32_t dwell, const HemThread& thread, int direction) const;
  bool ChooseThroughWay(WayRequest& best, WayRequest& request, bool main, uint32_t mask, int32_t length,
                        int direction) const;
  bool ThroughWay(WayRequest& request, const HemThread& thread, int direction) const;
};

// The stations of the graph with their ways, one entry per station. Changed
// only while no forecast runs (the station list's reset and the dialogs).
class StationWayLists {
 public:
  // Lists the station of the graph's layout, or lists it again in its
  // place when it is listed already.
  void AddStation(const THemGlobal& g, const HemStationLayout& layout, int32_t esr);
  // A regime that changes is written to the settings at once.
  void SetRegime(int32_t esr, uint32_t regime);

  void AddOccupancy(const WayRequest& request, int32_t esr);
  void AddVirtualStop(const HemEvent& event, int32_t time, uint16_t thread);
  void RemoveVirtualStop(const HemEvent& event);
  void RemoveThread(uint16_t thread, int32_t time);
  bool IsOccupiedAt(const HemEvent& event, int32_t time, uint16_t thread) const;
  void ClearOccupancy();
  bool HasWay(int32_t esr, int32_t park, int32_t way) const;
  int32_t HighestPark(int32_t esr) const;
  // The diagnostic dump "checkStLst<NN>.txt" in `folder`, the threads
  // looked up in `threads` (the forecast's working copy; none: not
  // looked up). True always, as the dump reports.
  bool Dump(const std::string& folder, const Vect_thread* threads);

  bool StopWay(WayRequest& request, const HemEvent& event, int32_t dwell, const HemThread* thread,
               int direction) const;
  bool ThroughWay(WayRequest& request, const HemEvent& event, const HemThread* thread, int direction) const;

  StationWays* Find(int32_t esr);
  const StationWays* Find(int32_t esr) const;
  const std::vector<StationWays>& Stations() const { return stations_; }

 private:
  std::vector<StationWays> stations_;
  int dumpCounter_ = 0;
};

// The game's way lists.
StationWayLists& ForecastStationWays();
