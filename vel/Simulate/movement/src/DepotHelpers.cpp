/*
 * Thin adapters give the depots a signed 32-bit interface over the yard functions: a negative
 * index, or a track index past the end, answers 0, and sizes come back as int32_t.
 */
#include "movement/DepotHelpers.h"

#include "qzlib/ByteImage.h"

int32_t DepotUnitEnter(std::string_view depotName, int32_t unit) { return EnterYardByName(depotName, unit) ? 1 : 0; }

bool DepotCanTake(const LocomotiveYard& depot, int32_t unit) { return CanEnterYard(depot, unit); }

int32_t DepotUnitAt(const LocomotiveYard& depot, int32_t index) {
  return index >= 0 ? depot.UnitAt(static_cast<size_t>(index)) : 0;
}

int32_t DepotObjectAt(const LocomotiveYard& depot, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < depot.Members.size() ? depot.Members[static_cast<size_t>(index)]
                                                                         : 0;
}

int32_t DepotUnitCount(const LocomotiveYard& depot) { return static_cast<int32_t>(depot.Units.size()); }

int32_t DepotObjectCount(const LocomotiveYard& depot) { return static_cast<int32_t>(depot.Members.size()); }

void WriteDepots(qz::ByteWriter& out) { WriteYards(out); }

// Builds the whole image in memory first, then reports true only when every byte was written and
// flushed. The file stays open for the caller to close.
bool WriteDepots(std::FILE* file) {
  if (!file) return false;
  qz::ByteWriter out;
  WriteDepots(out);
  const std::string bytes = out.Take();
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}
