// The yard tracks on their pseudo-consists: binding, reading the wagons,
// taking a train in, the fronts' cargo operations and the yard's lookups
// by pseudo-consist.
#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "TrnFreight/CargoCatalogue.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "movement/UnitSnapshot.h"
#include "movement/Waiting.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "rpc/Client.h"

// Reload and the lookups by consist depend on the address stored here; a record of 0 means the
// track is not bound.
void TPathYard::BindRecord(const std::string& key, int32_t kind) {
  sidingKey = key;
  record = PnpUnit::FindOrCreate(key, number, kind).address;
}

namespace {

// One wagon of a track as the server's procedure 108 gives it: the record,
// its address and its unit's.
constexpr size_t kTrackWagonBytes = 82;
// Limits what is allocated on the server's word: 1048576 bytes hold at most 12787 whole records of
// 82 bytes.
constexpr int32_t kTrackBytesBound = 1 << 20;

// The wagons and locomotive count of the pseudo-consist from the server
// (procedure 108): asked for the size, then for the records; a failed call
// or a size that is no whole number of records gives none.
void ReloadFromServer(int32_t record, std::vector<PnpWagon>& wagons, int32_t& locomotives) {
  try {
    char none = 0;
    int32_t size = 0;
    if (rpcclient::rpcgetDbSetShortRecords(record, &locomotives, 0, &size, &none) == 0 || size <= 0 ||
        size > kTrackBytesBound || size % static_cast<int32_t>(kTrackWagonBytes) != 0)
      return;
    std::vector<char> bytes(static_cast<size_t>(size));
    int32_t filled = 0;
    // The second call must fill exactly the size the first one announced; if the two differ, no
    // wagon is taken over.
    if (rpcclient::rpcgetDbSetShortRecords(record, &locomotives, size, &filled, bytes.data()) == 0 || filled != size)
      return;
    // Each record is laid out as the wagon record, its address and its owner, without padding. The
    // fields are copied bytewise because their places in the buffer need not be aligned.
    for (size_t at = 0; at + kTrackWagonBytes <= bytes.size(); at += kTrackWagonBytes) {
      PnpWagon wagon;
      std::memcpy(&wagon.record, bytes.data() + at, sizeof wagon.record);
      std::memcpy(&wagon.address, bytes.data() + at + sizeof wagon.record, sizeof wagon.address);
      std::memcpy(&wagon.owner, bytes.data() + at + sizeof wagon.record + sizeof wagon.address, sizeof wagon.owner);
      wagons.push_back(wagon);
    }
  } catch (const rpc::CallError&) {
    wagons.clear();
  }
}

}  // namespace

// The old list is dropped before anything else, so an unbound track ends up empty. References to
// elements of wagons do not survive this call.
void TPathYard::Reload() {
  wagons.clear();
  locomotiveCount = 0;
  if (record == 0) return;
  if (!IsModelLocal()) {
    ReloadFromServer(record, wagons, locomotiveCount);
    return;
  }
  const PnpUnit unit(record);
  locomotiveCount = unit.Locomotives();
  for (int32_t member : unit.Members(MemberKind::Wagons)) {
    PnpWagon wagon(member);
    if (wagon.Valid()) wagons.push_back(wagon);
  }
}

std::vector<int32_t> TPathYard::TakeUnits(int32_t consist) {
  PnpUnit unit(record);
  return unit.TakeOver(consist);
}

// The base method leaves the wagon list as it was, so the track is read again here to show the
// wagons taken in.
std::vector<int32_t> TExhibitPath::TakeUnits(int32_t consist) {
  std::vector<int32_t> taken = TPathYard::TakeUnits(consist);
  Reload();
  return taken;
}

std::vector<int32_t> TPathYard::WagonsInState(int32_t state) const {
  std::vector<int32_t> found;
  for (const PnpWagon& wagon : wagons)
    if (wagon.State() == state) found.push_back(wagon.address);
  return found;
}

// The caller gets a copy of the fresh list, so a later Reload does not disturb a loop over it.
std::vector<PnpWagon> TPathYard::CurrentWagons() {
  Reload();
  return wagons;
}

// The flag lets the first matching wagon count whatever its time, even a negative one. A result of
// 0 can also mean that no wagon is in this state.
int32_t TPathYard::LatestEndTime(int32_t state) const {
  int32_t latest = 0;
  bool any = false;
  for (const PnpWagon& wagon : wagons)
    if (wagon.State() == state && (!any || wagon.EndTime() > latest)) {
      latest = wagon.EndTime();
      any = true;
    }
  return latest;
}

const WagonKind* TShippingFront::FirstKind() const { return kinds.empty() ? nullptr : WagonKindOfType(*kinds.begin()); }

const Cargo* TShippingFront::FirstCargo() const {
  if (cargos.empty()) return nullptr;
  // The cargo record of the catalogue: a kind of the front carries it
  // (a complete front's cargos all are), else any kind that lists it.
  for (int32_t type : kinds)
    if (const WagonKind* kind = WagonKindOfType(type))
      if (const Cargo* cargo = kind->FindCargo(cargos.front())) return cargo;
  for (const WagonKind& kind : CargoCatalogue().kinds)
    if (const Cargo* cargo = kind.FindCargo(cargos.front())) return cargo;
  return nullptr;
}

// A time of 0 means not set; a front's own time is kept.
void TShippingFront::ApplyDefaultTimes(int32_t defaultLoadTime, int32_t defaultUnloadTime) {
  if (loadTime == 0) loadTime = defaultLoadTime;
  if (unloadTime == 0) unloadTime = defaultUnloadTime;
}

// States 1 and 2 are cargo operations in progress. The answer rests on the list of the last
// Reload, so callers refresh the track first.
bool TShippingFront::IsBusy() const {
  for (const PnpWagon& wagon : wagons)
    if (wagon.State() == 1 || wagon.State() == 2) return true;
  return false;
}

std::string TShippingFront::Title() const {
  const WagonKind* kind = FirstKind();
  return kind ? kind->plural : std::string();
}

// The match must be exact, since the looser search could give a different siding of the station.
TDescrShipYard* TShippingFront::Yard() const { return FindShipYardByName(sidingKey, true); }

// Marks all wagons on the front, then waiting ones from exhibit track 0 up to the capacity: with 3
// places and 5 suitable wagons the first 3 are marked. Wagons on the front do not count against
// the places. Without that track only the front's own wagons are marked.
void TShippingFront::AutoSelect() {
  Reload();
  for (PnpWagon& wagon : wagons) wagon.SetMarkAndTime(1, 0);
  TDescrShipYard* yard = Yard();
  TExhibitPath* exhibit = yard ? yard->FindExhibitTrack(0) : nullptr;
  if (!exhibit) return;
  int32_t marked = 0;
  for (PnpWagon& wagon : exhibit->CurrentWagons()) {
    if (marked >= capacity) break;
    const std::vector<TShippingFront*> fronts = yard->FrontsForWagonType(wagon.WagonType());
    // A type goes only to the first front that accepts it, so two fronts do not claim the same
    // wagon. AcceptTrain chooses in the same way.
    if (fronts.empty() || fronts.front() != this || wagon.State() == 3) continue;
    wagon.SetMarkAndTime(1, 0);
    ++marked;
  }
}

// While another wagon of the front is still in state 1 or 2 nothing is reported, so only the last
// operation to end gets through. The next wagons are marked automatically only when the siding has
// no operator of kind 1. pendingUnits stays filled for SendCompletionMessage.
void TShippingFront::OnCargoOperationsDone() {
  Reload();
  if (IsBusy()) return;
  TDescrShipYard* yard = Yard();
  if (!yard) return;
  if (!SidingOperatorName(sidingKey, 1)) AutoSelect();
  yard->JournalEvent("Завершение грузовых операций на фронте\"" + Title() + "\"", &pendingUnits, 8, true);
  SendSidingMessage(yard, 1, number);
  SendSidingMessage(yard, 6, yard->ReadyWagonCount());
}

void TShippingFront::SendCompletionMessage() {
  TDescrShipYard* yard = Yard();
  if (!yard) return;
  std::vector<int32_t> units;
  // The swap empties pendingUnits, so the next message does not report these units again.
  units.swap(pendingUnits);
  yard->JournalEvent("Сообщение о завершении грузовых операций на фронте\"" + Title() + "\"", &units, 9, true);
}

TShippingFront* TDescrShipYard::FindFrontByConsist(int32_t consist) {
  // Unbound tracks have record 0, so a consist of 0 would otherwise match one of them.
  if (consist == 0) return nullptr;
  for (auto& [number, front] : fronts)
    if (front.record == consist) return &front;
  return nullptr;
}

TExhibitPath* TDescrShipYard::FindExhibitTrackByConsist(int32_t consist) {
  if (consist == 0) return nullptr;
  for (auto& [number, track] : exhibitTracks)
    if (track.record == consist) return &track;
  return nullptr;
}

// The order of the fronts matters to callers, which treat the first one as the target of the type.
// An unknown type gives an empty list.
std::vector<TShippingFront*> TDescrShipYard::FrontsForWagonType(int32_t wagonType) {
  std::vector<TShippingFront*> found;
  if (!WagonKindOfType(wagonType)) return found;
  for (auto& [number, front] : fronts)
    if (front.AcceptsKind(wagonType)) found.push_back(&front);
  return found;
}

// Each front is read anew, so this also replaces their wagon lists.
int32_t TDescrShipYard::ReadyWagonCount() {
  int32_t count = 0;
  for (auto& [number, front] : fronts) {
    front.Reload();
    count += static_cast<int32_t>(front.WagonsInState(3).size());
  }
  return count;
}

void TDescrShipYard::RefreshTracks() {
  for (auto& [number, track] : exhibitTracks) track.Reload();
  for (auto& [number, front] : fronts) front.Reload();
}

// Binding comes before the refresh, because Reload reads through the record that BindRecord sets.
void TDescrShipYard::BindTracks() {
  for (auto& [number, front] : fronts) front.BindRecord(sidingKey, kTrackFront);
  for (auto& [number, track] : exhibitTracks) track.BindRecord(sidingKey, kTrackExhibit);
  RefreshTracks();
}

bool TDescrShipYard::AllTracksBound() const {
  for (const auto& [number, front] : fronts)
    if (front.record == 0) return false;
  for (const auto& [number, track] : exhibitTracks)
    if (track.record == 0) return false;
  return true;
}

// Both refusals come before anything is changed. The marking works on wagons already in the yard,
// since the arriving ones are taken in only after it.
bool TDescrShipYard::AcceptTrain(int32_t unit) {
  if (exhibitTracks.empty()) return false;
  TExhibitPath& arrival = exhibitTracks.begin()->second;
  if (arrival.record == 0) {
    LogError("ПНП \"%s\": путь прибытия не связан с подвижной единицей", name.c_str());
    return false;
  }
  RefreshTracks();
  // Collection: every wagon of a front that does not work goes back.
  for (auto& [number, front] : fronts) {
    // Wagons of a front with cargo operations under way keep their marks and targets.
    if (front.IsBusy()) continue;
    for (PnpWagon& wagon : front.wagons) {
      wagon.SetMarkAndTime(1, 0);
      wagon.SetTarget(arrival.record);
    }
  }
  // Delivery: a waiting wagon to the first front of its type while that
  // front has places.
  for (PnpWagon& wagon : arrival.wagons) {
    // The earlier mark is dropped first, so a wagon that finds no place stays unmarked.
    wagon.SetMark(0);
    const std::vector<TShippingFront*> targets = FrontsForWagonType(wagon.WagonType());
    if (targets.empty() || targets.front()->IsBusy()) continue;
    TShippingFront* front = targets.front();
    // Places are what remains after the other waiting wagons marked for this front: with a
    // capacity of 4 and 3 such wagons one is left, with 4 none.
    int32_t free = front->capacity;
    for (const PnpWagon& other : arrival.wagons)
      if (other.address != wagon.address && other.Mark() == 1 && other.Target() == front->record) --free;
    if (free > 0) {
      wagon.SetTarget(front->record);
      wagon.SetMarkAndTime(1, 0);
    }
  }
  // The journal text is made before the unit is taken over and removed from the model, while the
  // unit can still be read as it arrived.
  CPe view(static_cast<recstore::DbAddr>(unit));
  UnitSnapshot snapshot{};
  snapshot.Clear();
  snapshot.Fill(view, "");
  const std::string text = "Заезд " + snapshot.Text(false);
  std::vector<int32_t> taken = arrival.TakeUnits(unit);
  RemoveUnitFromModel(view, 0, false);
  AddEntry(text, WagonSummaryText(&taken), 2);
  CountEvent(&taken, 2);
  SendSidingMessage(this, 7, -1);
  // Marks, targets and the wagons on the arrival track have changed, so the lists are read once
  // more before returning.
  RefreshTracks();
  return true;
}
