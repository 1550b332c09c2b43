#pragma once
// The station layout of the train graph as the forecast reads it: for each
// station row of the graph its parks, for each park its ways, from the
// graph's way table. Each way record carries the way's specialisation byte
// (the byte the way table keeps for the way) and its length, which the
// graph does not know (0; the forecast measures the ways itself).
#include <cstdint>
#include <vector>

class THemGlobal;

struct HemLayoutStation {
  int32_t esr = 0;
  int32_t firstPark = 0;  // index into the parks
  int32_t parkCount = 0;
};
struct HemLayoutPark {
  int32_t park = 0;
  int32_t firstWay = 0;  // index into the ways
  int32_t wayCount = 0;
};
#pragma pack(push, 1)
struct HemLayoutWay {
  int32_t way;
  uint8_t specialisation;
  int32_t length;
};
#pragma pack(pop)
static_assert(sizeof(HemLayoutWay) == 9);

struct HemStationLayout {
  std::vector<HemLayoutStation> stations;
  std::vector<HemLayoutPark> parks;
  std::vector<HemLayoutWay> ways;
  // The station of a code; null when the graph has no station row of it.
  const HemLayoutStation* Find(int32_t esr) const;
};

// The layout of the graph's station rows (one entry per station code, in
// row order; a station without ways has no parks).
HemStationLayout HemBuildStationLayout(const THemGlobal& g);
