// The interlocking's reactions to a section that becomes occupied or free.
// An occupied section takes the occupied state (keeping its blink bit) and
// the routes it concerns close their signals behind the train. A freed
// section of a route releases its claim, the rest of the route or nothing,
// as the release decision says; a section freed while it blinks occupied
// (marked for a manual cancel) keeps its claim and blinks locked.
#include "interlocking/ApproachRegistry.h"
#include "interlocking/SectionRelease.h"
#include "RouteStore.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "interlocking/Blocks.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/Routes.h"
#include "qzlib/error.h"
#include "Se/SimulationServices.h"

using routestore::StateAt;

namespace {

// The section's record; a section the model does not hold is an impossible
// state of the movement engine's or the fault subsystem's own data.
o_base SectionRecord(uint32_t address, int line) {
  if (routestore::TypeOf(address) != recstore::OBJ_REC) SystemFailureAt("A", "sim_rt_o", line);
  return o_base(address);
}

}  // namespace

void SectionOccupied(uint32_t address) {
  if (address == 0) return;
  const o_base section = SectionRecord(address, __LINE__);
  SetCurrentStationSuffix(section.Suffix());
  const uint8_t state = StateAt(section.HARD_POS);
  if ((state & 1) != 0 || !FaultAllowsState(section.HARD_POS, 1)) return;
  const ButtonRecord button = ButtonRecord::FindAtCell(section.StationNumber(), section.OBJ_X, section.OBJ_Y);
  if (!button.Empty()) RouteButtonAtSection(routestore::ButtonName(button.Address), button.Address);
  if (!SetObjectState(section.HARD_POS, static_cast<uint8_t>((StateAt(section.HARD_POS) & 0x81) | 1))) return;
  ApproachRegistry::Instance().OnSectionChanged(address);
  RecheckRoutesOfSection(address);
  // Any section of a route that shows occupied breaks the zones over it,
  // not only the section in front of a signal.
  RecheckRoutesOver(address);
  NotifySectionChange(address);
  if (section.OBJTYPE == 1) RefreshBlockOccupancy(address, 1);
}

void SectionFreed(uint32_t address) {
  if (address == 0) return;
  const o_base section = SectionRecord(address, __LINE__);
  const uint8_t state = StateAt(section.HARD_POS);
  if ((state & 1) == 0 || !FaultAllowsState(section.HARD_POS, 0)) return;
  SetCurrentStationSuffix(section.Suffix());
  recstore::ObjRec image = section.Image();
  int decision = 0;
  if (image.OBJ_IN_ROUTE != 0 && state != 0x81) {
    const recstore::DbAddr claim = image.OBJ_IN_ROUTE;
    if (RouteTypeAndFirstSignal(claim, nullptr) == 6) ShuntingSectionCheck(address, claim, 1);
    decision = RouteReleaseDecision(claim);
    ReadObjectRecord(address, image);
    if (decision == 1) {
      ReleaseSwitchesOfSection(address);
      const recstore::DbAddr route = RouteOfRecord(claim);
      recstore::DbAddr last = 0;
      RouteEndAndBeyond(route, last, nullptr);
      ReleaseObjectClaim(address, claim, image);
      if (address == last) ReleaseRouteFrom(claim);
    }
  } else {
    decision = state == 0x81 ? 2 : 0;
    if (image.OBJ_NATURE == 1 && image.OBJTYPE != 1) CloseSignalsBeforeOccupied(address);
  }
  ReadObjectRecord(address, image);
  uint8_t next = 0;
  if (state == 0x81) next = 0x82;
  else if (image.OBJ_IN_ROUTE != 0 && image.STAT_COUNT >= 3) next = 2;
  SetObjectState(image.HARD_POS, next);
  if (decision == 0 && image.OBJ_IN_ROUTE != 0)
    ReleaseRouteFrom(image.OBJ_IN_ROUTE);
  else
    RefreshBlockOccupancy(address, 0);
}
