#include "StaticModel.h"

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
