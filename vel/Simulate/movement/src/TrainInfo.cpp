// The train information of a unit for other workstations: one 60-byte
// siding event record per consist member, a locomotive member preceded by
// one more, as the model interface's procedures 3 and 4 answer them.
#include <cstring>
#include <vector>

#include "FreightRecords.h"
#include "Net/ModelInterface.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "recstore/engine.h"

namespace {

std::vector<FreightEventRecord> TrainInfoRecords(const CPe& unit) {
  std::vector<FreightEventRecord> records;
  const std::vector<CPe::Member> members = unit.Members();
  for (size_t i = 0; i < members.size(); ++i) {
    const auto position = static_cast<int32_t>(i);
    recstore::LokRec lok{};
    if (members[i].type == recstore::LOK_REC && ReadMemberRecord(members[i].address, lok)) {
      ShipYardEventInit(records.emplace_back(), position, unit.PlainNumber(), 0);
    }
    ShipYardEventFromMember(records.emplace_back(), members[i].address, position, position + 1, unit.address);
  }
  return records;
}

// The records of a bound unit: copied when the caller's `length` bytes
// take them all, and in every case `length` becomes the bytes they need.
int32_t CopyTrainInfo(const CPe& unit, int32_t* length, char* buffer) {
  if (length == nullptr || !unit.Bound()) return 0;
  const std::vector<FreightEventRecord> records = TrainInfoRecords(unit);
  const auto needed = static_cast<int32_t>(records.size() * sizeof(FreightEventRecord));
  if (buffer != nullptr && *length >= needed && needed > 0)
    std::memcpy(buffer, records.data(), static_cast<size_t>(needed));
  *length = needed;
  return 1;
}

}  // namespace

int32_t rpcgetPeTrainInfo(int32_t number, int32_t* length, char* buffer) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return 0;
  return CopyTrainInfo(unit, length, buffer);
}

// An address that holds no unit's record is refused before anything is read.
int32_t rpcgetPeTrainInfoAt(int32_t address, int32_t* length, char* buffer) {
  if (address == 0 || !recstore::IsOpen()) return 0;
  return CopyTrainInfo(CPe(static_cast<recstore::DbAddr>(address)), length, buffer);
}
