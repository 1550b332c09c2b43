/*
 * Builds a yard with its standard fronts, lets a train in or out, and keeps the yard's journal and
 * wagon statistics. Entry needs a yard with no locomotive counted on its tracks and a unit with
 * exactly one; departure gathers a locomotive and the exhibit tracks' wagons into a new consist.
 * Both JournalEvent and LeaveToStation write the entry first and count it next, so the traced
 * totals already include the event. Reads from the record store depend on its current record, so
 * the order of those calls matters.
 */
#include "TrnYards/ShipYard.h"

#include <cstdio>

#include "TrnFreight/CargoCatalogue.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/parse_error.h"
#include "qzlib/trace.h"
#include "Simulate/TQueueQuery.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

// Inclusive limits on the number of exhibit tracks IsComplete accepts. With the defaults a freshly
// built yard, which has only track 0, is not complete until a second track is added.
struct ExhibitTrackBounds {
  int32_t lower = 2;
  int32_t upper = 8;
};
constinit const GameSlot<ExhibitTrackBounds> kExhibitBounds("siding exhibit track bounds");

struct StandardFront {
  int32_t wagonType;
  int32_t frontType;
};
// The position in this table gives the front its number: {6, 2} is at index 2 and becomes front 3.
// Each wagon type must be known to the catalogue and allowed by its front type, or the yard's
// constructor throws.
constexpr StandardFront kStandardFronts[] = {{2, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 1}};
constexpr int32_t kFrontCapacity = 5;
constexpr int32_t kFrontSeconds = 1800;
constexpr int32_t kExhibitCapacity = 500;

// The format must consume exactly two ints; text beyond 159 bytes is cut off.
std::string Format(const char* format, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// The bounds are stored as given. With lower above upper no track count passes IsComplete.
void SetExhibitTrackBounds(int32_t lower, int32_t upper) {
  kExhibitBounds->lower = lower;
  kExhibitBounds->upper = upper;
}

// A null yard is allowed and leaves sidingKey at its default. Otherwise the key is the one the
// yard has at this moment, so a path made inside the yard's constructor gets the key the yard
// starts with.
TPathYard::TPathYard(int32_t number, const TDescrShipYard* yard) : number(number) {
  if (yard) sidingKey = yard->sidingKey;
}

// The front type has to be set first, because the wagon type is checked against it. False also
// means that the type was already there, not only that it was refused.
bool TShippingFront::AddKind(int32_t wagonType) {
  const FrontType* type = FrontTypeFind(frontType);
  if (!type || type->wagonTypes.count(wagonType) == 0 || !WagonKindOfType(wagonType)) return false;
  return kinds.insert(wagonType).second;
}

// Keeps the list free of duplicates and in order of insertion. Whether some wagon kind can carry
// the cargo is not checked here but in CheckCargoKinds.
bool TShippingFront::AddCargo(int32_t cargoCode) {
  for (int32_t code : cargos)
    if (code == cargoCode) return false;
  cargos.push_back(cargoCode);
  return true;
}

// An unknown code leaves the front as it was. Cargos are kept on a change of type, so one may lose
// its last carrier; CheckCargoKinds reports that.
bool TShippingFront::SetFrontType(int32_t code) {
  if (code == frontType) return true;
  const FrontType* type = FrontTypeFind(code);
  if (!type) return false;
  frontType = code;
  // erase hands back the next iterator, which is why the loop header has no increment. With kinds
  // {4, 6} and a new type that allows only 6, {6} remains.
  for (auto it = kinds.begin(); it != kinds.end();)
    it = type->wagonTypes.count(*it) ? std::next(it) : kinds.erase(it);
  return true;
}

// Each cargo needs at least one of the front's wagon kinds that lists it; a front without cargos
// passes. With raise the first uncarried cargo throws, code 123 being shown as 00123; without it
// the result is just false.
bool TShippingFront::CheckCargoKinds(bool check, bool raise) const {
  if (!check) return true;
  bool all = true;
  for (int32_t code : cargos) {
    bool carried = false;
    for (int32_t type : kinds)
      if (const WagonKind* kind = WagonKindOfType(type); kind && kind->FindCargo(code)) carried = true;
    if (carried) continue;
    if (raise) {
      char text[80];
      std::snprintf(text, sizeof text, "Для груза \"%05d\" нет допустимого типа вагона", code);
      throw ParseErrorFromText(text);
    }
    all = false;
  }
  return all;
}

// Passes raise as false so that an unfinished front gives an answer instead of an exception.
bool TShippingFront::IsComplete() const {
  return CheckCargoKinds(true, false) && IsValid() && loadTime > 0 && unloadTime > 0;
}

// The counter goes up before use, so the returned number is the one stored in the entry.
int32_t PNPmagazin::AddEntry(const std::string& text, const std::string& wagons, int32_t kind) {
  const int32_t number = ++lastNumber;
  entries.push_back(Entry{GameClock::Instance().Now(), number, text, wagons, kind});
  return number;
}

// The checks that throw come before FileYard, so a yard with a bad standard front is never filed.
// Tracks and fronts are copied into their maps, so they must be filled in before emplace; later
// changes to the local object would be lost.
TDescrShipYard::TDescrShipYard(const std::string& yardName) : Twilight({}, kYardCargo), name(yardName) {
  TExhibitPath exhibit(0, this);
  exhibit.capacity = kExhibitCapacity;
  exhibitTracks.emplace(0, exhibit);
  int index = 0;
  for (const StandardFront& standard : kStandardFronts) {
    const WagonKind* kind = WagonKindOfType(standard.wagonType);
    if (!kind)
      throw ParseErrorFromText(Format("Для фронта №%d отсутствует описание типа вагона №%d", index, standard.wagonType));
    const FrontType* type = FrontTypeFind(standard.frontType);
    if (!type || type->wagonTypes.count(standard.wagonType) == 0)
      throw ParseErrorFromText(Format("Для фронта №%d недопустим тип вагона %d", index, standard.wagonType));
    TShippingFront front(index + 1, this);
    // Must precede AddKind, which looks up the front type to decide whether the wagon type is
    // allowed.
    front.SetFrontType(standard.frontType);
    front.capacity = kFrontCapacity;
    front.loadTime = kFrontSeconds;
    front.unloadTime = kFrontSeconds;
    front.AddKind(standard.wagonType);
    for (const Cargo& cargo : kind->cargos) front.AddCargo(cargo.code);
    fronts.emplace(index + 1, front);
    ++index;
  }
  SetName(yardName);
  FileYard(this);
}

// The copy has to file itself; operator= only transfers contents and does not file its target.
TDescrShipYard::TDescrShipYard(const TDescrShipYard& other) : Twilight(other), PNPmagazin(other) {
  *this = other;
  FileYard(this);
}

// Members are transferred by hand, and the copy constructor relies on this list too, so a new
// field of the yard must be added here to survive either kind of copy.
TDescrShipYard& TDescrShipYard::operator=(const TDescrShipYard& other) {
  if (this == &other) return *this;
  Twilight::operator=(other);
  PNPmagazin::operator=(other);
  name = other.name;
  sidingKey = other.sidingKey;
  locomotiveLamp = other.locomotiveLamp;
  wagonsLamp = other.wagonsLamp;
  stationCode = other.stationCode;
  loadedConsignee = other.loadedConsignee;
  loadedCargo = other.loadedCargo;
  emptyConsignee = other.emptyConsignee;
  emptyCargo = other.emptyCargo;
  fronts = other.fronts;
  exhibitTracks = other.exhibitTracks;
  plan = other.plan;
  servedFronts = other.servedFronts;
  workWagons = other.workWagons;
  completionNotice = other.completionNotice;
  return *this;
}

// The Twilight base takes the yard out of the movement's list.
TDescrShipYard::~TDescrShipYard() = default;

int32_t TDescrShipYard::AddEntry(const std::string& text, const std::string& wagons, int32_t kind) {
  const int32_t number = PNPmagazin::AddEntry(text, wagons, kind);
  DebugTrace().Print("ПНП журнал: \"" + name + "\" " + std::to_string(number) + " " + text +
                         (wagons.empty() ? "" : " " + wagons));
  return number;
}

void TDescrShipYard::TraceTotals() const {
  // The statistics on one trace line, their line ends as " | ".
  std::string totals = CommonInfoText();
  // The search resumes at the replaced spot and ends because " | " holds no line break: "a\r\nb"
  // becomes "a | b".
  for (size_t at = totals.find("\r\n"); at != std::string::npos; at = totals.find("\r\n", at))
    totals.replace(at, 2, " | ");
  DebugTrace().Print("ПНП итоги: \"" + name + "\" " + totals);
}

namespace {

// The unit's record and its number of locomotives; false (logged) when the
// record or its member set cannot be read.
bool ReadUnit(int32_t address, recstore::PeRec& unit, int32_t& locomotives) {
  const auto at = static_cast<recstore::DbAddr>(address);
  // A stale address or one of another record is an answer here, not the
  // store's fatal stop.
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  int type = 0;
  // Address 0 is turned down without a log line.
  if (address == 0) return false;
  // The record must be made current before its type and contents are read, as neither call takes
  // an address. The type is checked before ReadRecord fills a PeRec.
  if (recstore::SetCurrentRecord(at) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk ||
      type != recstore::PeRec::kType || recstore::ReadRecord(unit) != recstore::kOk) {
    LogError("ПНП: подвижная единица по адресу %d не читается", address);
    return false;
  }
  locomotives = 0;
  if (recstore::SetCurrentOwner(recstore::WL_SET, at) != recstore::kOk) {
    LogError("ПНП: состав подвижной единицы по адресу %d не читается", address);
    return false;
  }
  int rc = recstore::FirstMember(recstore::WL_SET);
  for (; rc == recstore::kOk; rc = recstore::NextMember(recstore::WL_SET)) {
    if (recstore::CurrentRecordType(&type) == recstore::kOk && type == recstore::LokRec::kType) ++locomotives;
  }
  // kEnd is the normal way out of the walk. Any other code means it broke off, and the count
  // reached so far may be too low, so the caller must not use it.
  if (rc != recstore::kEnd) {
    LogError("ПНП: состав подвижной единицы по адресу %d не читается", address);
    return false;
  }
  return true;
}

}  // namespace

bool TDescrShipYard::EnterYard(int32_t unit, int32_t) { return TrainTriesToEnter(unit); }

bool TDescrShipYard::LeaveYard(int32_t, int32_t) { return LeaveToStation(); }

// Moves one locomotive and the wagons of all exhibit tracks into a new consist and releases it at
// the join object. Wagons on the fronts stay where they are.
bool TDescrShipYard::LeaveToStation() {
  if (Members.empty()) {
    LogError("ПНП \"%s\": нет объекта примыкания", name.c_str());
    return false;
  }
  const int32_t join = JoinObject();
  if (MemberState(join) != 1) return false;
  // Refreshed before the search below, which picks its track by locomotiveCount.
  RefreshTracks();
  TExhibitPath* from = nullptr;
  for (auto& [number, track] : exhibitTracks)
    if (track.locomotiveCount > 0) {
      from = &track;
      break;
    }
  if (!from) return false;
  PnpUnit track(from->record);
  const std::vector<int32_t> locomotives = track.Members(MemberKind::Locomotives);
  // The search only asked for more than zero; here the record's own member list must hold exactly
  // one locomotive.
  if (locomotives.size() != 1) {
    LogError("ПНП \"%s\": на пути %d локомотивов: %d", name.c_str(), from->number,
             static_cast<int>(locomotives.size()));
    return false;
  }
  // The train that came in left its speed on the track's record; a speed
  // the release cannot divide by keeps the locomotive here.
  const int32_t speed = qz::Value(track.record.KODF_PE);
  if (speed <= 0) {
    LogError("ПНП \"%s\": локомотив остаётся на ПНП: скорость выезда %d км/ч", name.c_str(), speed);
    return false;
  }
  // Created from the track's record while that still has its number; clearing NOMER_PE first would
  // leave the train without one.
  PnpUnit leaving = PnpUnit::NewConsist(track.record);
  if (!leaving.Valid()) {
    LogError("ПНП \"%s\": состав для выезда не создаётся", name.c_str());
    return false;
  }
  // The number goes with the train: the track's record keeps none, so that
  // a lookup by number finds the train, not the track.
  track.record.NOMER_PE = 0;
  track.Save();
  if (!track.RemoveMember(locomotives.front()) || !leaving.ConnectMember(locomotives.front())) {
    LogError("ПНП \"%s\": локомотив по адресу %d не переходит в состав", name.c_str(), locomotives.front());
    return false;
  }
  std::vector<int32_t> wagons;
  for (auto& [number, exhibit] : exhibitTracks) {
    PnpUnit holder(exhibit.record);
    for (int32_t wagon : holder.Members(MemberKind::Wagons)) {
      // A wagon is connected only after it has left its track. One that fails either step is
      // logged and stays out of the list, so the journal and the statistics do not count it.
      if (holder.RemoveMember(wagon) && leaving.ConnectMember(wagon))
        wagons.push_back(wagon);
      else
        LogError("ПНП \"%s\": вагон по адресу %d не переходит в состав", name.c_str(), wagon);
    }
  }
  leaving.ReleaseAsTrain(join);
  // The tracks are read again before the event is counted. CommonInfoText adds the idle time of
  // wagons still listed on tracks, so departed ones would otherwise count twice, there and in
  // idleSeconds.
  for (auto& [number, exhibit] : exhibitTracks) exhibit.Reload();
  AddEntry("Выезд на станцию", WagonSummaryText(&wagons), 10);
  CountEvent(&wagons, 10);
  SendSidingMessage(this, 7, -1);
  SendSidingMessage(this, 2, -1);
  return false;
}

// Works from the counts held by the fronts and exhibit tracks, not from the record store. A yard
// without tracks gives true.
bool TDescrShipYard::ShipYardWithoutLocomotive() const {
  int32_t sum = 0;
  for (const auto& [number, front] : fronts) sum += front.locomotiveCount;
  for (const auto& [number, track] : exhibitTracks) sum += track.locomotiveCount;
  return sum <= 0;
}

// A yard that already has a locomotive, or a unit that cannot be read, is refused without a
// journal entry. A readable unit with no locomotive or with several is journalled as an attempt.
bool TDescrShipYard::TrainTriesToEnter(int32_t unitAddress) {
  if (!ShipYardWithoutLocomotive()) return false;
  recstore::PeRec unit{};
  int32_t locomotives = 0;
  if (!ReadUnit(unitAddress, unit, locomotives)) return false;
  if (locomotives == 1) {
    if (!AcceptTrain(unitAddress)) return false;
    SendSidingMessage(this, 2, 1);
    return true;
  }
  const int kind = qz::Value(unit.TIP_PE);
  char text[160];
  std::snprintf(text, sizeof text, "Попытка заезда %s %4ld, имеющего в составе %d локомотива.",
                kind == 0 || kind == 8 || kind == 10 ? "поезда" : "ман.", static_cast<long>(qz::Value(unit.NOMER_PE)),
                locomotives);
  // The null wagon list matters: kind 2 with a list would raise the supplied count, though nothing
  // came in.
  JournalEvent(text, nullptr, 2, true);
  SendSidingMessage(this, 2, 0);
  return false;
}

// The entry and the statistics are always done at once; notifyNow only decides whether message 7
// is sent here or from a queued task.
int32_t TDescrShipYard::JournalEvent(const std::string& text, const std::vector<int32_t>* wagons, int32_t kind,
                                     bool notifyNow) {
  const int32_t number = AddEntry(text, WagonSummaryText(wagons), kind);
  CountEvent(wagons, kind);
  if (notifyNow) {
    SendSidingMessage(this, 7, -1);
  } else {
    // The yard lives as long as the game whose queue runs the task.
    TQueueQuery::Instance().Add(
        1, [](TQueueValue yard) { SendSidingMessage(reinterpret_cast<const TDescrShipYard*>(yard), 7, -1); },
        reinterpret_cast<TQueueValue>(this), 1);
  }
  return number;
}

// A null list changes no counter, yet the totals are still traced.
void TDescrShipYard::CountEvent(const std::vector<int32_t>* wagons, int32_t kind) {
  if (wagons) CountWagons(*wagons, kind);
  // Every journal entry is counted next: the statistics after it.
  TraceTotals();
}

// Kind 2 counts wagons supplied, kind 8 sorts them into loaded and unloaded, and kind 10 counts
// them as removed and adds their idle time. Other kinds change nothing.
void TDescrShipYard::CountWagons(const std::vector<int32_t>& list, int32_t kind) {
  const std::vector<int32_t>* wagons = &list;
  const auto count = static_cast<int32_t>(wagons->size());
  switch (kind) {
    case 2:
      supplied += count;
      break;
    case 8:
      for (int32_t address : *wagons) {
        const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
        recstore::WagRec wagon{};
        int type = 0;
        if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) != recstore::kOk ||
            recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::WagRec::kType ||
            recstore::ReadRecord(wagon) != recstore::kOk) {
          LogError("ПНП: вагон по адресу %d не читается", address);
          continue;
        }
        // The conditional picks the counter itself, and that one is incremented. Three wagons with
        // NETTO_WAG of 60, 0 and 20 add 2 to loaded and 1 to unloaded.
        ++(qz::Value(wagon.NETTO_WAG) != 0 ? loaded : unloaded);
      }
      break;
    case 10:
      // Takes the whole list, including wagons that prove unreadable below; those only add no idle
      // time.
      removed += count;
      for (int32_t address : *wagons) {
        const PnpWagon wagon(address);
        if (!wagon.Valid()) {
          LogError("ПНП: вагон по адресу %d не читается", address);
          continue;
        }
        idleSeconds += IdleSeconds(wagon, address);
      }
      break;
    default:
      break;
  }
}

// Arrival 1000 and now 4600 give 3600, which CommonInfoText shows as one hour.
int32_t TDescrShipYard::IdleSeconds(const PnpWagon& wagon, int32_t address) {
  const int32_t now = TQueueQuery::Now();
  const int32_t arrival = qz::Value(wagon.record.BEGIN_TO_TIME_VAN);
  // An arrival after now is stored data no game makes: not counted.
  if (arrival > now) {
    LogError("ПНП: вагон по адресу %d прибыл позже текущего времени (%d > %d)", address, arrival, now);
    return 0;
  }
  return now - arrival;
}

// Fronts must be numbered from 1 without gaps, and each must carry the number it is filed under.
// Keys 1 and 3 fail, because 2 is expected at the second front.
bool TDescrShipYard::IsComplete() const {
  const int32_t exhibits = static_cast<int32_t>(exhibitTracks.size());
  if (name.empty() || exhibits < kExhibitBounds->lower || exhibits > kExhibitBounds->upper) return false;
  if (fronts.empty() || JoinObject() == 0 || locomotiveLamp == 0 || wagonsLamp == 0 || sidingKey.empty())
    return false;
  int32_t expected = 1;
  for (const auto& [number, front] : fronts) {
    if (number != expected++ || front.number != number || !front.IsComplete()) return false;
  }
  return true;
}

// The pointer leads into the yard's own map, so the caller does not own it; null means no such
// front.
TShippingFront* TDescrShipYard::FindFront(int32_t number) {
  const auto it = fronts.find(number);
  return it == fronts.end() ? nullptr : &it->second;
}

TExhibitPath* TDescrShipYard::FindExhibitTrack(int32_t number) {
  const auto it = exhibitTracks.find(number);
  return it == exhibitTracks.end() ? nullptr : &it->second;
}

// Adds to a local copy, because idleSeconds holds only wagons already removed; writing the running
// time back would count it again at each call. The division drops part hours: 9000 seconds show as
// 2.
std::string TDescrShipYard::CommonInfoText() const {
  // The wagons on the tracks as last read count their idle time until now.
  int64_t idle = idleSeconds;
  for (const auto& [number, front] : fronts)
    for (const PnpWagon& wagon : front.wagons) idle += IdleSeconds(wagon, wagon.address);
  for (const auto& [number, track] : exhibitTracks)
    for (const PnpWagon& wagon : track.wagons) idle += IdleSeconds(wagon, wagon.address);
  char text[256];
  std::snprintf(text, sizeof text,
                "Вагонов: погружено %d, выгружено %d - всего %d\r\n"
                "Вагонов: подано    %d, убрано    %d \r\n"
                "Вагоно-часы простоя: %d\r\n",
                loaded, unloaded, loaded + unloaded, supplied, removed, static_cast<int>(idle / 3600));
  return text;
}
