/*
 * Keeps one cache of layout facts for each game and empties it on the first access after the
 * store's layout generation has moved. DescriptionOf fills its part on demand, and failed reads
 * are remembered too.
 */
#include "StaticModel.h"

#include "Se/o_base.h"
#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<StaticModel> kStaticModelSlot("static model");

}  // namespace

void StaticModel::Clear() {
  headers.clear();
  repeatersBuilt = false;
  repeaters.clear();
  neighbourAtEnd.clear();
  signalsAtJoint.clear();
  descriptions.clear();
}

StaticModel& CurrentStaticModel() {
  StaticModel& model = *kStaticModelSlot;
  const uint64_t now = recstore::LayoutGeneration();
  if (model.generation != now) {
    model.Clear();
    model.generation = now;
  }
  return model;
}

ObjectDescription DescriptionOf(recstore::DbAddr address) {
  if (address == 0 || !recstore::IsOpen()) return {};
  {
    StaticModel& model = CurrentStaticModel();
    if (const auto hit = model.descriptions.find(address); hit != model.descriptions.end()) return hit->second;
  }
  // Opening or reading may itself move the generation, so the answer is kept when the number is
  // unchanged and merely returned otherwise.
  const uint64_t before = recstore::LayoutGeneration();
  obj_rec rec;
  ObjectDescription d;
  if (ReadObjectRecord(address, rec))
    d = {true, static_cast<uint8_t>(rec.OBJTYPE), static_cast<uint8_t>(rec.OBJ_NATURE), rec.HARD_POS, rec.EXTENT_WAY};
  if (recstore::LayoutGeneration() == before) CurrentStaticModel().descriptions[address] = d;
  return d;
}
