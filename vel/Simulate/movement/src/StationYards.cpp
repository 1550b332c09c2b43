/*
 * Finds yards for a station code and packs them as fixed-size records into a caller's buffer. Both
 * rpcget functions walk the yard list, take the first member of a yard that fits the station, and
 * emit one record for that yard. The first matches members through the network model's station
 * codes, the second through the button of the member's siding. Their result counts every match,
 * including those that did not fit, so a result above the buffer's capacity tells the caller to
 * retry with a larger one.
 */
#include "movement/StationYards.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Net/NetModel.h"
#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "Se/StationIdentity.h"
#include "TrnFreight/Sidings.h"
#include "movement/Yards.h"

namespace {

// Copies the text into the field, cut to leave room for its terminator.
void CopyField(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  if (text == nullptr) return;
  const size_t n = strnlen(text, width - 1);
  std::memcpy(field, text, n);
}

// Writes the item at position `count` when it fits whole within `size`.
template <typename R>
void PutItem(char* buffer, int32_t size, int32_t count, const R& item) {
  // A null buffer or a size of 0 writes nothing, yet the callers go on counting. With 40-byte
  // records and a size of 100, items 0 and 1 fit, while item 2 would end at 120 and is left out.
  if (buffer == nullptr || size <= 0) return;
  const int64_t end = (static_cast<int64_t>(count) + 1) * static_cast<int64_t>(sizeof(R));
  if (end > size) return;
  std::memcpy(buffer + static_cast<size_t>(count) * sizeof(R), &item, sizeof(R));
}

}  // namespace

StationSidingRecord MakeStationSidingRecord(const char* name, int32_t member, const char* buttonName, int32_t button) {
  StationSidingRecord r{};
  CopyField(r.name, sizeof r.name, name);
  r.member = member;
  CopyField(r.buttonName, sizeof r.buttonName, buttonName);
  r.button = button;
  return r;
}

// The first yard in list order that has the section decides; 0 means that none has it.
int32_t YardKindOfObject(int32_t object) {
  for (const Twilight* yard : YardList())
    if (yard != nullptr && yard->HasSection(object)) return yard->YardNumber;
  return 0;
}

bool ObjectBelongsToStation(int32_t object, int32_t stationCode) {
  if (object == 0 || stationCode == 0) return false;
  // An object whose name names no loaded station belongs to none (the
  // element model would take it for the first station's).
  const o_base o(static_cast<recstore::DbAddr>(object));
  const auto suffix = static_cast<unsigned char>(o.Suffix());
  if (o.Address() == 0 || suffix == 0 || suffix > StationTable().size()) return false;
  const std::vector<int32_t> codes = TheNetModel().StationCodesOfObject(static_cast<uint32_t>(object));
  return std::find(codes.begin(), codes.end(), stationCode) != codes.end();
}

int32_t rpcgetModuleStations(int32_t code, int32_t kind, int32_t size, char* buffer) {
  int32_t count = 0;
  for (const Twilight* yard : YardList()) {
    if (yard == nullptr || yard->YardNumber != kind) continue;
    for (const int32_t member : yard->Members) {
      if (!ObjectBelongsToStation(member, code)) continue;
      StationYardRecord item{};
      const std::string name = yard->Name();
      CopyField(item.name, sizeof item.name, name.c_str());
      item.member = member;
      PutItem(buffer, size, count, item);
      ++count;
      break;  // one item per yard
    }
  }
  return count;
}

int32_t rpcgetModuleApproaches(int32_t code, int32_t size, char* buffer) {
  int32_t count = 0;
  for (const Twilight* yard : YardList()) {
    if (yard == nullptr || yard->YardNumber != kYardCargo) continue;
    for (const int32_t member : yard->Members) {
      const int32_t siding = FindShipYardForObject(member);
      // A member without a siding, a named button or the right station is passed over, and a later
      // member of the same yard may still qualify.
      if (siding == 0) continue;
      const ButtonRecord button = ButtonRecord::FindByName(ShipYardKeyName(siding), true);
      const size_t length = strnlen(button.Image.BUTTON_NAME, sizeof button.Image.BUTTON_NAME);
      if (button.Empty() || length == 0) continue;
      // The last byte of the button name is the station's number, from 1, read unsigned so that
      // numbers above 127 stay positive.
      const auto number = static_cast<unsigned char>(button.Image.BUTTON_NAME[length - 1]);
      if (number == 0 || StationCodeByIndex(number) != code) continue;
      const std::string name = yard->Name();
      const std::string buttonName(button.Image.BUTTON_NAME, length);
      const StationSidingRecord item =
          MakeStationSidingRecord(name.c_str(), member, buttonName.c_str(), static_cast<int32_t>(button.Address));
      PutItem(buffer, size, count, item);
      ++count;
      break;  // one item per yard
    }
  }
  return count;
}
