#pragma once
// The approach zones of the stations: for every approach section at the
// border of its approach (OBJTYPE 1, OBJ_NATURE 1) a zone that says which
// neighbouring sections and which signal to watch, turning section changes
// into the approach bell of the station the train runs to, and a train's
// stop in front of the closed home signal into the stop notice. Built once
// per run by the start-up of the station objects; the interlocking works
// the zones (vel/Simulate/interlocking/src/Approach.cpp).
//
// Nothing here runs on a pupil's workstation of a networked game (simulator
// mode with exchange mode 2). Everything runs under the model lock.
#include <cstdint>
#include <map>
#include <utility>

// One side of a zone (24 bytes of state).
struct ApproachZoneSide {
  uint32_t element = 0;  // watched element, 0 for none
  int32_t occupancyCode = 0;  // 1 for a track element, else 0
  int32_t spare = 0;
  uint32_t signal = 0;  // 0 when the side has no signal
  int32_t openCode = 0;  // the signal's state code for open
  uint32_t flags = 0;
};
static_assert(sizeof(ApproachZoneSide) == 24);

// The side rings the approach bell when its element is occupied.
inline constexpr uint32_t kZoneRings = 0x01;
// The side is checked for a train stopping in front of its signal.
inline constexpr uint32_t kZoneStopCheck = 0x02;

struct ApproachZone {
  ApproachZoneSide first, second;
  int32_t farStation = 0;   // the station at the other end of the haul
  int32_t nearStation = 0;  // the station the zone announces to
  uint8_t twoSided = 0;
  int32_t blockCell = -1;  // the haul's block cell, -1 none

  // Whether a train in the zone is to be announced now (live states).
  bool IsActive() const;
};

class ApproachRegistry {
 public:
  // The registry, created on first use with the initial check pending.
  static ApproachRegistry& Instance();

  // Once per run: adds every approach element of the record store, in
  // record order.
  static void BuildZones();
  void AddApproachElement(uint32_t element);
  // Rings for trains that stand on approaches already, then ends the
  // initial check (once).
  void CheckAtLoad();
  // A section's state has changed.
  void OnSectionChanged(uint32_t section);
  // A train stopped with its head on an approach element whose next
  // element is no approach element.
  void OnTrainStopped(uint32_t unit);
  // Rings the approach bell of the station.
  void Notify(int32_t station);
  // The stop notice for the unit in front of the signal (0 none).
  void StopAtSignalNotice(uint32_t unit, uint32_t signal);
  // Enters a zone under the element (merging into one already there).
  void Insert(uint32_t element, int32_t stationCode, const ApproachZone& zone);

  uint8_t Pending() const { return pending_; }
  // element -> (station code of the element's station, zone)
  const std::map<uint32_t, std::pair<int32_t, ApproachZone>>& Zones() const { return zones_; }
  // Forgets every zone and makes the initial check pending again (a new
  // model is loaded into the same process).
  void Reset();

 private:
  uint8_t pending_ = 1;
  std::map<uint32_t, std::pair<int32_t, ApproachZone>> zones_;
};
