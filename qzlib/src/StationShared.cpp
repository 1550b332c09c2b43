#include "qzlib/StationShared.h"

#include <cstring>

#include "qzlib/ByteImage.h"
#include "qzlib/OrdEsr.h"

int CompareChannelCodes(uint32_t a, uint32_t b) {
  constexpr uint32_t kLast = 0xF0FE;
  const uint32_t ha = a >> 16, hb = b >> 16;
  if (ha == kLast && hb != kLast) return 1;
  if (hb == kLast && ha != kLast) return -1;
  const uint32_t la = a & 0xFFFF, lb = b & 0xFFFF;
  if (la != lb) return la < lb ? -1 : 1;
  if (ha != hb) return ha < hb ? -1 : 1;
  return 0;
}

ScatterEntry BuildScatterEntry(const ScatterRow& row) {
  ScatterEntry e;
  e.name = row.name.substr(0, 12);
  e.kind = row.kind;
  e.defaultStation = row.defaultStation;
  for (ScatterSlot& slot : e.slots) {
    slot.value = row.value;
    slot.flag = row.flag;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0 && row.objects[i] == 0) continue;
    const uint8_t station = row.stations[i] ? row.stations[i] : row.defaultStation;
    e.slots[i].station = EsrOfStationNumber(station);
    e.slots[i].object = row.objects[i];
  }
  return e;
}

ObjectTableProbe ProbeObjectTableTag(std::istream& stream) {
  stream.clear();
  const std::streampos start = stream.tellg();
  char ahead[50];
  stream.read(ahead, sizeof ahead);
  qz::ByteReader r(ahead, static_cast<size_t>(stream.gcount()));
  const std::string_view tag = r.View(kObjectTableTagSize);
  stream.clear();
  stream.seekg(start);
  ObjectTableProbe probe;
  if (!r.ok() || tag != std::string_view(kObjectTableTag, kObjectTableTagSize)) return probe;
  char again[kObjectTableTagSize];
  stream.read(again, sizeof again);
  probe.status = 0;
  probe.tagPresent = stream.gcount() == static_cast<std::streamsize>(sizeof again);
  return probe;
}
