// The locomotive depots for other workstations: the depot's information
// record, the list of its stands and the sending out of a locomotive, as
// the model interface's procedures 12 to 14 answer them.
#include <algorithm>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/DepotHelpers.h"
#include "movement/Yards.h"
#include "recstore/engine.h"

namespace {

// The address names a unit record that can be read now.
bool IsUnitRecord(int32_t address) {
  recstore::PeRec record{};
  return address != 0 && ReadUnitRecord(static_cast<recstore::DbAddr>(address), record);
}

DepotUnitItem StandItem(int32_t unit) {
  DepotUnitItem item{};
  item.values[0] = unit;
  if (unit == 0) return item;
  const CPe view(static_cast<recstore::DbAddr>(unit));
  const std::vector<CPe::Member> members = view.Members();
  recstore::LokRec lok{};
  if (members.empty() || members[0].type != recstore::LOK_REC || !ReadMemberRecord(members[0].address, lok))
    return item;
  item.values[1] = lok.NOMER_LOK;
  item.values[2] = lok.ENTRY_TIME_LOK;
  item.values[3] = lok.BEGIN_TO_TIME_LOK;
  item.values[4] = lok.END_TO_TIME_LOK;
  item.values[5] = lok.STATUS_TO_LOK;
  std::memcpy(item.code, lok.TIP_LOK, sizeof item.code);
  item.kind = lok.POD_LOK;
  return item;
}

}  // namespace

void FillYardInfo(DepotRecord& record, const LocomotiveYard& yard) {
  std::memset(&record, 0, sizeof record);
  const std::string name = yard.Name();
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
  record.values[0] = yard.Capacity;
  record.values[1] = yard.StandCount;
  record.values[2] = yard.TimeValue;
  size_t at = 0;
  for (const int32_t track : yard.Members) {
    const o_base object(static_cast<recstore::DbAddr>(track));
    if (object.Address() == 0) continue;
    const size_t length = strnlen(object.OBJNAME, sizeof object.OBJNAME);
    // The name, its zero and the closing empty name must fit.
    if (at + length + 2 > sizeof record.text) break;
    std::memcpy(record.text + at, object.OBJNAME, length);
    at += length + 1;
  }
}

LocomotiveYard* DepotOfUnit(int32_t unit) {
  if (unit == 0) return nullptr;
  for (LocomotiveYard* depot : LocomotiveYards())
    if (std::find(depot->Units.begin(), depot->Units.end(), unit) != depot->Units.end()) return depot;
  return nullptr;
}

LocomotiveYard* DepotOfTrack(int32_t track) {
  if (track == 0) return nullptr;
  for (LocomotiveYard* depot : LocomotiveYards())
    if (std::find(depot->Members.begin(), depot->Members.end(), track) != depot->Members.end()) return depot;
  return nullptr;
}

LocomotiveYard* DepotByName(std::string_view name) {
  for (LocomotiveYard* depot : LocomotiveYards())
    if (depot->Name() == name) return depot;
  return nullptr;
}

// ---- The remote procedures ----

// The record of the depot that holds the unit, or of the depot one of
// whose tracks the address is (the depot dialog and the object menu ask by
// the track); zeros when neither.
int32_t rpcgetDepotInfo(int32_t address, DepotRecord* record) {
  if (record == nullptr) return 0;
  std::memset(record, 0, sizeof *record);
  if (address == 0) return 1;
  const LocomotiveYard* depot = IsUnitRecord(address) ? DepotOfUnit(address) : DepotOfTrack(address);
  if (depot != nullptr) FillYardInfo(*record, *depot);
  return 1;
}

// One item per stand of the named depot (the unit there, 0 for none, with
// its locomotive's data), at most as many as the caller's count; the count
// comes back as the number written, 0 for a name no depot has.
int32_t rpcgetDepotPeList(const char* name, int32_t* count, DepotUnitItem* items) {
  if (count == nullptr) return 0;
  const int32_t room = items != nullptr ? std::max(*count, 0) : 0;
  *count = 0;
  const LocomotiveYard* depot = name != nullptr ? DepotByName(name) : nullptr;
  if (depot == nullptr) return 1;
  const int32_t stands = std::min(std::max(depot->StandCount, 0), room);
  for (int32_t i = 0; i < stands; ++i) items[i] = StandItem(DepotUnitAt(*depot, i));
  *count = stands;
  return 1;
}

// Sends the unit at the address `unit` out of the named depot onto the
// track of that name; the result is 1 when it went.
int32_t rpcdepotOperation(const char* name, int32_t unit, const char* track, int32_t* result) {
  if (result == nullptr) return 0;
  *result = 0;
  LocomotiveYard* depot = name != nullptr ? DepotByName(name) : nullptr;
  if (depot == nullptr || track == nullptr || !IsUnitRecord(unit)) return 1;
  const recstore::DbAddr section = FindObjectRecordByName(track);
  if (section == 0) return 1;
  *result = depot->LeaveYard(unit, static_cast<int32_t>(section)) ? 1 : 0;
  return 1;
}
