// The manual cancel of a route: the operator marks elements of a set route
// with their "?" buttons (they blink and are listed in the station's route
// request), confirms with the station's "man_can" button, and 180 seconds
// later the marked elements are released. The "man_can" lamp shows the
// stages: 0 idle, 129 marked and waiting for the confirmation, 1 running.
#include <algorithm>
#include <string>
#include <vector>

#include "ButtonNames.h"
#include "interlocking/InterlockingCommands.h"
#include "RouteStore.h"
#include "Se/Adjacency.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/Blocks.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/RouteRequestSetup.h"
#include "interlocking/Routes.h"

using buttonnames::StationOfName;
using buttonnames::WithSuffix;
using routestore::Owner;
using routestore::StateAt;

namespace {

constexpr int kManualCancelEvent = 9;
constexpr int32_t kManualCancelDelay = 180;
constexpr uint8_t kMarked = 129;

std::string MarkLampName(const o_base& element) { return "?" + element.FullName(); }

bool SameRoute(recstore::DbAddr a, recstore::DbAddr b) { return a != 0 && b != 0 && RouteOfRecord(a) == RouteOfRecord(b); }

// The station's request, made (and added to the list) when it has none.
RouteRequest& RequestOfStation(int station) {
  std::vector<RouteRequest>& list = RouteRequestList();
  const int32_t index = RequestIndexOfStation(station);
  if (index >= 0) return list[static_cast<size_t>(index)];
  RouteRequest request;
  RouteRequestInit(request, station, false);
  list.push_back(request);
  return list.back();
}

void AddOnce(std::vector<uint32_t>& list, recstore::DbAddr element) {
  if (std::find(list.begin(), list.end(), element) == list.end()) list.push_back(element);
}

// The claimed elements of the route lose their switches unless a track
// section still holds the route.
void ReleaseSwitchesUnlessHeld(recstore::DbAddr route) {
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (const RoutePair& pair : objects) {
    recstore::ObjRec image{};
    if (ReadObjectRecord(pair.object, image) && image.OBJ_NATURE == 1 && RouteOfRecord(image.OBJ_IN_ROUTE) == route)
      return;
  }
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (ReadObjectRecord(objects[i].object, image) && image.OBJ_NATURE == 4 && image.OBJ_IN_ROUTE != 0)
      ReleaseObjectClaim(objects[i].object, objects[i].routeObject, image);
  }
}

}  // namespace

bool MarkManualCancel(const std::string& name) {
  if (name.size() < 2) return false;
  recstore::ObjRec image{};
  const recstore::DbAddr element = FindObjectByName(name.substr(1), &image);
  if (element == 0) return false;
  const uint8_t state = StateAt(image.HARD_POS);
  if (state == 0 || image.OBJ_IN_ROUTE == 0) return false;
  const int station = StationOfName(name);
  const std::string lamp = WithSuffix("man_can", station);
  // A running manual cancel takes no further marks.
  if (ObjectStateByName(lamp) == 1) return false;
  ModelAccessScope access;
  WriteRouteEvent(station, kManualCancelEvent, 0, element);
  if (ObjectStateByName(lamp) == 0) SetLampStateByName(lamp, kMarked);
  std::vector<uint32_t>& list = RequestOfStation(station).manualCancel;
  // The name comes with a command: an element that is no track (a switch of
  // the route) has no neighbours to take, rather than stopping the program.
  const NeighbourPair pair = AdjacencyIsTrack(element) ? AdjacencyNeighbours(element) : NeighbourPair{};
  for (const recstore::DbAddr neighbour : {pair.first, pair.second}) {
    recstore::ObjRec next{};
    if (!ReadObjectRecord(neighbour, next) || Owner(recstore::SLAVE_SET, neighbour) == 0 ||
        !SameRoute(next.OBJ_IN_ROUTE, image.OBJ_IN_ROUTE))
      continue;
    const uint8_t was = StateAt(next.HARD_POS);
    if ((was & 0x80) != 0) continue;
    SetObjectState(next.HARD_POS, was == 2 ? 0x82 : 0x81);
    AddOnce(list, neighbour);
  }
  AddOnce(list, element);
  if (state == 2) RecheckRouteSignal(image.OBJ_IN_ROUTE);
  if (state == 1 || state == 2) SetObjectState(image.HARD_POS, static_cast<uint8_t>(state | 0x80));
  return true;
}

void StartManualCancel(int station) {
  const std::string lamp = WithSuffix("man_can", station);
  recstore::ObjRec image{};
  const recstore::DbAddr element = FindObjectRecordByName(lamp, &image);
  if (element == 0 || StateAt(image.HARD_POS) == 1) return;
  if (!RequestHasManualCancelList(RequestIndexOfStation(station))) return;
  ModelAccessScope access;
  WriteRouteEvent(station, kManualCancelEvent, 1, element);
  SetLampStateByName(lamp, 1);
  TimedCommandQueue::Instance().AddAfter(kManualCancelDelay, TimedCommandKind::ManualCancel, static_cast<int32_t>(element), 0);
}

int CompleteManualCancel(uint32_t address) {
  // The element comes from the timed-command queue, which a saved game
  // restores: anything but a station element is passed over.
  const o_base lamp(address);
  if (lamp.Address() == 0) return 0;
  ModelAccessScope access;
  const std::string name = lamp.FullName();
  SetLampStateByName(name, 0);
  const int station = StationOfName(name);
  const int32_t index = RequestIndexOfStation(station);
  if (!RequestHasManualCancelList(index)) return 0;
  std::vector<RouteRequest>& requests = RouteRequestList();
  const std::vector<uint32_t> listed = requests[static_cast<size_t>(index)].manualCancel;
  std::vector<recstore::DbAddr> claims;
  for (const uint32_t at : listed) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(at, image)) continue;
    const o_base element(at);
    if (image.OBJ_IN_ROUTE != 0) {
      const recstore::DbAddr route = RouteOfRecord(image.OBJ_IN_ROUTE);
      if (std::find(claims.begin(), claims.end(), route) == claims.end()) claims.push_back(route);
      recstore::DbAddr last = 0, beyond = 0;
      RouteEndAndBeyond(route, last, &beyond);
      if (at == last && beyond != 0) BlockTrainAtEnd(last, beyond, 0, 0);
      // A marked signal closes; a section blinking occupied stays occupied.
      if (image.OBJ_NATURE == 2) {
        o_base signal(at);
        if (IsClassifiable(signal)) {
          ClassifyObject(signal);
          SetSignalOpen(signal, false);
        }
      } else {
        SetObjectState(image.HARD_POS, StateAt(image.HARD_POS) == 0x81 ? 1 : 0);
      }
      std::vector<DoubleClaim>& doubles = DoubleClaimList();
      doubles.erase(std::remove_if(doubles.begin(), doubles.end(), [&](const DoubleClaim& d) { return d.element == at; }),
                    doubles.end());
      image.OBJ_IN_ROUTE = 0;
      routestore::WriteObject(at, image);
      ReleaseSwitchesOfSection(at);
    }
    SetLampStateByName(MarkLampName(element), 0);
  }
  RouteRequest& request = requests[static_cast<size_t>(index)];
  request.manualCancel.clear();
  for (const recstore::DbAddr route : claims) {
    ReleaseSwitchesUnlessHeld(route);
    CloseSignalsOfReleasedRoute(route);
  }
  WriteRouteEvent(request.station, kManualCancelEvent, 3, 0);
  if (request.stage < 2) requests.erase(requests.begin() + index);
  return 0;
}
