// The approach order of the waiting units for the operator windows of any
// workstation (procedures 84 and 85 of the model interface).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Operator/ApproachDirectory.h"
#include "Simulate/SimulationClock.h"
#include "Se/o_base.h"
#include "UnitStore.h"
#include "movement/UnitStations.h"
#include "movement/Waiting.h"
#include "qzlib/Qz_class.h"

// The 21-byte records of the approach order, after the recovery trains
// whose second has come went to the heads of their queues: count := their
// number, the buffer gets as many whole records as its bytes hold.
int32_t rpcgetApproachTrains(int32_t capacity, char* buffer, int32_t* count) {
  if (count == nullptr || buffer == nullptr) return 0;
  PromoteDueRecoveryTrains(SimSecond());
  const qz_VectorOf<WaitingRecord> waiting(&WaitingRecordsBlock());
  const int32_t have = static_cast<int32_t>(waiting.Count());
  *count = have;
  const int32_t fit = std::min(have, std::max(capacity, 0) / static_cast<int32_t>(sizeof(WaitingRecord)));
  for (int32_t i = 0; i < fit; ++i)
    std::memcpy(buffer + static_cast<size_t>(i) * sizeof(WaitingRecord), &waiting[static_cast<uint32_t>(i)],
                sizeof(WaitingRecord));
  return 1;
}

namespace {

// The item sent for the waiting unit, nullptr when there is none.
const ApproachListItem* ItemOf(const std::vector<ApproachListItem>& items, recstore::DbAddr unit) {
  for (const ApproachListItem& item : items)
    if (static_cast<recstore::DbAddr>(item.address) == unit) return &item;
  return nullptr;
}

bool IsSectionRecord(int32_t address) {
  recstore::ObjRec record{};
  return address != 0 && ReadMemberRecord(static_cast<recstore::DbAddr>(address), record);
}

// The unit's record from the item's image, bound to the unit it is: its own
// number, the item's approach as the section ahead and the item's second as
// its start. False (nothing written) when the image is of another number.
bool RewriteUnit(recstore::DbAddr unit, const ApproachListItem& item, recstore::DbAddr approach) {
  recstore::PeRec stored{};
  if (!ReadUnitRecord(unit, stored)) return false;
  recstore::PeRec image = item.unit;
  if (image.NOMER_PE != stored.NOMER_PE) return false;
  image.SG_PE = approach;
  image.T_BEG = item.second;
  return WriteUnitRecord(unit, image);
}

int32_t StationOfSection(int32_t address) {
  if (!IsSectionRecord(address)) return 0;
  const o_base object(static_cast<recstore::DbAddr>(address));
  return object.Address() != 0 ? object.StationNumber() : 0;
}

}  // namespace

std::vector<int32_t> StationsOfApproachRows(int32_t size, const char* records) {
  constexpr auto kRow = static_cast<int32_t>(sizeof(ApproachListItem));
  std::vector<int32_t> stations;
  if (records != nullptr && size >= kRow && size % kRow == 0) {
    for (int32_t at = 0; at < size; at += kRow) {
      ApproachListItem item;
      std::memcpy(&item, records + at, sizeof item);
      const WaitingRecord* current = FindWaitingRecord(static_cast<recstore::DbAddr>(item.address));
      if (current == nullptr) continue;
      stations.push_back(StationOfSection(current->section));
      if (item.approach != current->section && IsSectionRecord(item.approach))
        stations.push_back(StationOfSection(item.approach));
    }
  }
  if (stations.empty()) stations.push_back(0);
  return stations;
}

// An operator's edited approach list: every waiting unit that has a row,
// from the last record to the first, is taken out of the order, gets its
// record from the row and is queued again at the row's place; then the due
// recovery trains move up. The rows are a peer's bytes: a row is used only
// for a unit that waits, whose number it carries, and its approach only
// when it names an object record (else the unit keeps its own). The
// record's note task stays the unit's own and follows the row's acceptance.
// A size that is no whole number of rows, or more rows than units wait,
// is refused.
int32_t rpcsetApproachTrains(int32_t size, const char* records) {
  constexpr auto kRow = static_cast<int32_t>(sizeof(ApproachListItem));
  if (records == nullptr || size < kRow || size % kRow != 0) return 0;
  std::vector<recstore::DbAddr> units = WaitingUnits();
  // Whole rows only, and never more than the order holds.
  if (size / kRow > static_cast<int32_t>(units.size())) return 0;
  std::vector<ApproachListItem> items(static_cast<size_t>(size / kRow));
  std::memcpy(items.data(), records, items.size() * sizeof(ApproachListItem));
  for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
    const ApproachListItem* item = ItemOf(items, *unit);
    const WaitingRecord* current = FindWaitingRecord(*unit);
    if (item == nullptr || current == nullptr) continue;
    const recstore::DbAddr approach = IsSectionRecord(item->approach)
                                          ? static_cast<recstore::DbAddr>(item->approach)
                                          : static_cast<recstore::DbAddr>(current->section);
    if (!RewriteUnit(*unit, *item, approach)) continue;
    const std::optional<WaitingRecord> taken = TakeOutWaitingRecord(*unit);
    WaitingRecord record{taken->unit, static_cast<int32_t>(approach), item->order, item->second,
                         static_cast<uint8_t>(item->accepted != 0 ? 1 : 0), taken->task};
    ApproachHoldGet(approach);
    InsertWaitingRecord(record, true);
    if (WaitingRecord* queued = FindWaitingRecord(*unit)) UpdateWaitingTask(*queued);
  }
  PromoteDueRecoveryTrains(SimSecond());
  return 1;
}
