// Route setting: a requested route is tested against the station's state
// (its sections free, the haul beyond its end admitting the train), its
// switches are thrown one after the other from the route's end and locked,
// and its signals open once it stands.
#include <algorithm>
#include <cstring>

#include "RouteStore.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Blocks.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/Routes.h"
#include "interlocking/SwitchThrows.h"
#include "qzlib/error.h"

using namespace routestore;


int32_t RouteSwitchNeeded(recstore::DbAddr sw, int position, RouteRequest& request) {
  SwitchObstacle obstacle;
  const int32_t blocking = RouteSwitchNeeded(sw, position, &obstacle);
  if (blocking != 0 && obstacle.index != 0) request.RememberObstacle(obstacle.index, obstacle.state);
  return blocking;
}

namespace {

constexpr uint8_t kForeignClaimState = 0xFF;

// The obstacle goes into the event record (state in bits 2 to 7 of the
// flags, index as the object) and the record is written.
void WriteObstacleEvent(EventBody* event, uint8_t state, int32_t index) {
  if (!event) return;
  event->flags = (event->flags & 3u) | (static_cast<uint32_t>(state & 0x3F) << 2);
  event->object = static_cast<uint32_t>(index);
  EventPro::Instance().Add(*event);
}

void BuildRouteLists(RouteRequest& request) {
  request.sections.clear();
  request.switches.clear();
  const std::vector<RoutePair> objects = RouteObjects(request.route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image)) continue;
    if (image.OBJ_NATURE == 1) request.sections.push_back(objects[i]);
    else if (image.OBJ_NATURE == 4) request.switches.push_back(objects[i]);
  }
}

uint8_t RouteStateOf(recstore::DbAddr routeObject) {
  recstore::OrRec link{};
  Read(routeObject, link);
  return static_cast<uint8_t>(link.OR_STATE);
}

int32_t TrySetRouteSteps(RouteRequest& request, EventBody* event, bool lock);

}  // namespace

int32_t TrySetRoute(RouteRequest* request, EventBody* event, bool lock) {
  if (!request || request->route == 0) return -1;
  if (!lock) {
    // The check answers as the try would and leaves the request as it was:
    // no stage 5, no remembered obstacle, no event.
    RouteRequest probe = *request;
    return TrySetRouteSteps(probe, nullptr, false);
  }
  return TrySetRouteSteps(*request, event, true);
}

namespace {

// The try itself, on the request it may change.
int32_t TrySetRouteSteps(RouteRequest& r, EventBody* event, bool lock) {
  RouteRequest* request = &r;
  recstore::DbAddr firstSignal = 0;
  RouteTypeAndFirstSignal(request->route, &firstSignal);
  {
    recstore::ObjRec signal{};
    if (ReadObjectRecord(firstSignal, signal)) {
      const std::string name(signal.OBJNAME, strnlen(signal.OBJNAME, sizeof signal.OBJNAME));
      if (const int32_t invitation = InvitationSignalIndex(name); invitation != 0) {
        request->RememberObstacle(invitation);
        return invitation;
      }
    }
  }
  if (request->sections.empty()) BuildRouteLists(*request);
  for (size_t i = 0; i < request->sections.size(); ++i) {
    const RoutePair& p = request->sections[i];
    recstore::ObjRec image{};
    if (!ReadObjectRecord(p.object, image)) continue;
    const uint8_t state = StateAt(image.HARD_POS);
    if (state == 0) continue;
    // The route's last section may hold a standing train in a shunting route.
    if (i == 0 && request->routeType != 7 && (state & 1) != 0 && SwitchSectionStateIndex(p.object, &image) == 0 &&
        (image.OBJ_IN_ROUTE == 0 || image.OBJ_IN_ROUTE == p.routeObject ||
         RouteTypeAndFirstSignal(image.OBJ_IN_ROUTE, nullptr) != 7))
      continue;
    request->RememberObstacle(image.HARD_POS, state);
    WriteObstacleEvent(event, state, image.HARD_POS);
    return image.HARD_POS;
  }
  if (request->stage == 4) {
    const int32_t haul = HaulMayEnterObstacle(request->route);
    return haul != 0 ? haul : RouteSwitchPositionObstacle(*request);
  }
  if (request->stage < 5 && request->routeType == 7 && !(IsSimulatorMode() && request->noLock == 1)) {
    const int32_t haul = HaulTrainAtEndObstacle(request->route);
    if (haul != 0) {
      if (haul > 0) {
        WriteObstacleEvent(event, StateAt(haul), haul);
        request->RememberObstacle(haul);
      }
      return haul;
    }
  }
  if (request->switches.empty()) return 0;
  request->stage = 5;
  return lock ? PositionAndLockRouteSwitches(*request, event) : 0;
}

}  // namespace

int32_t PositionAndLockRouteSwitches(RouteRequest& request, EventBody* event) {
  const int mode = StationRouteButtonMode(request.station);
  int32_t thrown = 0, stop = 0;
  uint8_t previous = 0;
  bool notLocked = false;
  for (const RoutePair& p : request.switches) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(p.object, image)) continue;
    const uint8_t wanted = RouteStateOf(p.routeObject);
    if (image.OBJ_IN_ROUTE != p.routeObject) notLocked = true;
    const uint8_t state = StateAt(image.HARD_POS);
    if ((state & 3) == wanted) continue;
    if (image.OBJ_IN_ROUTE != 0 && image.OBJ_IN_ROUTE != p.routeObject) {
      WriteObstacleEvent(event, 0x11, image.HARD_POS);
      request.RememberObstacle(image.HARD_POS, kForeignClaimState);
      return image.HARD_POS;
    }
    thrown = image.HARD_POS;
    previous = state;
    const int32_t blocking = RouteSwitchNeeded(p.object, wanted, request);
    if (blocking != 0) {
      recstore::ObjRec blocker{};
      if (event && ReadObjectRecord(RecordAtIndex(blocking), blocker))
        WriteObstacleEvent(event, blocker.OBJ_NATURE == 8 ? 0x10 : StateAt(blocking), blocking);
      request.RememberObstacle(blocking);
      if (mode == 4) continue;
      return blocking;
    }
    if (mode == 4) continue;
    stop = image.HARD_POS;
    break;
  }
  if (mode == 3) return 0;
  if (mode == 4 && request.noLock != 0) return 0;
  if (thrown == 0 && !notLocked) return 0;
  if (request.noLock == 0) {
    for (const RoutePair& p : request.switches) {
      recstore::ObjRec image{};
      if (!ReadObjectRecord(p.object, image)) continue;
      if (image.OBJ_IN_ROUTE != 0) {
        AddDoubleClaim(p.object, image.OBJ_IN_ROUTE, p.routeObject);
        continue;
      }
      image.OBJ_IN_ROUTE = p.routeObject;
      WriteObject(p.object, image);
      if (image.HARD_POS == stop) break;
    }
  }
  if (thrown != 0) {
    request.RememberObstacle(thrown, previous);
    return thrown;
  }
  return 0;
}

void RouteEndAndBeyond(recstore::DbAddr route, recstore::DbAddr& last, recstore::DbAddr* beyond) {
  ModelAccessScope access;
  last = 0;
  if (beyond) *beyond = 0;
  recstore::DbAddr second = 0;
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image) || image.OBJ_NATURE != 1) continue;
    if (last == 0) {
      last = objects[i].object;
    } else {
      second = objects[i].object;
      break;
    }
  }
  if (last == 0) SystemFailureAt("T", "sim_rt_y", __LINE__);
  if (!beyond) return;
  if (second == 0) {
    recstore::DbAddr signal = 0;
    RouteTypeAndFirstSignal(route, &signal);
    second = Owner(recstore::SLAVE_SET, signal);
  }
  // The route's switches at its end that lie in the last section, in their
  // route positions, choose the section's ends.
  std::vector<SwitchPosition> positions;
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image) || image.OBJ_NATURE != 4 || image.OBJNAME[0] == 0) break;
    if (Owner(recstore::SLAVE_SET, objects[i].object) == last)
      positions.push_back({objects[i].object, RouteStateOf(objects[i].routeObject)});
  }
  o_base section(last);
  const auto [first, other] = o_spaint(section).SectionNeighbours(positions);
  *beyond = first != second ? first : other;
}

namespace {

// The haul beyond the route's end: 0 when the route leads nowhere or ends
// inside the station, the approach section beyond when it is not free, else
// the block system's answer.
int32_t HaulObstacle(recstore::DbAddr route, bool mayEnter) {
  recstore::RouteRec image{};
  if (!Read(route, image) || image.ROUTE_DIR < 0) return 0;
  recstore::DbAddr last = 0, beyond = 0;
  RouteEndAndBeyond(route, last, &beyond);
  recstore::ObjRec next{};
  if (beyond == 0 || !ReadObjectRecord(beyond, next) || next.OBJTYPE != 1) return 0;
  if (StateAt(next.HARD_POS) != 0) return next.HARD_POS;
  if (!mayEnter) return BlockTrainAtEnd(last, beyond, 1, 0);
  const int32_t result = BlockMayEnter(last, beyond);
  return result > 0 ? result : 0;
}

}  // namespace

int32_t HaulMayEnterObstacle(recstore::DbAddr route) { return HaulObstacle(route, true); }
int32_t HaulTrainAtEndObstacle(recstore::DbAddr route) { return HaulObstacle(route, false); }

int32_t RouteSwitchPositionObstacle(const RouteRequest& request) {
  for (const RoutePair& p : request.switches) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(p.object, image)) continue;
    const uint8_t position = StateAt(image.HARD_POS) & 3;
    if (position == RouteStateOf(p.routeObject)) continue;
    if (position == 0 || (image.OBJ_IN_ROUTE != 0 && image.OBJ_IN_ROUTE != p.routeObject)) return image.HARD_POS;
  }
  return 0;
}

void SetSignalOpen(const o_base& signal, bool open) {
  o_base element = signal;
  if (!IsClassifiable(element)) return;
  ClassifyObject(element);
  const o_sema sema(element);
  const uint8_t code = static_cast<uint8_t>(sema.OpenStateCode(open));
  if (StateAt(element.HARD_POS) == code) return;
  if (SetObjectState(element.HARD_POS, code)) NotifySignalChange(element.Address(), 1);
}

void SetSignalStateNotify(const o_base& signal, uint8_t state) {
  if (signal.OBJ_NATURE != 2) return;
  if (SetObjectState(signal.HARD_POS, state)) NotifySignalChange(signal.Address(), 1);
}

void SetRouteSignals(recstore::DbAddr route, bool open) {
  int16_t previous = 0;
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::OrRec link{};
    if (!Read(objects[i].routeObject, link) || link.SEMA_HP == 0 || link.SEMA_HP == previous) continue;
    previous = link.SEMA_HP;
    SetSignalOpen(o_base(RecordAtIndex(link.SEMA_HP)), open);
  }
}

void OpenRouteSignals(recstore::DbAddr route) {
  // Each signal with the first route-object it covers: it opens only over
  // a zone that stands whole from there (IsRouteIntact), so that a section
  // that shows occupied, one the route did not claim, or a switch out of
  // position or being thrown keeps it closed.
  std::vector<std::pair<int16_t, recstore::DbAddr>> signals;
  for (const RoutePair& p : RouteObjects(route)) {
    recstore::OrRec link{};
    if (!Read(p.routeObject, link)) continue;
    const int16_t signal = link.SEMA_HP;  // by value: the record is packed
    if (signal != 0 && std::find_if(signals.begin(), signals.end(), [signal](const auto& s) {
                         return s.first == signal;
                       }) == signals.end())
      signals.push_back({signal, p.routeObject});
  }
  const int type = RouteTypeAndFirstSignal(route, nullptr);
  for (const auto& [index, first] : signals)
    if (IsRouteIntact(first, type)) SetSignalOpen(o_base(RecordAtIndex(index)), true);
}
