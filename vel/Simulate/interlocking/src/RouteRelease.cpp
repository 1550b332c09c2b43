// The interlocking's reactions to a section that becomes occupied or free.
// An occupied section takes the occupied state (keeping its blink bit). A
// freed section of a route releases its claim behind the train; freeing the
// route's last section ends the route and is written to the protocol. A
// section freed while it blinks occupied (a marked manual cancel) keeps
// blinking, now as locked.
#include "Se/o_base.h"
#include "Simulate/SectionRelease.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "qzlib/EventPro.h"
#include "RouteStore.h"

using routestore::StateAt;

namespace {

void WriteReleaseEvent(const o_base& section, recstore::DbAddr route) {
  EventBody event{};
  event.kind = kEventCommand;
  event.station = static_cast<uint8_t>(section.StationNumber());
  event.code = 17;
  event.flags = 1;
  event.value = static_cast<int32_t>(route);
  EventPro::Instance().Add(event);
}

}  // namespace

void SectionOccupied(uint32_t address) {
  const o_base section(address);
  if (section.Address() == 0 || section.HARD_POS < 1) return;
  const uint8_t state = StateAt(section.HARD_POS);
  if ((state & 1) != 0) return;
  SetObjectState(section.HARD_POS, static_cast<uint8_t>((state & 0x81) | 1));
}

void SectionFreed(uint32_t address) {
  recstore::ObjRec image{};
  if (!ReadObjectRecord(address, image) || image.HARD_POS < 1) return;
  const uint8_t state = StateAt(image.HARD_POS);
  if ((state & 1) == 0) return;
  if (image.OBJ_IN_ROUTE != 0 && state != 0x81) {
    const recstore::DbAddr route = RouteOfRecord(image.OBJ_IN_ROUTE);
    if (route != 0) {
      recstore::DbAddr last = 0;
      RouteEndAndBeyond(route, last, nullptr);
      ReleaseObjectClaim(address, route, image);
      if (address == last) WriteReleaseEvent(o_base(address), route);
    }
  }
  uint8_t next = 0;
  if (state == 0x81) next = 0x82;
  else if (image.OBJ_IN_ROUTE != 0 && image.STAT_COUNT >= 3) next = 2;
  SetObjectState(image.HARD_POS, next);
}
