// The train information of a unit for other workstations: its consist
// items, a joint before each unit marked as separated from the one before,
// as the model interface's procedures 3 and 4 answer them.
#include <cstring>
#include <vector>

#include "Net/ModelInterface.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/ConsistItem.h"
#include "recstore/engine.h"

namespace {

// Bit 1 of HREN_WAG or HREN_LOK: the unit is separated from the one before.
constexpr char kSeparatedFromPrevious = 0x02;

bool SeparatedFromPrevious(const CPe::Member& member) {
  if (member.type == recstore::WAG_REC) {
    recstore::WagRec wagon{};
    return ReadMemberRecord(member.address, wagon) && (wagon.HREN_WAG & kSeparatedFromPrevious) != 0;
  }
  recstore::LokRec lok{};
  return member.type == recstore::LOK_REC && ReadMemberRecord(member.address, lok) &&
         (lok.HREN_LOK & kSeparatedFromPrevious) != 0;
}

std::vector<ConsistItem> TrainInfoRecords(const CPe& unit) {
  std::vector<ConsistItem> records;
  const std::vector<CPe::Member> members = unit.Members();
  for (size_t i = 0; i < members.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    if (SeparatedFromPrevious(members[i])) records.push_back(ConsistJointItemInit(index, unit.PlainNumber(), 0));
    records.push_back(ConsistItemFromUnit(members[i].address, index, index + 1, unit));
  }
  return records;
}

// The records of a bound unit: copied when the caller's `length` bytes
// take them all, and in every case `length` becomes the bytes they need.
int32_t CopyTrainInfo(const CPe& unit, int32_t* length, char* buffer) {
  if (length == nullptr || !unit.Bound()) return 0;
  const std::vector<ConsistItem> records = TrainInfoRecords(unit);
  const auto needed = static_cast<int32_t>(records.size() * sizeof(ConsistItem));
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
