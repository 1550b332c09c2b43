// Route cancel from the signal that starts the route: the route's signals
// close at once, its sections and switches are released after a delay that
// depends on whether a train stands on the approach section (one running
// cancel of each delay class per station, shown by the class's lamp).
#include <string>
#include <vector>

#include "interlocking/InterlockingCommands.h"
#include "Se/Adjacency.h"
#include "Se/StationIdentity.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/Blocks.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/Routes.h"
#include "qzlib/error.h"
#include "ButtonNames.h"
#include "RouteStore.h"

using routestore::Owner;
using routestore::Read;
using routestore::StateAt;
using buttonnames::StationOfName;
using buttonnames::WithSuffix;

namespace {

struct CancelClass {
  const char* lamp;
  int32_t delay;
  TimedCommandKind kind;
};
// 0 approach free, 1 train route with the approach occupied, 2 shunting
// route with the approach occupied.
constexpr CancelClass kClasses[] = {{"route_can_c", 4, TimedCommandKind::RouteCancelFree},
                                    {"route_can_p", 180, TimedCommandKind::RouteCancelTrain},
                                    {"route_can_m", 60, TimedCommandKind::RouteCancelShunting}};

const CancelClass* ClassOfKind(TimedCommandKind kind) {
  for (const CancelClass& c : kClasses)
    if (c.kind == kind) return &c;
  return nullptr;
}

bool IsOccupiedTrack(recstore::DbAddr element) {
  const o_base e(element);
  return e.Address() != 0 && e.OBJ_NATURE == 1 && StateAt(e.HARD_POS) == 1;
}

// The approach section's neighbour on the signal's side: the one that a
// route starting at the signal claims (0 when neither does).
recstore::DbAddr SectionBeyondSignal(recstore::DbAddr approach, recstore::DbAddr signal) {
  const NeighbourPair pair = AdjacencyNeighbours(approach);
  for (const recstore::DbAddr neighbour : {pair.first, pair.second}) {
    const o_base section(neighbour);
    if (section.Address() == 0 || section.OBJ_IN_ROUTE == 0) continue;
    recstore::DbAddr first = 0;
    RouteTypeAndFirstSignal(RouteOfRecord(section.OBJ_IN_ROUTE), &first);
    if (first == signal) return neighbour;
  }
  return pair.first != 0 ? pair.first : pair.second;
}

// The signal and the route's signals close at once; the class's timed
// command releases the route later (at a station of 0 it touches no lamp).
void StartDelayedRelease(const o_base& signal, recstore::DbAddr route, const CancelClass& cls, int commandStation,
                         int eventStation) {
  SetSignalOpen(signal, false);
  SetRouteSignals(route, false);
  TimedCommandQueue::Instance().AddAfter(cls.delay, cls.kind, static_cast<int32_t>(route),
                                         static_cast<uint8_t>(commandStation));
  WriteRouteEvent(eventStation, 7, 3, route);
}

// A "~" command names its route through markup that a peer or a channel
// may send wrong: the command is refused with a log line, never fatal.
void RefuseTilde(const std::string& name, const char* why) {
  LogError("Отмена маршрута кнопкой %s отвергнута: %s", name.c_str(), why);
}

}  // namespace

void CancelRoute(recstore::DbAddr route, const std::string& name) {
  recstore::DbAddr signalAddress = 0;
  const int type = route != 0 ? RouteTypeAndFirstSignal(route, &signalAddress) : 0;
  if (signalAddress == 0) return;
  const recstore::DbAddr approach = Owner(recstore::SLAVE_SET, signalAddress);
  if (approach == 0) return;
  const o_base beyond(SectionBeyondSignal(approach, signalAddress));
  if (beyond.Address() == 0 || beyond.OBJ_IN_ROUTE == 0 || RouteTypeAndFirstSignal(beyond.OBJ_IN_ROUTE, nullptr) != type)
    return;
  const CancelClass& cls = !IsOccupiedTrack(approach) ? kClasses[0] : kClasses[type == 7 ? 1 : 2];
  const o_base signal(signalAddress);
  // The release goes to the route that holds the section beyond. Another
  // record of the same path (the auto-action button's) holds none of its
  // claims, and releasing it would leave the route claimed behind a closed
  // signal.
  const recstore::DbAddr held = RouteOfRecord(beyond.OBJ_IN_ROUTE);
  ModelAccessScope access;
  // A route cancelled by its mark is not set again by auto-action once it
  // is released.
  LeaveAutoAction(route);
  if (held != 0) LeaveAutoAction(held);
  StartDelayedRelease(signal, held != 0 ? held : route, cls, 0,
                      name.empty() ? signal.StationNumber() : StationOfName(name));
  if (!name.empty()) SetObjectStateByName(name, 1);
}

void CancelRouteByTilde(const std::string& name) {
  recstore::ObjRec own{};
  if (FindObjectRecordByName(name, &own) == 0 || StateAt(own.HARD_POS) == 1) return;
  const recstore::DbAddr route = RouteOfButton(name, 1);
  if (route == 0) return;
  // The route's last element that shows 1 marks the route to cancel; with
  // none marked the press changes nothing.
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    const o_base mark(objects[i].object);
    if (mark.Address() == 0 || StateAt(mark.HARD_POS) != 1) continue;
    const std::string markName = mark.FullName();
    if (ButtonRecord::FindByName(markName, true).Empty()) return RefuseTilde(name, "отмеченный элемент не кнопка");
    const recstore::DbAddr marked = RouteOfButton(markName, 1);
    if (marked == 0) return RefuseTilde(name, "у отмеченной кнопки нет маршрута");
    ModelAccessScope access;
    SetObjectState(mark.HARD_POS, 0);
    CancelRoute(marked, name);
    return;
  }
}

bool CancelRouteFromSignal(const std::string& name) {
  if (name.size() < 2) return false;
  const std::string signalName = name.substr(1);
  recstore::ObjRec image{};
  const recstore::DbAddr signalAddress = FindObjectByName(signalName, &image);
  if (signalAddress == 0) return false;
  const o_base signal(signalAddress);
  if ((signal.OBJTYPE != 7 && signal.OBJTYPE != 6) || StateAt(signal.HARD_POS) != 1) return false;
  const int station = StationOfName(name);
  const recstore::DbAddr approach = Owner(recstore::SLAVE_SET, signalAddress);
  if (approach == 0) {
    LogError("Светофор %s(ст. %d) не привязан к участку. Необходимо переразметить.", signalName.c_str(), station);
    return false;
  }
  const recstore::DbAddr beyond = SectionBeyondSignal(approach, signalAddress);
  const o_base beyondSection(beyond);
  if (beyondSection.Address() == 0 || beyondSection.OBJ_IN_ROUTE == 0) {
    SetLampStateByName(WithSuffix("route_can", station), 0);
    return false;
  }
  const recstore::DbAddr route = RouteOfRecord(beyondSection.OBJ_IN_ROUTE);
  // The route must start at the pressed button's signal: the names agree
  // but for the last character, and both name the same station.
  const std::string first = routestore::ButtonName(RouteButtonAt(route, 1));
  if (first.size() < 2 || first.size() != name.size() ||
      first.compare(1, first.size() - 2, name, 1, name.size() - 2) != 0 ||
      StationCodeByIndex(StationOfName(first)) != StationCodeByIndex(station))
    return false;
  const int32_t mode = StationRouteButtonMode(station);
  if (mode == 3) return false;
  const CancelClass& cls = !IsOccupiedTrack(approach) ? kClasses[0] : kClasses[signal.OBJTYPE == 7 ? 1 : 2];
  const std::string lamp = WithSuffix(cls.lamp, station);
  if (ObjectStateByName(lamp) != 0) return false;
  ModelAccessScope access;
  StartDelayedRelease(signal, route, cls, station, station);
  SetLampStateByName(lamp, 1);
  SetLampStateByName(WithSuffix("route_can", station), mode == 1 ? 1 : 0);
  return true;
}

int CompleteRouteCancel(TimedCommandKind kind, uint32_t route, int32_t station) {
  ModelAccessScope access;
  const CancelClass* cls = ClassOfKind(kind);
  if (cls == nullptr) return 0;
  if (station != 0) {
    SetLampStateByName(WithSuffix(cls->lamp, station), 0);
    if (StationRouteButtonMode(station) == 1) SetLampStateByName(WithSuffix("route_can", station), 0);
    // A manual cancel that holds an element of this route releases it.
    const int32_t request = RequestIndexOfStation(station);
    const recstore::DbAddr manual = FindObjectRecordByName(WithSuffix("man_can", station));
    if (manual != 0 && ObjectStateByName(WithSuffix("man_can", station)) != 0 && RequestHasManualCancelList(request))
      for (const uint32_t listed : RouteRequestList()[static_cast<size_t>(request)].manualCancel) {
        const o_base element(listed);
        if (element.Address() != 0 && element.OBJ_IN_ROUTE != 0 && RouteOfRecord(element.OBJ_IN_ROUTE) == route)
          return 0;
      }
  }
  // A route without track sections (a timed command of a route that no
  // longer exists) releases nothing.
  bool reachedEnd = true, anySection = false;
  for (const RoutePair& pair : RouteObjects(route)) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(pair.object, image)) continue;
    if (image.OBJ_NATURE == 1) {
      anySection = true;
      if (image.OBJ_IN_ROUTE == 0) {
        reachedEnd = false;
        break;
      }
      ReleaseObjectClaim(pair.object, route, image);
      if (image.OBJ_IN_ROUTE == 0) {
        const uint8_t state = StateAt(image.HARD_POS);
        if (state == 1) SetObjectState(image.HARD_POS, 1);
        else if (state == 2) SetObjectState(image.HARD_POS, 0);
      }
    } else if (image.OBJ_NATURE == 4 && image.OBJ_IN_ROUTE != 0) {
      ReleaseObjectClaim(pair.object, route, image);
    }
  }
  CloseSignalsOfReleasedRoute(route);
  if (!reachedEnd || !anySection) return 0;
  recstore::DbAddr last = 0, beyond = 0;
  RouteEndAndBeyond(route, last, &beyond);
  const o_base after(beyond);
  if (after.Address() != 0 && after.OBJ_NATURE == 1 && after.OBJTYPE == 1) BlockTrainAtEnd(last, beyond, 0, 0);
  return 0;
}
