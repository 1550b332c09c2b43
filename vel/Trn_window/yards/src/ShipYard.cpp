#include "TrnYards/ShipYard.h"

#include <cstdio>

#include "TrnFreight/CargoCatalogue.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/parse_error.h"
#include "qzlib/trace.h"

namespace {

struct ExhibitTrackBounds {
  int32_t lower = 2;
  int32_t upper = 8;
};
constinit const GameSlot<ExhibitTrackBounds> kExhibitBounds("siding exhibit track bounds");

struct StandardFront {
  int32_t wagonType;
  int32_t frontType;
};
constexpr StandardFront kStandardFronts[] = {{2, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 1}};
constexpr int32_t kFrontCapacity = 5;
constexpr int32_t kFrontSeconds = 1800;
constexpr int32_t kExhibitCapacity = 500;

std::string Format(const char* format, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

void SetExhibitTrackBounds(int32_t lower, int32_t upper) {
  kExhibitBounds->lower = lower;
  kExhibitBounds->upper = upper;
}

TPathYard::TPathYard(int32_t number, const TDescrShipYard* yard) : number(number) {
  if (yard) sidingKey = yard->sidingKey;
}

bool TShippingFront::AddKind(int32_t wagonType) {
  const FrontType* type = FrontTypeFind(frontType);
  if (!type || type->wagonTypes.count(wagonType) == 0 || !WagonKindOfType(wagonType)) return false;
  return kinds.insert(wagonType).second;
}

bool TShippingFront::AddCargo(int32_t cargoCode) {
  for (int32_t code : cargos)
    if (code == cargoCode) return false;
  cargos.push_back(cargoCode);
  return true;
}

bool TShippingFront::SetFrontType(int32_t code) {
  if (code == frontType) return true;
  const FrontType* type = FrontTypeFind(code);
  if (!type) return false;
  frontType = code;
  for (auto it = kinds.begin(); it != kinds.end();)
    it = type->wagonTypes.count(*it) ? std::next(it) : kinds.erase(it);
  return true;
}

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

bool TShippingFront::IsComplete() const {
  return CheckCargoKinds(true, false) && IsValid() && loadTime > 0 && unloadTime > 0;
}

int32_t PNPmagazin::AddEntry(const std::string& text, const std::string& wagons, int32_t kind) {
  const int32_t number = ++lastNumber;
  entries.push_back(Entry{GameClock::Instance().Now(), number, text, wagons, kind});
  return number;
}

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

TDescrShipYard::TDescrShipYard(const TDescrShipYard& other) : Twilight(other), PNPmagazin(other) {
  *this = other;
  FileYard(this);
}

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
  DebugTrace().Print("ПНП итоги: \"" + name + "\" " + CommonInfoText());
  return number;
}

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

TShippingFront* TDescrShipYard::FindFront(int32_t number) {
  const auto it = fronts.find(number);
  return it == fronts.end() ? nullptr : &it->second;
}

TExhibitPath* TDescrShipYard::FindExhibitTrack(int32_t number) {
  const auto it = exhibitTracks.find(number);
  return it == exhibitTracks.end() ? nullptr : &it->second;
}

std::string TDescrShipYard::CommonInfoText() const {
  // The wagons on the tracks add their idle time once the tracks read their
  // pseudo-consists; until then only the stored wagon-seconds count.
  char text[256];
  std::snprintf(text, sizeof text,
                "Вагонов: погружено %d, выгружено %d - всего %d\r\n"
                "Вагонов: подано    %d, убрано    %d \r\n"
                "Вагоно-часы простоя: %d\r\n",
                loaded, unloaded, loaded + unloaded, supplied, removed, idleSeconds / 3600);
  return text;
}
