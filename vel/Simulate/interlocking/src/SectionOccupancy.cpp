// Occupation and release of track sections by the movement engine.
//
// The route logic's reactions (SectionOccupied, SectionFreed) write the
// section's state byte and release what the train has left; the approach
// zones then see the section's new state.
#include "interlocking/SectionOccupancy.h"

#include "interlocking/SectionRelease.h"
#include "qzlib/error.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "interlocking/ApproachRegistry.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"

namespace {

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
  RebuildNumberDisplay(element);
}

void ReleaseSectionInInterlocking(recstore::DbAddr section) {
  if (section == 0) return;
  ModelAccessScope access;
  SectionFreed(section);
}

void TrainNumberLeftSection(recstore::DbAddr, recstore::DbAddr section) {
  if (section != 0) RebuildNumberDisplay(section);
}

// The first rolling unit with its head or tail on the element.
recstore::DbAddr IsUnderRollingStock(recstore::DbAddr element) {
  if (element == 0) return 0;
  // A unit stands on a switch when it stands on the switch's section: the
  // units' head and tail name sections only.
  const o_base e(element);
  if (e.Address() != 0 && e.OBJ_NATURE == 4) {
    const recstore::DbAddr section = SectionMaster(element);
    if (section != 0) element = section;
  }
  const std::vector<recstore::DbAddr> units = UnitsOnSection(element, 1);
  return units.empty() ? 0 : units.front();
}

void UnitStoppedInApproach(recstore::DbAddr unit) { ApproachRegistry::Instance().OnTrainStopped(unit); }

// ---- What the movement hears ----

namespace {

OccupancyEvents* g_occupancy = nullptr;

OccupancyEvents& Listener() {
  if (g_occupancy == nullptr) SystemFailureAt("A", "OccupancyEvents", 1);
  return *g_occupancy;
}

}  // namespace

void SetOccupancyEvents(OccupancyEvents* events) { g_occupancy = events; }

bool OccupancyEventsInstalled() { return g_occupancy != nullptr; }

void NotifySignalChange(recstore::DbAddr signal, int flag) { Listener().SignalChanged(signal, flag != 0); }

void NotifySectionChange(recstore::DbAddr section) { Listener().SectionChanged(section); }
