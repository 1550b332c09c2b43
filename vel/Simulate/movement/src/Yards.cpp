// The yard base and the yard list, the locomotive depots with the lesson's
// depots-and-sidings file and their block of the saved game, the yard rule
// at the end of a run, and the two-slot state watch of the route requests.
#include "movement/Yards.h"

#include "Net/DepotNotice.h"
#include "Net/NetModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Lgk/FaultManager.h"
#include "movement/Hump.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "movement/CPe.h"
#include "movement/NearestUnits.h"
#include "movement/UnitsOnSection.h"
#include "Net/ClientMessages.h"
#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "TrnFreight/Sidings.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "qzlib/TextFileReader.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameSlots.h"

namespace {

// LeaveYard files one event of each of these kinds for a unit that comes out of a depot.
constexpr int32_t kHeadEvent = 3;         // MS_GOLOVA
constexpr int32_t kTailEvent = 4;         // MS_HVOST
constexpr int32_t kChangeSpeedEvent = 6;  // MS_CHANGESPEED
// The longest line of the depots file, without its line end.
constexpr int kDepotLineLimit = 199;

// The depots of the game in hand live here; the yard list only points at
// them.
constinit const GameSlot<std::vector<std::unique_ptr<LocomotiveYard>>> kDepotStoreSlot("depots");

std::vector<std::unique_ptr<LocomotiveYard>>& DepotStore() { return *kDepotStoreSlot; }

// A decimal number that is the whole field; 0 for anything else.
int32_t DecimalField(std::string_view field) {
  // At most nine digits keep the sum below within int32_t: 999999999 still fits, so the loop needs
  // no overflow test. Callers that need a positive number can treat 0 as bad input.
  if (field.empty() || field.size() > 9) return 0;
  int32_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The fields are views into the text, so the caller's string must outlive them. Empty fields are
// kept: "a,,b" gives three fields, and an empty text gives one empty field.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Takes the depot's place in the list when a depot of that name exists, so
// that reading the same depot twice leaves one depot of the name.
void PutDepot(std::unique_ptr<LocomotiveYard> depot) {
  // The names are compared over the whole field because a name that fills it may have no
  // terminating zero.
  auto& store = DepotStore();
  for (auto& existing : store)
    if (std::strncmp(existing->YardName, depot->YardName, sizeof depot->YardName) == 0) {
      auto& list = YardList();
      // The place is taken before the replacement, since the old depot's destructor removes its
      // entry. A depot that was not listed gives the list's size, which the min below turns into
      // an insertion at the end. Keeping the place matters because FindYardBySection answers with
      // the first match in list order.
      const size_t place = static_cast<size_t>(std::find(list.begin(), list.end(), existing.get()) - list.begin());
      existing = std::move(depot);  // the old depot leaves the list here
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(place, list.size())), existing.get());
      return;
    }
  // The store must own the depot before the list gets its bare pointer.
  store.push_back(std::move(depot));
  FileYard(store.back().get());
}

// Reads one depot in the order in which WriteYards puts it out: capacity, stand count, stands,
// time, unit count, units, then the Twilight part. A change of order or width in one must be made
// in the other. On false the depot may be partly filled, so the caller must drop it.
bool ReadDepotState(qz::ByteReader& in, LocomotiveYard& depot) {
  depot.Capacity = in.I32();
  depot.StandCount = in.I32();
  // The count comes from the saved data, so it is tested against what the reader has left before
  // it sizes the vector.
  if (!in.ok() || depot.StandCount < 0 || !in.Has(static_cast<size_t>(depot.StandCount))) return false;
  depot.Stands.resize(static_cast<size_t>(depot.StandCount));
  in.Bytes(depot.Stands.data(), depot.Stands.size());
  depot.TimeValue = in.I32();
  const int32_t units = in.I32();
  if (!in.ok() || units < 0 || !in.HasElements(static_cast<uint64_t>(units), 4)) return false;
  depot.Units.resize(static_cast<size_t>(units));
  for (int32_t& unit : depot.Units) unit = in.I32();
  // LoadState appends the stored sections to Members, so the list must be empty before it runs.
  depot.Members.clear();
  return depot.LoadState(in) && in.ok();
}

}  // namespace

// ---- Twilight ----

Twilight::Twilight(std::string_view name, int32_t kind) : YardNumber(kind) { SetName(name); }

// The yard list holds bare pointers, so a yard takes itself out when it ends. For a yard that was
// not filed this changes nothing.
Twilight::~Twilight() { UnfileYard(this); }

// A plain yard refuses entry and exit; a kind that holds units overrides both. YardAtTailEnd turns
// this false into its answer 2.
bool Twilight::EnterYard(int32_t, int32_t) { return false; }
bool Twilight::LeaveYard(int32_t, int32_t) { return false; }

// Gives 0 for what is no section, 4 for a faulty one, 2 for an occupied one and 1 for a free one.
// A fault outranks occupation: a faulty section with a unit on it gives 4.
int32_t Twilight::MemberState(int32_t object) {
  if (object == 0) return 0;
  recstore::ObjRec image{};
  {
    // An address that names no object (stale stored data) is no section.
    const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
    int type = 0;
    if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(object)) != recstore::kOk ||
        recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::ObjRec::kType ||
        recstore::ReadRecord(image) != recstore::kOk)
      return 0;
  }
  if (image.OBJ_NATURE != 1) return 0;
  if (model::rpcisObjectFaulty(object) != 0) return 4;
  if (FirstUnitOnObject(static_cast<recstore::DbAddr>(object)) != 0) return 2;
  return 1;
}

void Twilight::SetName(std::string_view text) {
  // The field is zeroed first so that no tail of a longer former name stays behind; the comparison
  // in PutDepot and the saved bytes depend on it. A text longer than the field is cut.
  std::memset(YardName, 0, sizeof YardName);
  qz::CopyView(YardName, text.substr(0, sizeof YardName));
}

// The length is bounded by the field, as a name of full length need not end in a zero.
std::string Twilight::Name() const { return std::string(YardName, strnlen(YardName, sizeof YardName)); }

bool Twilight::HasSection(int32_t address) const {
  return address != 0 && std::find(Members.begin(), Members.end(), address) != Members.end();
}

// Name and number are replaced, while the other yard's sections are added behind those already
// here.
void Twilight::Assign(const Twilight& other) {
  std::memcpy(YardName, other.YardName, sizeof YardName);
  YardNumber = other.YardNumber;
  Members.insert(Members.end(), other.Members.begin(), other.Members.end());
}

// The fixed-size name, the number, the section count and the sections form the layout LoadState
// expects. Classes that store more write their own part outside this one, as WriteYards does for
// depots.
void Twilight::SaveState(qz::ByteWriter& out) const {
  out.Bytes(YardName, sizeof YardName);
  out.I32(YardNumber);
  out.I32(static_cast<int32_t>(Members.size()));
  for (int32_t member : Members) out.I32(member);
}

// The sections are appended, so a caller that reuses a yard clears Members first. After a false
// return the name and number may already be overwritten.
bool Twilight::LoadState(qz::ByteReader& in) {
  in.Bytes(YardName, sizeof YardName);
  YardNumber = in.I32();
  const int32_t count = in.I32();
  if (!in.ok() || count < 0 || !in.HasElements(static_cast<uint64_t>(count), 4)) return false;
  for (int32_t i = 0; i < count; ++i) Members.push_back(in.I32());
  return in.ok();
}

// ---- The yard list ----

// The yards of the game in hand. A yard that ends after the list (the list
// ends first when it was made after the yard's owner) leaves a new empty
// list, which ends with the game too.
constinit const GameSlot<std::vector<Twilight*>> kYardListSlot("yard list");

std::vector<Twilight*>& YardList() { return *kYardListSlot; }

void FileYard(Twilight* yard) {
  auto& list = YardList();
  // Null and a yard already listed are ignored, so filing twice leaves one entry.
  if (yard != nullptr && std::find(list.begin(), list.end(), yard) == list.end()) list.push_back(yard);
}

// Only the pointer value is compared and the yard is not read, which lets the destructor call
// this.
void UnfileYard(const Twilight* yard) {
  auto& list = YardList();
  list.erase(std::remove(list.begin(), list.end(), yard), list.end());
}

// When two yards hold the same section, the one filed earlier answers. Section 0 stands for no
// section and finds none.
Twilight* FindYardBySection(int32_t section) {
  if (section == 0) return nullptr;
  for (Twilight* yard : YardList())
    if (yard->HasSection(section)) return yard;
  return nullptr;
}

// ---- Locomotive depots ----

LocomotiveYard::LocomotiveYard(std::string_view name, int32_t capacity, int32_t standCount, int32_t seconds)
    : Twilight(name, kYardLocomotiveDepot),
      Capacity(capacity),
      StandCount(standCount),
      TimeValue(seconds),
      Stands(static_cast<size_t>(std::max(standCount, 0)), 0) {}

namespace {

// The locomotive of a unit that is one locomotive and nothing else; 0 else.
int32_t LoneLocomotive(int32_t unit) {
  const CPe view(static_cast<recstore::DbAddr>(unit));
  if (!view.Bound()) return 0;
  const std::vector<CPe::Member> members = view.Members();
  if (members.size() != 1 || members[0].type != recstore::LOK_REC) return 0;
  return static_cast<int32_t>(members[0].address);
}

}  // namespace

// Tells the clients of the stations that share the yard's tracks that its contents changed. The
// station codes are gathered without repeats first, so a station with several of the tracks gets
// one notice. A yard without sections sends nothing.
void NotifyYardChanged(const Twilight& yard) {
  std::vector<int32_t> codes;
  for (const int32_t track : yard.Members)
    for (const int32_t code : StationsOfSharingObjects(static_cast<uint32_t>(track)))
      if (code > 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  const std::string name(yard.YardName, strnlen(yard.YardName, sizeof yard.YardName));
  for (const int32_t code : codes) {
    const DepotNotice notice{name, code};
    const std::vector<uint8_t> bytes = DepotNoticeBytes(notice);
    SendToClientsWithRights(bytes.data(), bytes.size(), 'l', code, kRightView);
    // This workstation's own depot dialogs of the depot refill as a pupil's
    // do on the notice.
    TheNetModel().ReceiveDepotNotice(notice);
  }
}

// Makes the same two tests as EnterYard without changing anything; a change to the conditions must
// go into both.
bool CanEnterYard(const LocomotiveYard& yard, int32_t unit) {
  return LoneLocomotive(unit) != 0 && static_cast<int32_t>(yard.Units.size()) < yard.Capacity;
}

bool LocomotiveYard::EnterYard(int32_t unit, int32_t) {
  const int32_t locomotive = LoneLocomotive(unit);
  if (locomotive == 0 || static_cast<int32_t>(Units.size()) >= Capacity) return false;
  // A 0 in Stands is a free stand. Having none free does not refuse the unit: the limit on entry
  // is Capacity against the number of units held.
  const auto stand = std::find(Stands.begin(), Stands.end(), 0);
  if (stand != Stands.end()) *stand = 1;

  recstore::LokRec lok{};
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(locomotive)) != recstore::kOk ||
      recstore::ReadRecord(lok) != recstore::kOk)
    return false;
  lok.POINT_TO_LOK = -1;
  lok.STATUS_TO_LOK = 2;
  lok.ENTRY_TIME_LOK = SimSecond();
  lok.BEGIN_TO_TIME_LOK = 0;
  lok.END_TO_TIME_LOK = 0;
  recstore::WriteRecord(lok);
  // The list takes the unit's address, not that of its locomotive; RemoveUnit and LeaveYard look
  // it up by the same value.
  Units.push_back(unit);

  CPe view(static_cast<recstore::DbAddr>(unit));
  // Distances, times and sections are cleared so that the unit no longer lies on the track while
  // the depot holds it. LeaveYard sets distances, start time, speed and section anew.
  view.V_BEG = view.T_BEG = view.DISTANCEG_TO_JOINT = view.DISTANCEH_TO_JOINT = view.V_END = 0;
  view.G_PE = view.SG_PE = view.PG_PE = view.H_PE = view.SH_PE = view.PH_PE = 0;
  view.OSOTM_PE &= ~1;
  view.SetSpeedLimit(-1, 0);
  view.OUT_OF_OBSCURE_PE = 1;
  view.CheckJointDistance();

  // A locomotive that brings a fault along tells the fault its arrival.
  int32_t fault = 0;
  // The fault stays 0 when the call reports none, which is why it is initialised above.
  model::rpcfaultGetObjectFault(unit, &fault);
  if (fault != 0) rpcsetDepotLoco(fault, "прибытие_депо");
  NotifyYardChanged(*this);
  return true;
}

// Takes the unit off the depot's list and does nothing else: the unit's record stays as it is and
// no notice goes out. LeaveYard does both after calling this.
bool LocomotiveYard::RemoveUnit(int32_t unit) {
  const auto at = std::find(Units.begin(), Units.end(), unit);
  if (at == Units.end()) return false;
  Units.erase(at);
  return true;
}

// Puts a held unit back on the track at the given section and files its first events. A unit that
// the depot does not hold is refused before its record is touched.
bool LocomotiveYard::LeaveYard(int32_t unit, int32_t section) {
  if (!RemoveUnit(unit)) return false;
  CPe view(static_cast<recstore::DbAddr>(unit));
  if (!view.Bound()) return false;
  // The head starts at the joint and the tail a whole unit length behind it.
  view.DISTANCEH_TO_JOINT = view.LEN_PE;
  view.DISTANCEG_TO_JOINT = 0;
  view.OUT_OF_OBSCURE_PE = 0;
  // The start lies one second ahead of the present, so the events filed below are not already due.
  view.T_BEG = SimSecond() + 1;
  view.SG_PE = view.SH_PE = static_cast<recstore::DbAddr>(section);
  view.V_BEG = 20;
  view.CheckJointDistance();

  MovementEventQueue& queue = MovementEventQueue::Instance();
  // The tail follows the head by 0.18 seconds per unit of length. With T_BEG 501 and LEN_PE 55 it
  // is due at 510.9: the tail event gets second 510 together with the exact 510.9, and the speed
  // change gets floor(511.9), second 511.
  const double tail = view.T_BEG + view.LEN_PE * 0.18;
  queue.SmenaMS(unit, kHeadEvent, view.T_BEG, -1, -1, -1.0);
  queue.SmenaMS(unit, kTailEvent, static_cast<int32_t>(std::floor(tail)), -1, -1, tail);
  queue.SmenaMS(unit, kChangeSpeedEvent, static_cast<int32_t>(std::floor(tail + 1.0)), view.KODF_PE, -1, -1.0);
  NotifyYardChanged(*this);
  return true;
}

// The first yard of the name decides: if it is not a locomotive depot the answer is false, and
// later yards of the same name are not tried.
bool EnterYardByName(std::string_view name, int32_t unit) {
  for (Twilight* yard : YardList())
    if (yard->Name() == name) {
      if (yard->YardNumber != kYardLocomotiveDepot) return false;
      auto* depot = dynamic_cast<LocomotiveYard*>(yard);
      return depot != nullptr && depot->EnterYard(unit, 0);
    }
  return false;
}

std::vector<LocomotiveYard*> LocomotiveYards() {
  std::vector<LocomotiveYard*> depots;
  for (Twilight* yard : YardList())
    if (auto* depot = dynamic_cast<LocomotiveYard*>(yard); depot != nullptr && yard->YardNumber == kYardLocomotiveDepot)
      depots.push_back(depot);
  return depots;
}

// Destroying a depot also takes it off the yard list through its destructor, so no dangling
// pointers stay there. Pointers got from LocomotiveYards are invalid afterwards.
void ClearLocomotiveYards() { DepotStore().clear(); }

// ---- The depots-and-sidings file ----

bool LoadDepotLine(std::string_view raw) {
  std::string line;
  for (char c : raw)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') line += c;
  if (line.size() < 2 || line[0] != 'd' || line[1] != ':') return false;
  // The fields point into the local line, which therefore must not change from here on.
  const std::vector<std::string_view> fields = SplitAtCommas(std::string_view(line).substr(2));
  if (fields.size() < 5) return false;
  const int32_t station = DecimalField(fields[0]);
  const int32_t capacity = DecimalField(fields[2]);
  const int32_t stands = DecimalField(fields[3]);
  const int32_t minutes = DecimalField(fields[4]);
  // The station is one suffix character of the object names.
  if (station <= 0 || station > 255 || capacity <= 0 || stands <= 0 || minutes <= 0 || minutes > INT32_MAX / 60)
    return false;
  std::vector<int32_t> sections;
  for (size_t i = 5; i < fields.size(); ++i) {
    std::string name(fields[i]);
    name += static_cast<char>(station);
    const recstore::DbAddr section = FindObjectRecordByName(name);
    // One unknown section rejects the whole line. Nothing has been placed yet, so a depot of that
    // name read earlier stays as it was.
    if (section == 0) return false;
    sections.push_back(static_cast<int32_t>(section));
  }
  auto depot = std::make_unique<LocomotiveYard>(fields[1], capacity, stands, minutes * 60);
  for (int32_t section : sections) depot->AddSection(section);
  PutDepot(std::move(depot));
  return true;
}

// True means that the file was read through, not that it held a depot: lines that LoadDepotLine
// rejects are passed over.
bool LoadDepotsFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) return false;
  if (FILE* probe = std::fopen(plat::ToUtf8(path).c_str(), "r"))
    std::fclose(probe);
  else
    return false;
  TextFileReader reader;
  reader.Open(path.c_str(), "r", "депо и п/п");
  // Room for the longest line, its line end and the terminating zero.
  char buffer[kDepotLineLimit + 2];
  bool tooLong = false;
  while (reader.ReadRawLine(buffer, sizeof buffer) != nullptr) {
    Mprintf("Загрузка депо и п/п - %3d%%", reader.Progress());
    const size_t n = strnlen(buffer, sizeof buffer);
    // The last line of the file may lack its line end; the test for the end of the file below lets
    // it through.
    const bool ended = n > 0 && buffer[n - 1] == '\n';
    // A line longer than a line may be is left out whole: its cut pieces
    // would describe another depot.
    if (!tooLong && (ended || reader.AtEnd())) LoadDepotLine(std::string_view(buffer, n));
    // A piece without a line end marks the next piece as a continuation. The piece that brings the
    // line end is still skipped, and the mark is cleared after it.
    tooLong = !ended;
  }
  reader.Close();
  return true;
}

void LoadDepotsFromSettings() {
  char path[260] = {};
  ProfileReadPath("вводные", "файл_дп_и_пп", "", path, sizeof path, false);
  if (path[0] != '\0') LoadDepotsFile(path);
}

// ---- The saved game's block ----

void WriteYards(qz::ByteWriter& out) {
  const std::vector<LocomotiveYard*> depots = LocomotiveYards();
  out.I32(static_cast<int32_t>(depots.size()));
  for (const LocomotiveYard* depot : depots) {
    out.I32(depot->Capacity);
    out.I32(static_cast<int32_t>(depot->Stands.size()));
    out.Bytes(depot->Stands.data(), depot->Stands.size());
    out.I32(depot->TimeValue);
    out.I32(static_cast<int32_t>(depot->Units.size()));
    for (int32_t unit : depot->Units) out.I32(unit);
    depot->SaveState(out);
  }
}

namespace {

// The block's depots, read whole before any is placed.
bool ReadSavedDepots(qz::ByteReader& in, std::vector<std::unique_ptr<LocomotiveYard>>& depots) {
  const int32_t count = in.I32();
  // The capacity, stand count, time and unit count alone take 16 bytes, so a count of depots that
  // the remaining data cannot hold is refused before the loop.
  if (!in.ok() || count < 0 || !in.HasElements(static_cast<uint64_t>(count), 16)) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto depot = std::make_unique<LocomotiveYard>();
    // The yard number arrives with the Twilight part, so the kind can be tested only after the
    // whole depot is read.
    if (!ReadDepotState(in, *depot) || depot->YardNumber != kYardLocomotiveDepot) return false;
    depots.push_back(std::move(depot));
  }
  return true;
}

}  // namespace

// Depots are placed after the whole block has proved readable, so a damaged block leaves the
// game's depots unchanged. A saved depot replaces one of the same name; depots with other names
// stay.
bool ReadYards(qz::ByteReader& in) {
  std::vector<std::unique_ptr<LocomotiveYard>> depots;
  if (!ReadSavedDepots(in, depots)) return false;
  for (auto& depot : depots) PutDepot(std::move(depot));
  return true;
}

// A trial read: the depots are dropped on return without having been filed. It moves the reader
// past what it read, just as ReadYards does.
bool CheckYards(qz::ByteReader& in) {
  std::vector<std::unique_ptr<LocomotiveYard>> depots;
  return ReadSavedDepots(in, depots);
}

// ---- Cargo yards ----

int CargoYardSectionState(recstore::DbAddr section) {
  if (section == 0) return 0;
  const o_base object(section);
  if (object.Address() == 0 || object.OBJ_NATURE != 1) return 0;
  const recstore::DbAddr real = object.MasterAddress();
  if (model::rpcisObjectFaulty(static_cast<int32_t>(real)) != 0) return 4;
  return FirstUnitOnObject(real) != 0 ? 2 : 1;
}

// The set is shared between calls, so a unit that stands on several objects is counted at the
// first one only. The result is the number of units this object added.
int UnitsNotYetListed(recstore::DbAddr object, std::set<recstore::DbAddr>& units) {
  std::vector<int32_t> found;
  int32_t count = 0;
  // The array comes back full while there may be more: ask again with twice
  // the room.
  for (int32_t room = 10; room > 0 && room <= (1 << 20); room *= 2) {
    found.assign(static_cast<size_t>(room), 0);
    count = UnitsOnObject(object, room, found.data());
    if (count < room) break;
  }
  int added = 0;
  // The count may be as large as the room, so the index is also held within the array.
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(found.size()); ++i)
    if (found[static_cast<size_t>(i)] != 0 && units.insert(static_cast<recstore::DbAddr>(found[static_cast<size_t>(i)])).second)
      ++added;
  return added;
}

// ---- The end of a run ----

int YardAtTailEnd(recstore::DbAddr section, CPe& unit) {
  if (IsHaulBlockSection(section)) return 0;
  Twilight* yard = FindYardBySection(static_cast<int32_t>(section));
  if (yard == nullptr || yard->YardNumber == 0) return 2;
  switch (yard->YardNumber) {
    case 3:
      return 0;
    case 1:
    case 2:
    case kYardCargo:
      return yard->EnterYard(static_cast<int32_t>(unit.address), 0) ? 1 : 2;
    case kYardHump: {
      const auto* hump = dynamic_cast<const CHill*>(yard);
      // A sorting-park track takes no entry; only the yard's own tracks do.
      if (hump == nullptr || hump->SortingTrackOfObject(static_cast<int32_t>(section)) != nullptr ||
          !hump->HasSection(static_cast<int32_t>(section)))
        return 2;
      // The record is read again and the joint distance checked before the two ways are tested;
      // without both ways the hump is not asked.
      unit.Reload();
      unit.CheckJointDistance();
      if (unit.ARRIVAL_WAY_PE == 0 || unit.DEPARTURE_WAY_PE == 0) return 2;
      return yard->EnterYard(static_cast<int32_t>(unit.address), static_cast<int32_t>(section)) ? 1 : 2;
    }
    default:
      SystemFailureAt("A", "vel/Simulate/Sim_dv2", 132);
  }
}

// ---- Whether a unit may go on ----

namespace {
// The code of the unit's messages that refuse a place.
constexpr int kRefusalMessageCode = 100;
}  // namespace

// Gives 1 when no rule of a place applies, 0 when the place lets the unit in and 3 when it
// refuses, with the reasons in the text. MayGoOn acts on these three.
int CPe::CheckPlaceAtStop(std::string& text) {
  text.clear();
  if (SG_PE != 0) return 1;
  // A unit standing ahead, not the place, is what the unit meets first.
  if (NearestUnit ahead; NearestUnitAhead(*this, ahead)) return 1;
  const Twilight* yard = FindYardBySection(static_cast<int32_t>(G_PE));
  if (yard == nullptr) return 1;
  switch (yard->YardNumber) {
    case kYardHump: {
      // At the end of the hump's approach track a unit that may not be
      // dissolved is refused, with the reasons.
      const auto* hump = dynamic_cast<const CHill*>(yard);
      // The index is needed for the call alone; what counts is whether the head's section is an
      // approach track. MayDissolve is not asked for other tracks of the hump.
      size_t index = 0;
      if (hump != nullptr && HumpTrackIndex(hump->ApproachTracks, static_cast<int32_t>(G_PE), &index) &&
          !MayDissolve(&text))
        return 3;
      return 0;
    }
    case kYardCargo: {
      const int32_t siding = FindShipYardForObject(static_cast<int32_t>(G_PE));
      if (siding == 0) return 1;
      if (!MayEnterSiding(&text)) return 3;
      if (ShipYardTotalCapacity(siding) != 0) return 0;
      text += "на ПНП уже есть локомотив\n";
      return 3;
    }
    default: return 1;
  }
}

// Answer 1 lets the unit go at once. After 0 or 3 the remaining distance decides, so even a
// refused unit may go on while its head is at least 1 short of the joint.
bool CPe::MayGoOn() {
  std::string text;
  switch (CheckPlaceAtStop(text)) {
    case 0: {
      const int32_t siding = FindShipYardForObject(static_cast<int32_t>(G_PE));
      if (siding != 0 && SidingMayRegister()) RegisterUnitInShipYard(siding, static_cast<int32_t>(address));
      break;
    }
    case 3:
      if (!text.empty()) ShowMessage(text, kRefusalMessageCode);
      break;
    default: return true;
  }
  // The distance must come from the record as it stands after the registration or the message.
  Reload();
  return DISTANCEG_TO_JOINT >= 1;
}

// Gives 1 when something other than a siding lies ahead, as CheckPlaceAtStop does, and 0 when the
// siding cannot be entered; otherwise the result of the registration is passed on.
int32_t CPe::EnterSiding() {
  if (SG_PE != 0) return 1;
  if (NearestUnit ahead; NearestUnitAhead(*this, ahead)) return 1;
  if (model::rpcisObjectFaulty(static_cast<int32_t>(G_PE)) != 0) return 0;
  const int32_t siding = FindShipYardForObject(static_cast<int32_t>(G_PE));
  if (siding == 0) return 0;
  if (!MayEnterSiding(nullptr) || ShipYardTotalCapacity(siding) == 0 || !SidingMayRegister()) return 0;
  // The mark is set and the joint distance checked before the unit is registered.
  FEATURES |= kPeInSiding;
  CheckJointDistance();
  return RegisterUnitInShipYard(siding, static_cast<int32_t>(address));
}

void CPe::ShowMessage(const std::string& text, int code) const {
  const o_base head(G_PE);
  // A longer title is cut to 63 characters and still ends in a zero.
  char title[64];
  std::snprintf(title, sizeof title, "%s (%d)", Name().c_str(), code);
  NotifyStationText(head.Address() != 0 ? head.StationNumber() : 0, title, text.c_str(), 6);
}

// ---- The state watch ----

namespace {

// Object 0 marks a free slot. The state is the one given to WatchPut, against which the present
// state is compared later.
struct WatchSlot {
  int32_t object = 0;
  uint8_t state = 0;
};
// What this file keeps of the game in hand.
struct YardWatchGame {
  WatchSlot watchSlots[2];
};
constinit const GameSlot<YardWatchGame> kYardWatchGameSlot("yard watches");
YardWatchGame& Game() { return *kYardWatchGameSlot; }

// The object's state byte in the model memory; 0 when it has none.
uint8_t ObjectState(int32_t object) {
  recstore::ObjRec rec{};
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(object)) != recstore::kOk ||
      recstore::ReadRecord(rec) != recstore::kOk || rec.HARD_POS <= 0)
    return 0;
  return ModelMemory::Instance().StateOf(static_cast<uint32_t>(rec.HARD_POS));
}

}  // namespace

void WatchClear() { Game().watchSlots[0] = Game().watchSlots[1] = {}; }

// Takes the first free slot. With both in use the first is overwritten, so a third object
// displaces the one in slot 0 and leaves slot 1 alone.
void WatchPut(int32_t object, uint8_t state) {
  WatchSlot& slot = Game().watchSlots[0].object == 0 ? Game().watchSlots[0] : Game().watchSlots[1].object == 0 ? Game().watchSlots[1] : Game().watchSlots[0];
  slot = {object, state};
}

void WatchRemove(int32_t object) {
  for (WatchSlot& slot : Game().watchSlots)
    if (slot.object == object) slot = {};
}

// A free slot or an index outside 0 and 1 counts as unchanged.
bool WatchSlotChanged(int slot) {
  if (slot < 0 || slot > 1 || Game().watchSlots[slot].object == 0) return false;
  return ObjectState(Game().watchSlots[slot].object) != Game().watchSlots[slot].state;
}

// A change in either slot ends the whole watch, so the other object is dropped with it. With no
// slot in use the answer is also true: a caller that asks again after a change gets true until
// something new is put in.
bool WatchAnyChanged() {
  bool used = false;
  for (int i = 0; i < 2; ++i) {
    if (Game().watchSlots[i].object == 0) continue;
    used = true;
    if (WatchSlotChanged(i)) {
      WatchClear();
      return true;
    }
  }
  return !used;
}

// Slot 0 is preferred. 0 means that both slots are free or changed; unlike WatchAnyChanged, this
// leaves the slots as they are.
int32_t WatchFirstUnchanged() {
  for (int i = 0; i < 2; ++i)
    if (Game().watchSlots[i].object != 0 && !WatchSlotChanged(i)) return Game().watchSlots[i].object;
  return 0;
}

std::string NameVariant(const std::string (&names)[3], int nameCase) {
  // The case is not the index: case 0 takes names[1], case 2 takes names[2], and any other value,
  // 1 included, takes names[0].
  return nameCase == 0 ? names[1] : nameCase == 2 ? names[2] : names[0];
}
