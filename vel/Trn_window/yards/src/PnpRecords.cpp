/*
 * Reads and changes the wagons, locomotives and pseudo-consists of the cargo yards as images of
 * store records, and carries a train through a siding. TakeOver empties an arriving train into a
 * track's pseudo-consist and proposes tasks, MoveToTarget shifts a marked wagon between tracks and
 * queues its cargo operation, CompleteCargoOperation ends that operation, and ReleaseAsTrain turns
 * a consist back into a moving train. The objects hold copies, so a changed field counts only once
 * it is saved. The helpers share the store's current record and current set owner, and most of
 * them move it, so a position must be set again after calling another helper.
 */
#include "TrnYards/PnpRecords.h"

#include <algorithm>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/TQueueQuery.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "movement/CPe.h"
#include "movement/UnitSnapshot.h"
#include "recstore/engine.h"
#include "rpc/Client.h"

namespace {

using recstore::DbAddr;

// Written to NETTO_WAG when loading ends. Loaded() only asks whether the field is non-zero.
constexpr int32_t kLoaded = 60;
// The movement events of a unit's head and tail reaching their next joint.
constexpr int32_t kHeadEvent = 3;
constexpr int32_t kTailEvent = 4;
// Find passes over units of this type, so a consist that gets it is no longer taken for a track's
// pseudo-consist.
constexpr char kTrainType = 1;

// The record at the address when it is of the type; a stale address is an
// answer here, not the store's stop.
template <typename R>
bool ReadAt(int32_t address, R& image) {
  if (address == 0) return false;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  int type = 0;
  return recstore::SetCurrentRecord(static_cast<DbAddr>(address)) == recstore::kOk &&
         recstore::CurrentRecordType(&type) == recstore::kOk && type == R::kType &&
         recstore::ReadRecord(image) == recstore::kOk;
}

// Unlike ReadAt this does not compare the record's type, so the address must be that of a record
// of type R.
template <typename R>
bool WriteAt(int32_t address, const R& image) {
  if (address == 0) return false;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  return recstore::SetCurrentRecord(static_cast<DbAddr>(address)) == recstore::kOk &&
         recstore::WriteRecord(image) == recstore::kOk;
}

// The answer depends on the last positioning call, so it has to be asked for before any other
// helper moves the current record.
int32_t CurrentAddress() {
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  return static_cast<int32_t>(at);
}

// 0 stands for a record that cannot be reached; TakeOver then sorts the member among the others.
int RecordType(int32_t address) {
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  int type = 0;
  if (recstore::SetCurrentRecord(static_cast<DbAddr>(address)) != recstore::kOk ||
      recstore::CurrentRecordType(&type) != recstore::kOk)
    return 0;
  return type;
}

// A key that fills INDEX_PE has no closing zero byte, so the length is bounded by the field.
std::string KeyOf(const recstore::PeRec& record) {
  return std::string(record.INDEX_PE, strnlen(record.INDEX_PE, sizeof record.INDEX_PE));
}

// The unit's members of that kind in set order; a walk the store breaks
// gives what it read so far and a log line.
std::vector<int32_t> SetMembers(int32_t unit, MemberKind kind) {
  std::vector<int32_t> members;
  if (unit == 0) return members;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentOwner(recstore::WL_SET, static_cast<DbAddr>(unit)) != recstore::kOk) {
    LogError("ПНП: состав подвижной единицы по адресу %d не читается", unit);
    return members;
  }
  int rc = recstore::FirstMember(recstore::WL_SET);
  for (; rc == recstore::kOk; rc = recstore::NextMember(recstore::WL_SET)) {
    int type = 0;
    recstore::CurrentRecordType(&type);
    const bool wanted = kind == MemberKind::All || (kind == MemberKind::Wagons && type == recstore::WagRec::kType) ||
                        (kind == MemberKind::Locomotives && type == recstore::LokRec::kType);
    if (wanted) members.push_back(CurrentAddress());
  }
  // kEnd is the normal end of the walk, also for a unit without members; any other code means it
  // broke off.
  if (rc != recstore::kEnd) LogError("ПНП: состав подвижной единицы по адресу %d не читается", unit);
  return members;
}

// Connects the record at the end of the unit's set.
bool ConnectLast(int32_t unit, int32_t member) {
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentOwner(recstore::WL_SET, static_cast<DbAddr>(unit)) != recstore::kOk) return false;
  // The result is not tested, because an empty set has no last member and must still accept its
  // first one.
  recstore::LastMember(recstore::WL_SET);
  return recstore::SetCurrentRecord(static_cast<DbAddr>(member)) == recstore::kOk &&
         recstore::Connect(recstore::WL_SET) == recstore::kOk;
}

// 0 means either an unreadable member or one in no set. On success the owner is left as the
// current record.
int32_t OwnerOf(int32_t member) {
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentRecord(static_cast<DbAddr>(member)) != recstore::kOk) return 0;
  if (recstore::FindOwner(recstore::WL_SET) != recstore::kOk) return 0;
  return CurrentAddress();
}

// On a pupil's workstation the holders read and mark through the model's
// procedures on the server (104 read, 103 write, 105 new record, 106 a
// track's pseudo-consist, 107 a unit's members, 109 a member's owner); a
// failed call reads or writes nothing. Where the model runs here they use
// the record store.
constexpr int32_t kMemberBytesBound = 1 << 20;

template <typename R>
bool ReadHolder(int32_t address, R& image) {
  if (IsModelLocal()) return ReadAt(address, image);
  if (address == 0) return false;
  try {
    return rpcclient::rpcdbReadRecord(address, static_cast<int32_t>(sizeof image), reinterpret_cast<char*>(&image)) != 0;
  } catch (const rpc::CallError&) {
    return false;
  }
}

// SetMark writes through here, while the Save methods go straight to the record store. The whole
// image travels, but StationOfYardWagonMarkWrite recognises it only if nothing except the mark and
// the target differs from the stored record.
bool WriteWagonMark(int32_t address, const recstore::WagRec& image) {
  if (IsModelLocal()) return WriteAt(address, image);
  if (address == 0) return false;
  try {
    return rpcclient::rpcdbWriteRecord(address, static_cast<int32_t>(sizeof image),
                                       reinterpret_cast<const char*>(&image)) != 0;
  } catch (const rpc::CallError&) {
    return false;
  }
}

int32_t OwnerOfHolder(int32_t member) {
  if (IsModelLocal()) return OwnerOf(member);
  int32_t owner = 0;
  try {
    if (rpcclient::rpcdbConnectToSet(member, &owner) == 0) return 0;
  } catch (const rpc::CallError&) {
    return 0;
  }
  return owner;
}

// Remotely this takes two calls: the first, with no room offered, asks for the byte count, the
// second fetches the addresses. 12 bytes make 3 members. A count that is not a multiple of 4, is
// above the bound or has changed by the second call gives an empty list, so an empty answer does
// not prove an empty unit.
std::vector<int32_t> MembersOfHolder(int32_t unit, MemberKind kind) {
  if (IsModelLocal()) return SetMembers(unit, kind);
  if (unit == 0) return {};
  try {
    char none = 0;
    int32_t bytes = 0;
    const auto code = static_cast<int32_t>(kind);
    if (rpcclient::rpcgetDbSetRecords(unit, code, 0, &bytes, &none) == 0 || bytes <= 0 || bytes % 4 != 0 ||
        bytes > kMemberBytesBound)
      return {};
    std::vector<int32_t> members(static_cast<size_t>(bytes / 4));
    int32_t filled = 0;
    if (rpcclient::rpcgetDbSetRecords(unit, code, bytes, &filled, reinterpret_cast<char*>(members.data())) == 0 ||
        filled != bytes)
      return {};
    return members;
  } catch (const rpc::CallError&) {
    return {};
  }
}

}  // namespace

// ---------------------------------------------------------------- wagons

PnpWagon::PnpWagon(int32_t at) {
  // After a failed read the image is zeroed and neither address nor owner is set from the
  // argument.
  if (!ReadHolder(at, record)) {
    record = {};
    return;
  }
  address = at;
  owner = OwnerOfHolder(at);
}

// A known owner is kept without asking again, whereas 0 is looked up each time. AddWagon and
// RemoveWagon therefore have to update the field themselves when they change the set.
int32_t PnpWagon::Owner() {
  if (owner == 0 && address != 0) owner = OwnerOfHolder(address);
  return owner;
}

// The whole image is written, so saving an object read earlier also puts back the old values of
// fields changed since through another object.
bool PnpWagon::Save() { return WriteAt(address, record); }

// HREN_WAG packs two values: the mark in the high half (0 to 2) and the cargo state in the low
// half. 0x13 is mark 1 with state 3; 0x30 and above is logged and answered with -1, which the
// setters that check it take as a refusal.
int32_t PnpWagon::Mark() const {
  const auto byte = static_cast<uint8_t>(qz::Value(record.HREN_WAG));
  if (byte > 0x2F) {
    LogError("ПНП: вагон по адресу %d в недопустимом состоянии 0x%02X", address, byte);
    return -1;
  }
  return byte >> 4;
}

// 0 no operation, 1 loading, 2 unloading, 3 done. Only the low half is masked out, with no range
// check.
int32_t PnpWagon::State() const { return static_cast<uint8_t>(qz::Value(record.HREN_WAG)) & 0x0F; }
// The leading digit of an eight-digit wagon number: 61234567 gives 6.
int32_t PnpWagon::WagonType() const { return qz::Value(record.NOMER_WAG) / 10000000; }
// The record address of the pseudo-consist the wagon is bound for, not a track number; 0 means
// none.
int32_t PnpWagon::Target() const { return static_cast<int32_t>(qz::Value(record.WAY_DEST_WAG)); }
// A game second, except between EndTimeToRemaining and EndTimeToAbsolute, when it is a number of
// seconds left.
int32_t PnpWagon::EndTime() const { return qz::Value(record.END_TO_TIME_VAN); }
bool PnpWagon::Loaded() const { return qz::Value(record.NETTO_WAG) != 0; }

// Answers the mark before the call, or -1 for a bad mark. A wagon being loaded or unloaded (state
// 1 or 2) takes no new mark other than 0, yet the previous mark is still answered, so a caller
// that must know has to ask Mark() again. Example: 0x03 with mark 1 becomes 0x13 and answers 0;
// 0x01 with mark 1 stays 0x01 and also answers 0.
int32_t PnpWagon::SetMark(int32_t mark) {
  const int32_t previous = Mark();
  if (previous < 0 || mark < 0 || mark > 2) return -1;
  if (mark == previous) return previous;
  const int32_t state = State();
  if (mark == 0 || state == 0 || state == 3) record.HREN_WAG = static_cast<char>((mark << 4) | state);
  WriteWagonMark(address, record);
  return previous;
}

bool PnpWagon::SetMarkAndTime(int32_t mark, int32_t time) {
  if (SetMark(mark) < 0) return false;
  // In states 1 and 2 the field holds the end of the running cargo operation, which a task time
  // must not overwrite.
  if (State() != 1 && State() != 2) record.END_TO_TIME_VAN = time;
  return Save();
}

// Keeps the mark, except that state 0 clears it together with ESR_PNP. Going to state 3 also
// settles the load according to the operation that ends: 0x01 becomes 0x03 with NETTO_WAG 60, 0x02
// becomes 0x03 with NETTO_WAG 0.
bool PnpWagon::SetState(int32_t state) {
  const int32_t mark = Mark();
  if (mark < 0 || state < 0 || state > 3) return false;
  const char before = qz::Value(record.HREN_WAG);
  if (state == 0) {
    record.ESR_PNP = 0;
    record.HREN_WAG = 0;
  } else {
    if (state == 3) {
      // State() must still give the old state here, so HREN_WAG is replaced only afterwards.
      if (State() == 1) record.NETTO_WAG = static_cast<char>(kLoaded);
      if (State() == 2) record.NETTO_WAG = 0;
    }
    record.HREN_WAG = static_cast<char>((mark << 4) | state);
  }
  // Nothing is stored when the state byte stays the same, so a caller that changed other fields
  // has to call Save itself.
  return qz::Value(record.HREN_WAG) == before || Save();
}

// The wagon's own pseudo-consist is refused, since MoveToTarget cannot move a wagon to where it
// stands; 0 removes the target.
bool PnpWagon::SetTarget(int32_t pseudoConsist) {
  if (pseudoConsist != 0 && pseudoConsist == Owner()) return false;
  record.WAY_DEST_WAG = static_cast<recstore::DbAddr>(pseudoConsist);
  return Save();
}

bool PnpWagon::ClearTask() {
  const int32_t mark = Mark();
  if (mark < 0) return false;
  record.END_TO_TIME_VAN = 0;
  record.WAY_DEST_WAG = 0;
  // Storing the state alone drops the mark: 0x13 becomes 0x03.
  record.HREN_WAG = static_cast<char>(State());
  return Save();
}

// ESR_PNP names the station where the wagon's last cargo operation ended. If it is this station
// the wagon arrives as done (state 3), otherwise with state 0 and ESR_PNP cleared.
bool PnpWagon::RenumberOnArrival(int32_t position, int32_t stationCode) {
  record.NPP_WAG = static_cast<int16_t>(position);
  // Cleared before SetState so that neither an old mark nor an old operation carries over; with
  // state 0 here, SetState(3) leaves NETTO_WAG alone.
  record.HREN_WAG = 0;
  record.BEGIN_TO_TIME_VAN = TQueueQuery::Now();
  record.END_TO_TIME_VAN = 0;
  SetState(qz::Value(record.ESR_PNP) == stationCode && stationCode != 0 ? 3 : 0);
  return Save();
}

// ESR_PNP stays, because RenumberOnArrival compares it with the station at a later arrival.
bool PnpWagon::Renumber(int32_t position) {
  record.END_TO_TIME_VAN = 0;
  record.NPP_WAG = static_cast<int16_t>(position);
  record.HREN_WAG = 0;
  record.WAY_DEST_WAG = 0;
  return Save();
}

// Freezes the end time for a pause; EndTimeToAbsolute undoes it. An end of 1000 at second 820
// becomes 180, and resumed at second 900 it becomes 1080. An end already passed becomes 0. The two
// must alternate: a second call here would treat the 180 as a game second and store 0.
bool PnpWagon::EndTimeToRemaining() {
  const int32_t now = TQueueQuery::Now();
  const int32_t end = EndTime();
  record.END_TO_TIME_VAN = end < now ? 0 : end - now;
  return Save();
}

bool PnpWagon::EndTimeToAbsolute() {
  record.END_TO_TIME_VAN = EndTime() + TQueueQuery::Now();
  return Save();
}

// Needs mark 2 and a target other than the present owner. The wagon leaves its old consist before
// entering the new one, because AddWagon refuses a wagon that has an owner. The target is cleared
// only after that, because AddWagon compares it with its own address.
bool PnpWagon::MoveToTarget() {
  const int32_t from = Owner();
  const int32_t to = Target();
  if (from == 0 || to == 0 || from == to || Mark() != 2) {
    LogError("ПНП: вагон по адресу %d не готов к перестановке", address);
    return false;
  }
  PnpUnit source(from);
  PnpUnit target(to);
  if (!source.RemoveWagon(*this)) return false;
  if (!target.AddWagon(*this)) {
    LogError("ПНП: вагон по адресу %d не принят подвижной единицей %d", address, to);
    return false;
  }
  record.WAY_DEST_WAG = 0;
  record.HREN_WAG = static_cast<char>(State());
  Save();
  if (target.TrackKind() != kTrackFront) return true;
  auto* front = dynamic_cast<TShippingFront*>(target.Track());
  if (!front || !front->AcceptsKind(WagonType())) {
    LogError("ПНП: вагон по адресу %d поставлен на фронт, который его не принимает", address);
    // The move itself has been made, so the answer is true although no cargo operation starts.
    return true;
  }
  const bool loaded = Loaded();
  // A loaded wagon is unloaded and an empty one loaded; a front time of 0 still gives one second.
  const int32_t seconds = std::max<int32_t>(1, loaded ? front->unloadTime : front->loadTime);
  record.END_TO_TIME_VAN = TQueueQuery::Now() + seconds;
  record.HREN_WAG = static_cast<char>(loaded ? 2 : 1);
  Save();
  front->AddPendingUnit(address);
  QueueCargoOperationEnd(address, seconds);
  return true;
}

// The task carries the wagon's address, not an object, so the record is read afresh when the time
// comes. The cast through uint32_t keeps the sign of an address from being extended, and the
// callback narrows it back to the same value.
void QueueCargoOperationEnd(int32_t wagonAddress, int32_t seconds) {
  TQueueQuery::Instance().Add(
      std::max<int32_t>(1, seconds), [](TQueueValue wagon) { CompleteCargoOperation(static_cast<int32_t>(wagon)); },
      static_cast<TQueueValue>(static_cast<uint32_t>(wagonAddress)), 1);
}

// Until SetState the changes are only in this copy, so each early return leaves the stored wagon
// in its old state. The cargo and consignee fields are chosen by the operation that ends, hence
// before state 3 replaces it.
void CompleteCargoOperation(int32_t wagonAddress) {
  PnpWagon wagon(wagonAddress);
  if (!wagon.Valid()) {
    LogError("ПНП: вагон по адресу %d не читается по окончании грузовой операции", wagonAddress);
    return;
  }
  PnpUnit owner(wagon.Owner());
  auto* front = owner.TrackKind() == kTrackFront ? dynamic_cast<TShippingFront*>(owner.Track()) : nullptr;
  TDescrShipYard* yard = front ? owner.Yard() : nullptr;
  if (!yard) {
    LogError("ПНП: вагон по адресу %d закончил грузовую операцию не на фронте", wagonAddress);
    return;
  }
  wagon.record.OS1_WAG = 0;
  wagon.record.OS2_WAG = 0;
  wagon.record.OS3_WAG = 0;
  switch (wagon.State()) {
    case 1:
      if (!front->FirstCargo()) {
        LogError("ПНП: на фронте %d нет груза для вагона по адресу %d", front->number, wagonAddress);
        return;
      }
      wagon.record.GRUZ_WAG = front->FirstCargo()->code;
      wagon.record.KLIENT_WAG = yard->loadedConsignee;
      wagon.record.KODN_WAG = yard->loadedCargo;
      break;
    case 2:
      wagon.record.GRUZ_WAG = 0;
      wagon.record.KLIENT_WAG = yard->emptyConsignee;
      wagon.record.KODN_WAG = yard->emptyCargo;
      break;
    default:
      LogError("ПНП: вагон по адресу %d без грузовой операции", wagonAddress);
      return;
  }
  // Lets RenumberOnArrival recognise the wagon as already served if it comes back to this station.
  wagon.record.ESR_PNP = owner.StationCode();
  wagon.record.END_TO_TIME_VAN = 0;
  wagon.SetState(3);
  wagon.Save();
  // Told after the save, so that a fresh read of the front finds this wagon in state 3.
  front->OnCargoOperationsDone();
}

// ---------------------------------------------------------- locomotives

PnpLocomotive::PnpLocomotive(int32_t at) {
  if (!ReadHolder(at, record)) {
    record = {};
    return;
  }
  address = at;
}

int32_t PnpLocomotive::Number() const { return qz::Value(record.NOMER_LOK); }

// ---------------------------------------------------------------- units

PnpUnit::PnpUnit(int32_t at) : address(at) {
  // The address is kept even when the read fails, so a non-zero address does not prove a readable
  // unit. The image is then a blank pseudo-consist with an empty key.
  if (at != 0 && !ReadHolder(at, record)) {
    record = {};
    MakeEmptyPseudoConsist();
  }
}

// Also clears the track number (PG_PE) and track kind (PH_PE), so callers set these afterwards.
// The key in INDEX_PE is not touched.
void PnpUnit::MakeEmptyPseudoConsist() {
  record.TIP_PE = kPseudoConsistType;
  record.USLNR_PE = 0;
  record.G_PE = 0;
  record.SG_PE = 0;
  record.PG_PE = 0;
  record.H_PE = 0;
  record.SH_PE = 0;
  record.PH_PE = 0;
  record.OUT_OF_OBSCURE_PE = 255;
}

// Walks the unit records for a pseudo-consist with the yard's key, the track kind and the number.
// The comparison uses the yard's own key, so a key that the inexact lookup accepts finds the same
// record.
int32_t PnpUnit::Find(const std::string& sidingKey, int32_t number, int32_t kind) {
  const TDescrShipYard* yard = FindShipYardByName(sidingKey, false);
  if (!yard) return 0;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec unit{};
  for (int rc = recstore::FirstRecord(recstore::PeRec::kType); rc == recstore::kOk;
       rc = recstore::NextRecord(recstore::PeRec::kType)) {
    const int32_t at = CurrentAddress();
    if (recstore::ReadRecord(unit) != recstore::kOk) continue;
    if (qz::Value(unit.USLNR_PE) != 0 || qz::Value(unit.TIP_PE) != kPseudoConsistType) continue;
    if (KeyOf(unit) == yard->sidingKey && static_cast<int32_t>(qz::Value(unit.PH_PE)) == kind &&
        static_cast<int16_t>(qz::Value(unit.PG_PE)) == number) {
      // The walk's position is left behind by the caller's reads.
      return at;
    }
  }
  return 0;
}

// Every failure gives a unit with address 0, which callers have to test. Creating needs an exact
// siding key, whereas Find also accepts an inexact one.
PnpUnit PnpUnit::FindOrCreate(const std::string& sidingKey, int32_t number, int32_t kind) {
  const bool local = IsModelLocal();
  int32_t found = 0;
  if (local) {
    found = Find(sidingKey, number, kind);
  } else {
    try {
      rpcclient::rpcshipFindYardRecord(sidingKey.c_str(), number, kind, &found);
    } catch (const rpc::CallError&) {
      return PnpUnit();
    }
  }
  if (found != 0) return PnpUnit(found);
  PnpUnit unit;
  if (!unit.SetSidingKey(sidingKey)) return unit;
  unit.MakeEmptyPseudoConsist();
  // Stored through int16_t because Find reads it back that way; the number has to fit 16 signed
  // bits to be found again.
  unit.record.PG_PE = static_cast<recstore::DbAddr>(static_cast<int32_t>(static_cast<int16_t>(number)));
  unit.record.PH_PE = static_cast<recstore::DbAddr>(kind == kTrackFront || kind == kTrackExhibit ? kind : 0);
  if (local) {
    if (recstore::CreateRecord(unit.record) != recstore::kOk) return PnpUnit();
    unit.address = CurrentAddress();
    return unit;
  }
  try {
    int32_t created = 0;
    if (rpcclient::rpcdbNewRecord(&created, recstore::PeRec::kType, static_cast<int32_t>(sizeof unit.record),
                                  reinterpret_cast<const char*>(&unit.record)) == 0)
      return PnpUnit();
    unit.address = created;
  } catch (const rpc::CallError&) {
    return PnpUnit();
  }
  return unit;
}

int32_t PnpUnit::TrackKind() const {
  const auto kind = static_cast<int32_t>(qz::Value(record.PH_PE));
  return kind == kTrackFront || kind == kTrackExhibit ? kind : 0;
}

int32_t PnpUnit::TrackNumber() const { return static_cast<int32_t>(qz::Value(record.PG_PE)); }
std::string PnpUnit::SidingKey() const { return KeyOf(record); }

// The field is zeroed first so that a shorter key leaves no tail of the old one. A refused key
// therefore leaves the unit without any key.
bool PnpUnit::SetSidingKey(const std::string& key) {
  std::memset(record.INDEX_PE, 0, sizeof record.INDEX_PE);
  if (key.size() > kPseudoConsistKeyLength || !FindShipYardByName(key, true)) return false;
  std::memcpy(record.INDEX_PE, key.data(), key.size());
  return true;
}
// In a pseudo-consist the first byte of LITER_PE is a binary count, not a letter. TakeOver sets it
// and RemoveMember lowers it.
int32_t PnpUnit::Locomotives() const { return static_cast<uint8_t>(record.LITER_PE[0]); }

int32_t PnpUnit::StationCode() const {
  const std::string key = SidingKey();
  if (key.empty()) return 0;
  // The key's last character is the station number; the cast keeps numbers above 127 from turning
  // negative.
  return StationCodeByIndex(static_cast<uint8_t>(key.back()));
}

TDescrShipYard* PnpUnit::Yard() const { return FindShipYardByName(SidingKey(), true); }

// Finds the track by this record's address and then compares the number, so a track not yet bound
// to its pseudo-consist gives null. The pointer refers to an object inside the yard.
TPathYard* PnpUnit::Track() const {
  TDescrShipYard* yard = Yard();
  if (!yard || address == 0) return nullptr;
  TPathYard* track = nullptr;
  if (TrackKind() == kTrackFront) track = yard->FindFrontByConsist(address);
  if (TrackKind() == kTrackExhibit) track = yard->FindExhibitTrackByConsist(address);
  return track && track->number == TrackNumber() ? track : nullptr;
}

std::vector<int32_t> PnpUnit::Members(MemberKind kind) const { return MembersOfHolder(address, kind); }

bool PnpUnit::Save() { return WriteAt(address, record); }

// The wagon must be out of every set and have this unit as its target. It goes to the end: with
// three wagons present it gets position 4.
bool PnpUnit::AddWagon(PnpWagon& wagon) {
  if (!wagon.Valid() || address == 0 || wagon.Owner() != 0 || wagon.Target() != address) return false;
  wagon.record.NPP_WAG = static_cast<int16_t>(Members(MemberKind::Wagons).size() + 1);
  wagon.owner = address;
  const bool written = wagon.Save();
  if (!ConnectLast(address, wagon.address)) {
    LogError("ПНП: вагон по адресу %d не включается в подвижную единицу %d", wagon.address, address);
    wagon.owner = 0;
    return false;
  }
  return written;
}

bool PnpUnit::RemoveMember(int32_t member) {
  if (address == 0 || member == 0) return false;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentOwner(recstore::WL_SET, static_cast<DbAddr>(address)) != recstore::kOk) return false;
  // Disconnect acts on the current member, so the walk has to stop on the one to be removed.
  int rc = recstore::FirstMember(recstore::WL_SET);
  for (; rc == recstore::kOk; rc = recstore::NextMember(recstore::WL_SET))
    if (CurrentAddress() == member) break;
  if (rc != recstore::kOk) return false;
  int type = 0;
  recstore::CurrentRecordType(&type);
  if (recstore::Disconnect(recstore::WL_SET) != recstore::kOk) return false;
  if (type == recstore::LokRec::kType && Locomotives() > 0) {
    record.LITER_PE[0] = static_cast<char>(Locomotives() - 1);
    Save();
  }
  return true;
}

// Closes the gap in the numbering: when 2 leaves 1, 2, 3, 4, wagons 3 and 4 become 2 and 3. The
// gap is taken from the passed image, whose position must therefore be current.
bool PnpUnit::RemoveWagon(PnpWagon& wagon) {
  if (!wagon.Valid() || wagon.Owner() != address || !RemoveMember(wagon.address)) return false;
  wagon.owner = 0;
  const int16_t removed = qz::Value(wagon.record.NPP_WAG);
  for (int32_t member : Members(MemberKind::Wagons)) {
    PnpWagon other(member);
    if (other.Valid() && qz::Value(other.record.NPP_WAG) > removed) {
      other.record.NPP_WAG = static_cast<int16_t>(qz::Value(other.record.NPP_WAG) - 1);
      other.Save();
    }
  }
  return true;
}

// Moves all members of the other unit here, numbers its wagons after those already present and
// proposes a front for each. Answers the arrived wagons in position order, empty when the other
// unit is 0, this one or unreadable. The emptied unit's record stays in the store.
std::vector<int32_t> PnpUnit::TakeOver(int32_t otherUnit) {
  std::vector<int32_t> taken;
  if (otherUnit == 0 || address == 0 || otherUnit == address) return taken;
  // Counted before the members are connected, as the arrivals are numbered from here on.
  const int32_t before = static_cast<int32_t>(Members(MemberKind::Wagons).size());
  recstore::PeRec other{};
  if (!ReadAt(otherUnit, other)) return taken;
  // The members are listed before the set is taken apart, since disconnecting would disturb the
  // walk.
  std::vector<int32_t> wagons, locomotives, others;
  for (int32_t member : SetMembers(otherUnit, MemberKind::All)) {
    const int type = RecordType(member);
    (type == recstore::WagRec::kType ? wagons : type == recstore::LokRec::kType ? locomotives : others)
        .push_back(member);
  }
  {
    const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
    recstore::SetCurrentOwner(recstore::WL_SET, static_cast<DbAddr>(otherUnit));
    // The first member is taken each time because the set shrinks; the owner is set again after
    // each disconnection.
    while (recstore::FirstMember(recstore::WL_SET) == recstore::kOk) {
      if (recstore::Disconnect(recstore::WL_SET) != recstore::kOk) break;
      recstore::SetCurrentOwner(recstore::WL_SET, static_cast<DbAddr>(otherUnit));
    }
  }
  for (const auto* group : {&wagons, &locomotives, &others})
    for (int32_t member : *group) ConnectLast(address, member);
  // The pseudo-consist takes the train's record but stays a pseudo-consist
  // of its track.
  char key[sizeof record.INDEX_PE];
  std::memcpy(key, record.INDEX_PE, sizeof key);
  const auto number = qz::Value(record.PG_PE);
  const auto kind = qz::Value(record.PH_PE);
  record = other;
  MakeEmptyPseudoConsist();
  std::memcpy(record.INDEX_PE, key, sizeof key);
  record.PG_PE = number;
  record.PH_PE = kind;
  std::memset(record.LITER_PE, 0, sizeof record.LITER_PE);
  // Recounted from the set after the connection, so locomotives already on the track are included.
  record.LITER_PE[0] = static_cast<char>(Members(MemberKind::Locomotives).size());
  std::vector<PnpWagon> arrivals;
  for (int32_t member : wagons) arrivals.emplace_back(member);
  // Old positions decide the order; wagons with equal positions keep their order in the set.
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const PnpWagon& a, const PnpWagon& b) {
    return qz::Value(a.record.NPP_WAG) < qz::Value(b.record.NPP_WAG);
  });
  const int32_t station = StationCode();
  // With 2 wagons already on the track, three arrivals get positions 3, 4 and 5.
  int32_t position = before;
  for (PnpWagon& wagon : arrivals) wagon.RenumberOnArrival(++position, station);
  Save();
  TDescrShipYard* yard = Yard();
  if (!Track() || !yard) {
    LogError("ПНП: подвижная единица %d не принадлежит пути грузового двора", address);
    for (const PnpWagon& wagon : arrivals) taken.push_back(wagon.address);
    return taken;
  }
  for (PnpWagon& wagon : arrivals) {
    taken.push_back(wagon.address);
    const std::vector<TShippingFront*> fronts = yard->FrontsForWagonType(wagon.WagonType());
    if (fronts.empty()) continue;
    TShippingFront* front = fronts.front();
    front->Reload();
    // Free places are the capacity less the wagons that stay on the front (mark 1 means leaving)
    // and less those on exhibit track 0 already marked for it. Capacity 5, three wagons of which
    // one is leaving, and one waiting: 5 - 2 - 1 = 2. The count is made anew for each arrival, so
    // on track 0 the arrivals marked just before use up places too.
    int32_t free = front->capacity;
    for (const PnpWagon& onFront : front->wagons)
      if (onFront.Mark() != 1) --free;
    // The target is set even when the front is full; only the mark depends on a free place.
    wagon.SetTarget(front->record);
    if (TExhibitPath* exhibit = yard->FindExhibitTrack(0)) {
      for (int32_t member : SetMembers(exhibit->record, MemberKind::Wagons)) {
        const PnpWagon waiting(member);
        if (waiting.Mark() == 1 && waiting.Target() == front->record) --free;
      }
    }
    if (free > 0) wagon.SetMarkAndTime(1, 0);
  }
  return taken;
}

// Creates the record without members; they are added with ConnectMember. Address 0 means the store
// did not create it.
PnpUnit PnpUnit::NewConsist(const recstore::PeRec& image) {
  PnpUnit unit;
  unit.record = image;
  // Off every track and no pseudo-consist of any siding, so that no lookup
  // of a track's pseudo-consist finds it.
  unit.record.TIP_PE = kTrainType;
  std::memset(unit.record.INDEX_PE, 0, sizeof unit.record.INDEX_PE);
  std::memset(unit.record.LITER_PE, 0, sizeof unit.record.LITER_PE);
  unit.record.G_PE = unit.record.SG_PE = unit.record.PG_PE = 0;
  unit.record.H_PE = unit.record.SH_PE = unit.record.PH_PE = 0;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  if (recstore::CreateRecord(unit.record) != recstore::kOk) return PnpUnit();
  unit.address = CurrentAddress();
  return unit;
}

// Writes neither a wagon's position nor the locomotive count, unlike AddWagon and TakeOver;
// ReleaseAsTrain numbers the wagons later.
bool PnpUnit::ConnectMember(int32_t member) { return address != 0 && member != 0 && ConnectLast(address, member); }

// Puts the consist on the track object as a moving train. The members must be connected
// beforehand, because the positions and the length are taken from them.
bool PnpUnit::ReleaseAsTrain(int32_t trackObject) {
  if (address == 0) return false;
  const int32_t speed = qz::Value(record.KODF_PE);
  // A speed above 0 is also needed as the divisor of the tail time below.
  if (speed <= 0) {
    LogError("ПНП: подвижная единица %d с ключом \"%s\" не выпускается: скорость %d км/ч", address,
             SidingKey().c_str(), speed);
    return false;
  }
  int32_t position = 0;
  for (int32_t member : Members(MemberKind::Wagons)) {
    PnpWagon wagon(member);
    if (wagon.Valid()) wagon.Renumber(++position);
  }
  // The length as the model counts it from the members.
  UnitInfoPart info{};
  int32_t length = 0;
  {
    const CPe view(static_cast<DbAddr>(address));
    if (ConsistSummary(view, info)) length = qz::Value(info.length);
  }
  const int32_t now = TQueueQuery::Now();
  record.KODN_PE = 0;
  record.LEN_PE = static_cast<int16_t>(length);
  record.TIP_PE = kTrainType;
  std::memset(record.INDEX_PE, 0, sizeof record.INDEX_PE);
  std::memset(record.LITER_PE, 0, sizeof record.LITER_PE);
  record.V_BEG = speed;
  record.SPEEDING_UP_ACC = 0;
  record.T_BEG = now;
  // The head's joint event is due one second from now. The tail follows after length * 3.6 / speed
  // seconds, rounded down: 700 m at 25 km/h takes 100 s, so the tail is due at now + 101.
  record.TIMEG_PE = now + 1;
  // The time the tail needs to follow the head onto the track.
  record.TIMEH_PE = now + 1 + static_cast<int32_t>(length * 3.6 / speed);
  record.G_PE = record.PG_PE = record.H_PE = record.PH_PE = 0;
  record.DISTANCEH_TO_JOINT = length;
  record.DISTANCEG_TO_JOINT = 0;
  record.SG_PE = record.SH_PE = static_cast<DbAddr>(trackObject);
  record.ARRIVAL_WAY_PE = record.DEPARTURE_WAY_PE = 0;
  record.ARRIVAL_PE = record.DEPARTURE_PE = 0;
  record.OUT_OF_OBSCURE_PE = 0;
  // Saved before the CPe view is opened on the address and before any event is queued, so a failed
  // write leaves no movement events behind.
  if (!Save()) {
    LogError("ПНП: подвижная единица %d не записывается", address);
    return false;
  }
  CPe view(static_cast<DbAddr>(address));
  view.CheckJointDistance();
  MovementEventQueue& queue = MovementEventQueue::Instance();
  queue.SmenaMS(address, kHeadEvent, qz::Value(record.TIMEG_PE), -1, -1, -1.0);
  queue.SmenaMS(address, kTailEvent, qz::Value(record.TIMEH_PE), -1, -1, qz::Value(record.TIMEH_PE));
  return true;
}

// ---------------------------------------------------------------- a pupil's mark

int32_t StationOfYardWagonMarkWrite(int32_t address, int32_t size, const char* image) {
  // Decides whether a wagon image differs from the stored record in nothing but the mark and the
  // target, and writes nothing itself. The answer is the station number from the key of the
  // wagon's pseudo-consist, not the station code; 0 means the image does not qualify.
  if (address == 0 || image == nullptr || size != static_cast<int32_t>(sizeof(recstore::WagRec))) return 0;
  recstore::WagRec stored{};
  if (!ReadAt(address, stored)) return 0;
  const int32_t owner = OwnerOf(address);
  recstore::PeRec unit{};
  if (owner == 0 || !ReadAt(owner, unit)) return 0;
  // The wagon must stand in a yard's pseudo-consist; one in an ordinary train gives 0.
  if (qz::Value(unit.USLNR_PE) != 0 || qz::Value(unit.TIP_PE) != kPseudoConsistType) return 0;
  const std::string key = KeyOf(unit);
  if (key.empty()) return 0;
  recstore::WagRec wanted{};
  std::memcpy(&wanted, image, sizeof wanted);
  const auto was = static_cast<uint8_t>(qz::Value(stored.HREN_WAG));
  // From a stored 0x03, 0x13 passes, while 0x11 (other state) and 0x33 (mark 3) do not.
  const auto next = static_cast<uint8_t>(qz::Value(wanted.HREN_WAG));
  // The cargo state (low half) is the yard's own; the marks are 0 to 2.
  if ((next & 0x0F) != (was & 0x0F) || (next >> 4) > 2) return 0;
  // Everything else as stored, byte for byte.
  wanted.HREN_WAG = stored.HREN_WAG;
  // With both permitted fields set to their stored values, the comparison of the whole records
  // shows a change in any other field.
  wanted.WAY_DEST_WAG = stored.WAY_DEST_WAG;
  if (std::memcmp(&wanted, &stored, sizeof wanted) != 0) return 0;
  return static_cast<unsigned char>(key.back());
}
