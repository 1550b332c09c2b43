// Stand-in of the station identity services, which come with the element
// model: the first station of the composition with the code, without the
// display set, the cache and the settings of stations outside the
// composition. The identity services replace this file.
#include "interlocking/StationIndexByCode.h"

#include "Station/StationLoading.h"

uint8_t StationIndexByCode(int32_t value) {
  if (value >= 0 && value < 256) return static_cast<uint8_t>(value);
  const auto& stations = StationTable();
  for (size_t i = 0; i < stations.size() && i < 255; ++i)
    if (stations[i].EsrCode == value) return static_cast<uint8_t>(i + 1);
  return 0;
}
