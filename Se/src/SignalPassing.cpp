// Passing signals on the hauls: the block signals that the physical
// layout's description numbers, made as stored route-signal elements of
// the station at the joint they guard.
#include <cstdio>
#include <cstring>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Signals.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

// AddPassingSignal takes names shorter than this, so the longest it stores has 11 bytes, counting
// the station byte at the end.
constexpr size_t kNameMax = 12;

bool NameTaken(const std::string& name) { return o_base(name, true).Address() != 0; }

}  // namespace

std::string PassingSignalName(int counter, int firstStation, int lastStation, char stationByte) {
  // For stations 3 and 5 and counter 1 the text is "3_5_1" followed by the station byte; if that
  // name is taken, "3_5_2" is tried next.
  for (;; ++counter) {
    char text[64];
    std::snprintf(text, sizeof text, "%d_%d_%d%c", firstStation, lastStation, counter, stationByte);
    const std::string name = text;
    // A name over the limit is returned without a lookup, which also ends the search;
    // AddPassingSignal then refuses it.
    if (name.size() > kNameMax || !NameTaken(name)) return name;
  }
}

void AddPassingSignal(o_base& object, const std::string& name, const SectionJoint& joint) {
  // Emptied first, so that each early return below leaves the caller with no object.
  object = o_base();
  if (name.empty() || name.size() >= kNameMax || joint.element == 0 || NameTaken(name)) return;
  recstore::ObjRec image{};
  std::memcpy(image.OBJNAME, name.data(), name.size());
  image.OBJ_X = image.OBJ_Y = -16384;
  image.OBJ_NATURE = 2;
  image.OBJTYPE = 30;
  image.HARD_BITS = 2;
  image.STAGE_END = static_cast<char>(joint.end);
  image.EXTENT_WAY = joint.direction ? 1 : 0;
  image.STAT_COUNT = 3;
  for (int k = 0; k < 3; ++k) image.STATE[k].CODE = static_cast<char>(k);
  image.HARD_GROUP = image.HARD_START = static_cast<char>(0xFF);

  // Read as unsigned, or station numbers above 127 would turn negative.
  const int station = static_cast<unsigned char>(name.back());
  const int32_t index = TakeIndexBelowStation(station);
  ModelMemory& memory = ModelMemory::Instance();
  if (index < 1 || !memory.Contains(index)) {
    LogError("для проходного светофора на станции %d не хватает места.\nВыделите больше места через Kelmo", station);
    return;
  }
  // The index goes into the image before CreateRecord stores it.
  image.HARD_POS = static_cast<int16_t>(index);
  recstore::DbAddr address = 0;
  {
    DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
    if (recstore::CreateRecord(image) != recstore::kOk || recstore::GetCurrentRecord(&address) != recstore::kOk) return;
    // Selecting the owner comes between creating and connecting, so the new record is made current
    // again by its address before Connect.
    if (recstore::SetCurrentOwner(recstore::SLAVE_SET, joint.element) != recstore::kOk ||
        recstore::SetCurrentRecord(address) != recstore::kOk || recstore::Connect(recstore::SLAVE_SET) != recstore::kOk)
      LogError("Проходной светофор %s не привязан к участку", name.c_str());
  }
  memory.RecordAddresses()[static_cast<size_t>(index)] = address;
  object = o_base(address);
  ClassifyObject(object);
}
