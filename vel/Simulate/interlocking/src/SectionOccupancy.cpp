// Occupation and release of track sections by the movement engine.
//
// The route logic's reactions (SectionOccupied, SectionFreed) decide the
// state byte themselves once they are built; until then they leave it as
// it is, and the state written here is what the station window shows.
#include "interlocking/SectionOccupancy.h"

#include <tuple>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/SectionRelease.h"
#include "interlocking/ElementAccess.h"

namespace {

// The live state byte at the section's index; false for no element.
bool LiveStateOf(recstore::DbAddr section, int32_t& index, uint8_t& state) {
  const o_base element(section);
  if (element.Address() == 0) return false;
  std::tie(index, state) = IndexStatePair(element);
  return index >= 1 && ModelMemory::Instance().Contains(index);
}

void RebuildNumberDisplay(recstore::DbAddr section) {
  TrainNumberDisplay display;
  display.UpdateForSection(section);
  if (display.record.board != 0) display.Refresh();
}

}  // namespace

void HeadSectionRefresh(const recstore::PeRec* unit, recstore::DbAddr element) {
  if (element == 0 && unit != nullptr) element = unit->G_PE;
  if (element == 0) return;
  ModelAccessScope access;
  SectionOccupied(element);
  int32_t index = 0;
  uint8_t state = 0;
  if (LiveStateOf(element, index, state) && (state & 1) == 0)
    SetObjectState(index, static_cast<uint8_t>((state & 0x81) | 1));
  RebuildNumberDisplay(element);
}

void ReleaseSectionInInterlocking(recstore::DbAddr section) {
  if (section == 0) return;
  ModelAccessScope access;
  SectionFreed(section);
  int32_t index = 0;
  uint8_t state = 0;
  if (LiveStateOf(section, index, state) && (state & 1) != 0)
    SetObjectState(index, state == 0x81 ? 0x82 : 0);
}

void TrainNumberLeftSection(recstore::DbAddr, recstore::DbAddr section) {
  if (section != 0) RebuildNumberDisplay(section);
}
