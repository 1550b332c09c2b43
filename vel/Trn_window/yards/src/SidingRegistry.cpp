/*
 * Holds the sidings of the stations by station code and answers which yard belongs to a key, an
 * object address or a button. The lookups walk the registry and return pointers into it, so a
 * caller changes the registered yard itself and not a copy. Beside them stand the text that sums
 * up a list of wagons, the front number of a wagon read from its track records, and the key of the
 * selected siding.
 */
#include "TrnYards/SidingRegistry.h"

#include "TrnYards/PnpRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "TrnFreight/CargoCatalogue.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

constinit const GameSlot<std::map<int32_t, StationSidings>> kRegistry("siding registry");

// An empty button name is ruled out first, else an address without a button would match a yard
// whose key is empty.
bool Uses(const TDescrShipYard& yard, const std::string& buttonName, int32_t address) {
  return (!buttonName.empty() && buttonName == yard.sidingKey) || address == yard.locomotiveLamp ||
         address == yard.wagonsLamp || address == yard.JoinObject();
}

std::string ButtonName(int32_t address) {
  const ButtonRecord button = ButtonRecord::Load(static_cast<recstore::DbAddr>(address));
  if (button.Empty()) return {};
  // The length is bounded by the field size, so a name that fills the field without a zero byte is
  // still read correctly.
  return std::string(button.Image.BUTTON_NAME, strnlen(button.Image.BUTTON_NAME, sizeof button.Image.BUTTON_NAME));
}

}  // namespace

std::map<int32_t, StationSidings>& SidingRegistry() { return *kRegistry; }

// An exact key wins in any station. Otherwise the last byte of the key is taken as a station
// index, and the rest must equal a siding key of that station without its own last byte: "K7x"
// finds "K7y" in the station that 'x' stands for.
TDescrShipYard* FindShipYardByName(const std::string& key, bool exactOnly) {
  for (auto& [code, station] : SidingRegistry())
    for (auto& [name, yard] : station.sidings)
      if (yard.sidingKey == key) return &yard;
  if (exactOnly || key.empty()) return nullptr;
  const int32_t code = StationCodeByIndex(static_cast<uint8_t>(key.back()));
  StationSidings* station = FindStationSidings(code);
  if (!station) return nullptr;
  const std::string stem = key.substr(0, key.size() - 1);
  for (auto& [name, yard] : station->sidings)
    if (!yard.sidingKey.empty() && yard.sidingKey.compare(0, yard.sidingKey.size() - 1, stem) == 0 &&
        yard.sidingKey.size() - 1 == stem.size())
      return &yard;
  return nullptr;
}

TDescrShipYard* FindShipYardForObject(int32_t address, bool exactOnly) {
  for (auto& [code, station] : SidingRegistry())
    for (auto& [name, yard] : station.sidings)
      if (yard.HasSection(address)) return &yard;
  if (exactOnly || address == 0) return nullptr;
  // No yard has the address itself, so the search is repeated for the object that Find gives.
  // Passing true there ends it after this one step.
  const o_base object(static_cast<recstore::DbAddr>(address));
  const recstore::DbAddr master = object.Find();
  if (master == 0 || master == static_cast<recstore::DbAddr>(address)) return nullptr;
  return FindShipYardForObject(static_cast<int32_t>(master), true);
}

// The loop does not stop at a match, so the last matching siding of the station is the answer.
TDescrShipYard* FindSidingUsingObjectIn(StationSidings& station, int32_t address) {
  const std::string button = ButtonName(address);
  TDescrShipYard* found = nullptr;
  for (auto& [name, yard] : station.sidings)
    if (Uses(yard, button, address)) found = &yard;
  return found;
}

TDescrShipYard* FindSidingUsingObject(int32_t address) {
  for (auto& [code, station] : SidingRegistry())
    if (TDescrShipYard* yard = FindSidingUsingObjectIn(station, address)) return yard;
  return nullptr;
}

StationSidings* FindStationSidings(int32_t stationCode) {
  auto& registry = SidingRegistry();
  const auto it = registry.find(stationCode);
  return it == registry.end() ? nullptr : &it->second;
}

std::vector<std::string> StationSidingKeys(const StationSidings& station) {
  std::vector<std::string> keys;
  for (const auto& [name, yard] : station.sidings) keys.push_back(yard.sidingKey);
  return keys;
}

// A station without sidings counts as success but is not stored. A code already registered keeps
// its old entry, and the answer is false.
bool RegisterStationSidings(const StationSidings& station) {
  if (StationSidingKeys(station).empty()) return true;
  return SidingRegistry().try_emplace(station.stationCode, station).second;
}

std::string WagonSummaryText(const std::vector<int32_t>* wagons) {
  if (!wagons) return {};
  struct Counts {
    int32_t loaded = 0, empty = 0;
  };
  std::map<int32_t, Counts> byType;
  int32_t loaded = 0, empty = 0;
  for (int32_t address : *wagons) {
    recstore::WagRec wagon{};
    // A stale address or one of another record is an answer here, not the
    // store's fatal stop.
    const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
    int recordType = 0;
    if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) != recstore::kOk ||
        recstore::CurrentRecordType(&recordType) != recstore::kOk || recordType != recstore::WagRec::kType ||
        recstore::ReadRecord(wagon) != recstore::kOk) {
      // Stored data can name a wagon that is gone: it is left out, not fatal.
      LogError("Вагон ПНП по адресу %d не читается", address);
      continue;
    }
    const int32_t number = qz::Value(wagon.NOMER_WAG);
    // The leading digit of an eight-digit number is the type: 61234567 gives 6. A type the
    // catalogue lacks is counted under 255, which sorts last because no int32_t divided this way
    // exceeds 214.
    int32_t type = number / 10000000;
    if (!WagonKindOfType(type)) type = 255;
    Counts& counts = byType[type];
    if (qz::Value(wagon.NETTO_WAG) != 0) {
      ++counts.loaded;
      ++loaded;
    } else {
      ++counts.empty;
      ++empty;
    }
  }
  std::string text;
  for (const auto& [type, counts] : byType) {
    const WagonKind* kind = WagonKindOfType(type);
    char part[128];
    std::snprintf(part, sizeof part, "%s%d/%d %s", text.empty() ? "" : ", ", counts.loaded, counts.empty,
                  kind ? kind->abbreviation.c_str() : "возврат");
    text += part;
  }
  // Any counted wagon has already put a group into the text, so the total can begin with a comma.
  // Two loaded and one empty wagon of one type end in ", всего 2/1".
  if (loaded != 0 || empty != 0) {
    char total[64];
    std::snprintf(total, sizeof total, ", всего %d/%d", loaded, empty);
    text += total;
  }
  return text;
}

// trackKind is the owner's kind even when the number comes from the target, so the caller can tell
// a wagon standing on a front from one bound for it. With neither on a front the error is logged
// and 0 returned, which PlanKey refuses.
int32_t WagonFrontNumber(PnpWagon& wagon, int32_t& trackKind) {
  const PnpUnit owner(wagon.Owner());
  const PnpUnit target(wagon.Target());
  trackKind = owner.TrackKind();
  if (owner.Valid() && trackKind == kTrackFront) return owner.TrackNumber();
  if (target.Valid() && target.TrackKind() == kTrackFront) return target.TrackNumber();
  LogError("Разрушены данные в БД для ПНП: вагон по адресу %d не на фронте и не к фронту", wagon.address);
  return 0;
}

namespace {
constinit const GameSlot<std::string> kSelectedSidingKey("selected siding key");
}  // namespace

// A null key leaves the selection empty.
void SetSelectedSidingKey(const char* key) {
  std::string& selected = *kSelectedSidingKey;
  selected.clear();
  if (key) selected = key;
}

std::string SelectedSidingKey() { return *kSelectedSidingKey; }
