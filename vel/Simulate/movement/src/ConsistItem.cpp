/*
 * Builds the rows of a consist list and the text shown for them. Each row starts zeroed from a
 * common base with its key, state and index; a row for a member then takes its data from the wagon
 * or locomotive record and from the train, while a joint row carries just two numbers. The text
 * function reads the kind to tell joints from the rest.
 */
#include "movement/ConsistItem.h"

#include <algorithm>
#include <cstring>

#include "Info/ReferenceTexts.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"

namespace {

// Keeps row keys apart from plain indexes: index 3 gets key 10003.
constexpr int32_t kKeyBase = 10000;
constexpr uint8_t kItemState = 4;

void SetName(ConsistItem& item, const char* text, size_t size) {
  // The source may lack a terminator, and one byte of the name is reserved for the zero, so longer
  // text is cut.
  const size_t n = std::min(strnlen(text, size), sizeof item.name - 1);
  std::memcpy(item.name, text, n);
  item.name[n] = '\0';
}

ConsistItem Base(int32_t index) {
  ConsistItem item{};
  item.key = index + kKeyBase;
  item.state = kItemState;
  item.index = index;
  return item;
}

// A locomotive's series text: the kind-of-use texts of codes 0..4, none
// for any other.
std::string SeriesText(int32_t code) { return code >= 0 && code <= 4 ? LocomotiveStatusText(code) : std::string(); }

}  // namespace

ConsistItem ConsistItemFromUnit(recstore::DbAddr unit, int32_t index, int32_t value, const CPe& train) {
  ConsistItem item = Base(index);
  if (unit != 0) {
    recstore::WagRec wagon{};
    recstore::LokRec lok{};
    if (ReadMemberRecord(unit, wagon)) {
      const bool loaded = static_cast<signed char>(wagon.NETTO_WAG) > 0;
      const bool kept = (wagon.HREN_WAG & 1) != 0;
      // Bit 0 of HREN_WAG moves the kind from 1 or 2 to 3 or 4, and the odd kind of each pair is
      // the loaded one.
      item.kind = kept ? (loaded ? 3 : 4) : (loaded ? 1 : 2);
      item.unitNumber = qz::Value(wagon.NOMER_WAG);
      SetName(item, wagon.PRIMETS_WAG, sizeof wagon.PRIMETS_WAG);
    } else if (ReadMemberRecord(unit, lok)) {
      item.kind = kConsistLocomotive;
      item.unitNumber = qz::Value(lok.NOMER_LOK);
      const std::string series = SeriesText(qz::Value(lok.POD_LOK));
      SetName(item, series.c_str(), series.size());
    }
  }
  // The train's data is filled in even if the member is 0 or unreadable; kind, number and name
  // then stay zero.
  item.trainRecord = static_cast<int32_t>(train.address);
  item.trainNumber = train.PlainNumber();
  item.value = value;
  item.trainType = static_cast<uint8_t>(train.TIP_PE);
  return item;
}

ConsistItem ConsistJointItemInit(int32_t index, int32_t first, int32_t second) {
  ConsistItem item = Base(index);
  item.kind = kConsistJoint;
  item.value = first;
  item.unitNumber = second;
  return item;
}

std::string ConsistItemText(const ConsistItem& item) {
  // A joint uses the value field for its first number, which is not meant as text.
  if (qz::Value(item.kind) == kConsistJoint) return {};
  return std::to_string(qz::Value(item.value));
}
