#include "interlocking/RouteRequestSetup.h"

#include <cstring>
#include <vector>

#include "RouteStore.h"
#include "Se/StationIdentity.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

using routestore::Owner;
using routestore::TypeOf;

void RouteRequestInit(RouteRequest& request, int32_t station, bool flag) {
  // A default request is the fresh one: words 0 and 1 (no route, stage 1),
  // route type 7, no obstacle, empty lists.
  request = RouteRequest{};
  request.station = static_cast<uint8_t>(station);
  request.stationCode = StationCodeByIndex(station);
  request.noLock = flag ? 1 : 0;
}

void RouteRequestFreeTexts(RouteRequest& request) {
  std::vector<RoutePair>().swap(request.sections);
  std::vector<RoutePair>().swap(request.switches);
}

int32_t TrialSetRoute(const RouteRequest& request) {
  if (request.route == 0) return -1;
  {
    // The route may come from a peer: an address that is no route record
    // is an answer, not a stop.
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
    if (TypeOf(request.route) != recstore::ROUTE_REC) return -1;
  }
  // The try runs on a list of its own, never on the game's requests.
  std::vector<RouteRequest> trial{request};
  RouteRequest& copy = trial.front();
  copy.stage = 4;
  RouteRequestFreeTexts(copy);
  const int32_t result = TrySetRoute(&copy, nullptr, false);
  RouteRequestFreeTexts(copy);
  return result;
}

int32_t rpcsetRouteButton(int32_t route, char) {
  if (route == 0) return 0;
  const recstore::DbAddr asked = static_cast<recstore::DbAddr>(route);
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  if (TypeOf(asked) != recstore::ROUTE_REC) return 0;
  // The route's first element: the owner of its first object link.
  recstore::DbAddr link = 0;
  if (recstore::SetCurrentOwner(recstore::ROUTE_OR_SET, asked) != recstore::kOk ||
      recstore::FirstMember(recstore::ROUTE_OR_SET) != recstore::kOk ||
      recstore::GetCurrentMember(recstore::ROUTE_OR_SET, &link) != recstore::kOk)
    return 0;
  recstore::ObjRec first{};
  if (!routestore::Read(Owner(recstore::OBJ_OR_SET, link), first) || first.OBJ_IN_ROUTE == 0) return 0;
  return RouteOfRecord(first.OBJ_IN_ROUTE) == asked ? 1 : 0;
}

RouteRequest RouteRequestFromImage(const RouteRequestImage& image) {
  RouteRequest request;
  request.obstacle[0] = image.obstacle1;
  request.obstacleState[0] = image.obstacleState1;
  request.obstacle[1] = image.obstacle2;
  request.obstacleState[1] = image.obstacleState2;
  request.route = image.route;
  request.stage = image.stage;
  request.routeType = image.routeType;
  request.noLock = image.noLock;
  request.station = image.station;
  request.stationCode = image.stationCode;
  request.signalIndex = image.signalIndex;
  request.buttons = image.buttons;
  return request;
}

int32_t rpcgetRouteButtons(int32_t size, char* data) {
  if (size != static_cast<int32_t>(sizeof(RouteRequestImage)) || data == nullptr) return 0;
  RouteRequestImage image;
  std::memcpy(&image, data, sizeof image);
  return TrialSetRoute(RouteRequestFromImage(image));
}
