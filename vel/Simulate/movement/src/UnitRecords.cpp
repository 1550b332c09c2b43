// The record procedures on rolling units (server routines of the model
// interface) and the client-side list fetches.
//
// Addresses come from peers: every one is checked against the record type
// it must have, and the size a caller names must be that type's size, so a
// stale, random or foreign address answers 0 and writes nothing.
#include "movement/UnitRecords.h"
#include "movement/UnitStations.h"

#include "UnitStore.h"
#include "movement/CPe.h"

#include <cstring>

#include "Net/ModelInterface.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "Se/o_base.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Simulate/SimulationClock.h"
#include "Se/composition/Composition.h"

namespace {

using recstore::DbAddr;

// The data size of the three unit record types; 0 for any other type.
size_t UnitRecordSize(int type) {
  switch (type) {
    case recstore::PE_REC: return sizeof(recstore::PeRec);
    case recstore::WAG_REC: return sizeof(recstore::WagRec);
    case recstore::LOK_REC: return sizeof(recstore::LokRec);
    default: return 0;
  }
}

// Makes the address current; its record type, 0 when there is none.
int CurrentUnitRecordType(int32_t address) {
  // Address 0 and a closed store give the same 0 as a bad address, so callers need only compare
  // the type. On success the record stays current, and the ReadRecord, WriteRecord and WriteField
  // calls after this check depend on that.
  if (address == 0 || !recstore::IsOpen()) return 0;
  // A stale or random address is an expected answer here, not a stop.
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentRecord(static_cast<DbAddr>(address)) != recstore::kOk) return 0;
  int type = 0;
  return recstore::CurrentRecordType(&type) == recstore::kOk ? type : 0;
}

// The address current with a record of one of the unit types whose size is
// `size`.
bool CurrentFitsSize(int32_t address, int32_t size) {
  const int type = CurrentUnitRecordType(address);
  // Without the test size > 0, a record of a foreign type, whose UnitRecordSize is 0, would match
  // a caller who names size 0.
  return type != 0 && size > 0 && UnitRecordSize(type) == static_cast<size_t>(size);
}

template <typename R>
bool ReadTyped(DbAddr address, R& record) {
  // The type test has to come first: it also makes the address current, and ReadRecord reads
  // whatever record is current.
  return CurrentUnitRecordType(static_cast<int32_t>(address)) == R::kType && recstore::ReadRecord(record) == recstore::kOk;
}

// The members of a unit's WL_SET in set order; false when the unit is no
// PE_REC.
bool UnitMembers(DbAddr unit, std::vector<DbAddr>& members) {
  // Cleared before any check, so the list is empty whenever the answer is false.
  members.clear();
  if (CurrentUnitRecordType(static_cast<int32_t>(unit)) != recstore::PE_REC) return false;
  if (recstore::SetCurrentOwner(recstore::WL_SET, unit) != recstore::kOk) return false;
  // The addresses are gathered before any member is read. Callers then move the current record
  // from member to member without disturbing this walk. If a member's address can't be had, the
  // walk ends and the answer is still true, with the members found so far.
  for (int s = recstore::FirstMember(recstore::WL_SET); s == recstore::kOk; s = recstore::NextMember(recstore::WL_SET)) {
    DbAddr at = 0;
    if (recstore::GetCurrentMember(recstore::WL_SET, &at) != recstore::kOk) break;
    members.push_back(at);
  }
  return true;
}

bool IsOfType(DbAddr address, int type) { return CurrentUnitRecordType(static_cast<int32_t>(address)) == type; }

}  // namespace

// Returns a finished list of addresses rather than handing out units during the walk, because
// UnitListItem::Build makes other records current while rpcgetPeList works through the units.
std::vector<recstore::DbAddr> UnitRecords() {
  std::vector<DbAddr> units;
  if (!recstore::IsOpen()) return units;
  for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
    DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    units.push_back(at);
  }
  return units;
}

UnitListItem UnitListItem::Build(DbAddr unit) {
  UnitListItem item{};
  item.minusOne = -1;
  recstore::PeRec pe{};
  // An address that is no readable PE_REC gives an item that is all zero except minusOne, so
  // view.address stays 0.
  if (!ReadTyped(unit, pe)) return item;
  // The whole record travels in the item; rpcgetPeList copies it back out of view.data to test
  // NOMER_PE.
  std::memcpy(item.view.data, &pe, sizeof pe);
  item.view.address = static_cast<int32_t>(unit);
  item.view.second = CurrentModelSecond();
  // With OUT_OF_OBSCURE_PE set, the item carries only the record, its address and the second;
  // station, wagon count and head name stay zero.
  if (pe.OUT_OF_OBSCURE_PE == 0) {
    const o_base head(pe.G_PE != 0 ? pe.G_PE : pe.SG_PE);
    // A haul section's ends are the movement engine's to tell; until it
    // does, a unit on a haul has no station codes.
    if (head.Address() != 0 && head.OBJTYPE != 1) {
      // The suffix byte is taken as unsigned so that values above 127 don't turn negative, and
      // only 1 to StationCount() may be used to look up a station.
      const int number = static_cast<unsigned char>(head.Suffix());
      if (number >= 1 && number <= SeGlobal().StationCount()) item.stationA = SeGlobal().Station(number)->EsrCode;
    }
    std::vector<DbAddr> members;
    // The answer can be ignored: when it is false the list is empty and wagonCount stays 0.
    UnitMembers(unit, members);
    for (DbAddr m : members)
      if (IsOfType(m, recstore::WAG_REC)) ++item.wagonCount;
    if (pe.G_PE != 0) {
      const o_base g(pe.G_PE);
      // At most sizeof headName bytes are copied and no terminator is added. A shorter name ends
      // at the zeros the item started with; one that fills the field has no terminator.
      std::memcpy(item.headName, g.OBJNAME, strnlen(g.OBJNAME, sizeof item.headName));
    }
  }
  // The IsOfType calls above left a member current, so the unit is made current again for the
  // caller.
  recstore::SetCurrentRecord(unit);
  return item;
}

WagonListItem WagonListItem::Build(DbAddr wagon) {
  WagonListItem item{};
  item.address = static_cast<int32_t>(wagon);
  int32_t size = sizeof item.data;
  // The record is fetched through the model interface, not read from the store directly. A failure
  // is shown to the receiver by address 0.
  if (model::rpcgetDbShortRecord(static_cast<int32_t>(wagon), &size, item.data) == 0) {
    item.address = 0;
    return item;
  }
  recstore::WagRec data{};
  std::memcpy(&data, item.data, sizeof data);
  if (data.WAY_DEST_WAG != 0) {
    int32_t nameSize = sizeof item.humpName, reportSize = sizeof item.sortingReport;
    int32_t humpStation = item.humpStation;  // the item is packed: its field has no aligned address
    if (model::rpcgetHillWays(static_cast<int32_t>(data.WAY_DEST_WAG), &humpStation, &nameSize, item.humpName,
                              &reportSize, item.sortingReport) != 0)
      item.humpKnown = 1;
    // Copied back whether or not the call succeeded; humpKnown tells if the value counts.
    item.humpStation = humpStation;
  }
  return item;
}

// Asks with room for n units and repeats with more room while the answer counts more than fit.
// With 130 units the first round has room for 100, and the second asks with 140. The vector keeps
// its n entries, so callers must go by the returned count, not by items.size().
int32_t FetchUnitList(std::vector<UnitListItem>& items, bool all) {
  int32_t n = 100;
  for (;;) {
    items.assign(static_cast<size_t>(n), UnitListItem{});
    int32_t size = n * static_cast<int32_t>(sizeof(UnitListItem));
    int32_t count = 0;
    const int32_t ok = model::rpcgetPeList(&size, reinterpret_cast<char*>(items.data()), &count, all ? 1 : 0);
    if (ok != 0 && n < count) {
      // The ten spare places let the list grow a little between two calls without forcing another
      // round.
      n = count + 10;
      continue;
    }
    return count;
  }
}

int32_t FetchWagonList(DbAddr unit, std::vector<WagonListItem>& items) {
  int32_t n = 100;
  for (;;) {
    items.assign(static_cast<size_t>(n), WagonListItem{});
    int32_t size = n * static_cast<int32_t>(sizeof(WagonListItem));
    int32_t count = 0;
    const int32_t ok = model::rpcgetDbSetMembers(static_cast<int32_t>(unit), &size, reinterpret_cast<char*>(items.data()), &count);
    // A failed call ends the loop too, since asking again with more room can't help it. As in
    // FetchUnitList, items may be longer than the returned count.
    if (ok == 0 || n >= count) return count;
    n = count + 10;
  }
}

std::string ObjectPlaceText(const UnitListItem& item) {
  const auto name = StationDisplayName;
  if (item.stationA != 0 && item.stationB != 0) return "перегон " + name(item.stationA) + "-" + name(item.stationB);
  // At most one code is set here, and a missing one is 0, so the larger is the one that is known:
  // 0 and 57 give 57.
  const int32_t code = std::max(item.stationA, item.stationB);
  if (code != 0) return "ст." + name(code);
  return "--";
}

// ---------------------------------------------------------------- routines

int32_t rpcgetDbField(int32_t address, int32_t value) {
  // Despite its name this routine writes: it stores value in WAY_DEST_WAG of the wagon at the
  // address. The type check also makes the wagon current for WriteField.
  if (CurrentUnitRecordType(address) != recstore::WAG_REC) return 0;
  recstore::WagRec wagon{};
  if (recstore::ReadRecord(wagon) != recstore::kOk) return 0;
  const DbAddr way = static_cast<DbAddr>(value);
  return recstore::WriteField(recstore::WAY_DEST_WAG, &way, sizeof way) == recstore::kOk ? 1 : 0;
}

int32_t rpcgetDbShortRecord(int32_t address, int32_t* size, char* buffer) {
  // The size is only compared and never written back; it must be exactly that of WagRec, not
  // merely large enough.
  if (!size || !buffer || *size != static_cast<int32_t>(sizeof(recstore::WagRec))) return 0;
  if (CurrentUnitRecordType(address) != recstore::WAG_REC) return 0;
  return recstore::ReadRecord(buffer, sizeof(recstore::WagRec), recstore::WAG_REC) == recstore::kOk ? 1 : 0;
}

int32_t rpcgetDbPeRecord(int32_t address, int32_t size, char* buffer) {
  if (!buffer || size != static_cast<int32_t>(sizeof(recstore::PeRec))) return 0;
  if (CurrentUnitRecordType(address) != recstore::PE_REC) return 0;
  // Outside field exchange, a unit with an empty set is answered with 0, as if it were not there.
  if (ExchangeMode() != Exchange::Field) {
    std::vector<DbAddr> members;
    if (!UnitMembers(static_cast<DbAddr>(address), members) || members.empty()) return 0;
    // UnitMembers has walked the set, so the unit must be current again before ReadRecord.
    recstore::SetCurrentRecord(static_cast<DbAddr>(address));
  }
  return recstore::ReadRecord(buffer, sizeof(recstore::PeRec), recstore::PE_REC) == recstore::kOk ? 1 : 0;
}

int32_t rpcgetDbSetMembers(int32_t unit, int32_t* size, char* buffer, int32_t* count) {
  if (count) *count = 0;
  if (unit == 0 || (size && !buffer) || !count) return 0;
  std::vector<DbAddr> members;
  if (!UnitMembers(static_cast<DbAddr>(unit), members)) return 0;
  // A null size means the caller only wants the count: room is 0 and nothing is copied.
  const int64_t room = size ? *size : 0;
  int32_t n = 0;
  for (DbAddr m : members) {
    if (!IsOfType(m, recstore::WAG_REC)) continue;
    const WagonListItem item = WagonListItem::Build(m);
    // Only whole items are copied, but every wagon is counted. With room for two items and three
    // wagons, two are copied and *count is 3, which is how FetchWagonList learns to ask again. The
    // 64-bit product can't overflow.
    if ((static_cast<int64_t>(n) + 1) * static_cast<int64_t>(sizeof item) <= room)
      std::memcpy(buffer + static_cast<size_t>(n) * sizeof item, &item, sizeof item);
    ++n;
  }
  *count = n;
  return 1;
}

int32_t rpcgetPeList(int32_t* size, char* buffer, int32_t* count, char all) {
  if (count) *count = 0;
  if ((size && !buffer) || !count) return 0;
  // Rounded down to whole items; a null, zero or negative size gives 0, and the call then only
  // counts.
  const int64_t capacity = size && *size > 0 ? *size / static_cast<int64_t>(sizeof(UnitListItem)) : 0;
  int32_t n = 0;
  for (DbAddr unit : UnitRecords()) {
    const UnitListItem item = UnitListItem::Build(unit);
    recstore::PeRec pe{};
    std::memcpy(&pe, item.view.data, sizeof pe);
    // Units left out here are skipped before n grows, so they take no place in the buffer and are
    // missing from *count.
    if ((pe.NOMER_PE & 0x100000) != 0 && all == 0) continue;
    ++n;
    // n already includes this unit, so its place is n - 1. Counting goes on past the capacity, as
    // FetchUnitList needs the full number.
    if (n <= capacity) std::memcpy(buffer + static_cast<size_t>(n - 1) * sizeof item, &item, sizeof item);
  }
  *count = n;
  return 1;
}

int32_t rpcdbWriteRecord(int32_t address, int32_t size, const char* buffer) {
  // Besides comparing sizes, CurrentFitsSize makes the record current, and WriteRecord writes to
  // that one.
  if (!buffer || !CurrentFitsSize(address, size)) return 0;
  return recstore::WriteRecord(buffer, static_cast<size_t>(size)) == recstore::kOk ? 1 : 0;
}

int32_t rpcdbReadRecord(int32_t address, int32_t size, char* buffer) {
  if (!buffer || !CurrentFitsSize(address, size)) return 0;
  return recstore::ReadRecord(buffer, static_cast<size_t>(size)) == recstore::kOk ? 1 : 0;
}

int32_t rpcdbNewRecord(int32_t* address, int32_t type, int32_t size, const char* data) {
  if (address) *address = 0;
  // An unknown type has UnitRecordSize 0, so size <= 0 must be refused separately or type and size
  // 0 would agree.
  if (!address || !data || !recstore::IsOpen() || size <= 0 || UnitRecordSize(type) != static_cast<size_t>(size))
    return 0;
  if (recstore::CreateRecord(type, data, static_cast<size_t>(size)) != recstore::kOk) return 0;
  DbAddr at = 0;
  // The new record is current after CreateRecord, which is how its address is learnt. It is not
  // connected to a unit's set here.
  if (recstore::GetCurrentRecord(&at) != recstore::kOk) return 0;
  *address = static_cast<int32_t>(at);
  return 1;
}

int32_t rpcgetDbSetRecords(int32_t unit, int32_t kind, int32_t bufferSize, int32_t* outSize, char* buffer) {
  if (unit == 0 || !outSize) return 0;
  *outSize = 0;
  std::vector<DbAddr> members;
  if (!UnitMembers(static_cast<DbAddr>(unit), members)) return 0;
  std::vector<int32_t> chosen;
  for (DbAddr m : members) {
    const int type = CurrentUnitRecordType(static_cast<int32_t>(m));
    // Kind 0 takes all members, 1 the locomotives, 2 the wagons; another kind gives an empty list
    // and still answers 1.
    if (kind == 0 || (kind == 1 && type == recstore::LOK_REC) || (kind == 2 && type == recstore::WAG_REC))
      chosen.push_back(static_cast<int32_t>(m));
  }
  const int64_t bytes = static_cast<int64_t>(chosen.size()) * 4;
  *outSize = static_cast<int32_t>(bytes);
  // All or nothing: three addresses need 12 bytes, and with a smaller buffer nothing is copied
  // while *outSize still says 12.
  if (buffer && bytes != 0 && bytes <= bufferSize) std::memcpy(buffer, chosen.data(), static_cast<size_t>(bytes));
  return 1;
}

int32_t rpcgetDbSetShortRecords(int32_t unit, int32_t* letter, int32_t bufferSize, int32_t* outSize, char* buffer) {
  if (letter) *letter = 0;
  if (outSize) *outSize = 0;
  if (unit == 0) return 0;
  std::vector<DbAddr> members;
  if (!UnitMembers(static_cast<DbAddr>(unit), members)) return 0;
  recstore::PeRec pe{};
  // Read as unsigned, so a letter byte of 0xFF is answered as 255 and not as -1.
  if (letter && ReadTyped(static_cast<DbAddr>(unit), pe)) *letter = static_cast<unsigned char>(pe.LITER_PE[0]);
  std::vector<SidingWagonRecord> records;
  for (DbAddr m : members) {
    if (!IsOfType(m, recstore::WAG_REC)) continue;
    SidingWagonRecord r{};
    recstore::WagRec wagon{};
    // A wagon whose record can't be read still adds a zeroed entry, so the size answered covers
    // each wagon of the set.
    if (ReadTyped(m, wagon)) {
      std::memcpy(r.data, &wagon, sizeof wagon);
      r.address = static_cast<int32_t>(m);
      r.unit = unit;
    }
    records.push_back(r);
  }
  const int64_t bytes = static_cast<int64_t>(records.size()) * static_cast<int64_t>(sizeof(SidingWagonRecord));
  if (outSize) *outSize = static_cast<int32_t>(bytes);
  if (buffer && bytes != 0 && bytes <= bufferSize) std::memcpy(buffer, records.data(), static_cast<size_t>(bytes));
  return 1;
}

int32_t StationOfUnitRecord(int32_t address) {
  int type = CurrentUnitRecordType(address);
  // A wagon or locomotive has no station of its own here; the question passes to the unit that
  // owns its set. Both set calls work on the record that the type check made current.
  if (type == recstore::WAG_REC || type == recstore::LOK_REC) {
    if (recstore::IsMember(recstore::WL_SET) != recstore::kOk || recstore::FindOwner(recstore::WL_SET) != recstore::kOk)
      return 0;
    DbAddr owner = 0;
    if (recstore::GetCurrentRecord(&owner) != recstore::kOk) return 0;
    address = static_cast<int32_t>(owner);
    // The type is taken again for the owner, so the test below holds for both ways of getting
    // here.
    type = CurrentUnitRecordType(address);
  }
  if (type != recstore::PE_REC) return 0;
  return UnitStationNumber(CPe(static_cast<DbAddr>(address)));
}

int32_t rpcdbConnectToSet(int32_t address, int32_t* owner) {
  if (owner) *owner = 0;
  // Must run before IsMember, which asks about the current record. Nothing is connected, whatever
  // the name says: the routine only answers the owner's address.
  const int type = CurrentUnitRecordType(address);
  if (!owner || type == 0 || recstore::IsMember(recstore::WL_SET) != recstore::kOk) return 0;
  if (recstore::FindOwner(recstore::WL_SET) != recstore::kOk) return 0;
  DbAddr at = 0;
  if (recstore::GetCurrentRecord(&at) != recstore::kOk) return 0;
  *owner = static_cast<int32_t>(at);
  return 1;
}
