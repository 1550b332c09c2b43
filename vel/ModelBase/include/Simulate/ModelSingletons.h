#pragma once
// Two objects of the game in hand, each made on its first use: the
// approach-zone builder and the simulation parameter record.
#include <cstdint>
#include <map>
#include <vector>

// The approach zones of the model in an ordered map: the record address of
// an approach section to the record addresses of its zone's elements. The
// loading pass builds it once with the simulation step; the approach
// sections and the bells read it.
class ApproachZoneMap {
 public:
  std::map<uint32_t, std::vector<uint32_t>>& Zones() { return zones_; }
  // Builds the zones of the loaded model into the map.
  void Build();

 private:
  std::map<uint32_t, std::vector<uint32_t>> zones_;
};

// The builder of the game in hand, created empty on the first call.
ApproachZoneMap* ApproachZoneBuilder();

#pragma pack(push, 1)
// The simulation parameter record (40 bytes): a real factor, a real time
// value and eight integer parameters, set by the simulation for the
// workstation's mode before its first step.
struct SimulationParameterRecord {
  float Factor;
  float TimeValue;
  int32_t Values[8];
};
#pragma pack(pop)
static_assert(sizeof(SimulationParameterRecord) == 40);

// The game's record, created on the first call with every value 0.
SimulationParameterRecord& SimulationParameters();

// Sets the record for the workstation: the display variant (no simulating
// exchange mode) before the layout variant (a physical layout or control
// panel connected), else the ordinary one. Values 1..10 of the record:
// factor, conventional wagon length (m), default wagon gross mass (t),
// default locomotive length (m), mass counted per locomotive (t), stop
// margin (m), switch-motor curve and throw (s), its second stage (s), an
// unused value, slow-approach distance (m).
void InitSimulationParameters(bool display, bool layout);
