// Any bytes as the hump dialogs' records from a peer: a destination
// answer, a sorting-track record, a wagon item and a unit item. Their
// cells never read past a field and a destination answer gives only whole
// entries with names ended inside their field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Operator/HumpSheets.h"
#include "fuzz_support.h"
#include "qzlib/Packed.h"

namespace {

template <typename R>
R RecordOf(std::string_view bytes) {
  R r{};
  // An empty input has no data pointer to copy from.
  if (!bytes.empty()) std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto entries = DestinationEntries(bytes);
  FUZZ_CHECK(entries.size() == size / sizeof(HumpDestinationEntry));
  for (const HumpDestinationEntry& e : entries) FUZZ_CHECK(FieldText(e.Name).size() < sizeof e.Name);

  const SortTrackRecord track = RecordOf<SortTrackRecord>(bytes);
  for (const std::string& cell : ParkTrackCells(track)) FUZZ_CHECK(cell.size() <= 160);
  for (const std::string& cell : SheetTrackCells(track)) FUZZ_CHECK(cell.size() <= 64);
  FUZZ_CHECK(AssignedTrackText(track).size() <= 64);
  (void)FillCellColour(bytes);

  WagonSortItem wagon = RecordOf<WagonSortItem>(bytes);
  for (const std::string& cell : ConsistCells(wagon)) FUZZ_CHECK(cell.size() <= 32);
  for (const std::string& cell : SortingCells(wagon, qz::Value(wagon.humpStation), FieldText(wagon.humpName)))
    FUZZ_CHECK(cell.size() <= 64);
  AssignTrack(wagon, track, 1, std::string(bytes.substr(0, std::min<size_t>(bytes.size(), 80))));
  FUZZ_CHECK(FieldText(wagon.humpName).size() < sizeof wagon.humpName);

  const UnitListItem unit = RecordOf<UnitListItem>(bytes);
  (void)UnitAtPlace(unit, 0, 0, false);
  FUZZ_CHECK(UnitTrackCell(unit).size() <= sizeof unit.headName);
  (void)UnitParkCell(unit);
  return 0;
}
