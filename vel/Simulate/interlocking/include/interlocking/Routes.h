#pragma once
// Routes: the route requests that button presses build, the routes under
// auto-action, the setting and locking of a route, and the services on the
// route markup of the record store (the claims that elements carry, the
// double-claim list, the departure routes).
//
// All run on the simulation's thread with the model lock held.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/EventPro.h"
#include "recstore/schema.h"

// One element of a route with the route-object record (OR__REC) that names
// it in the route.
struct RoutePair {
  recstore::DbAddr object = 0;
  recstore::DbAddr routeObject = 0;
  bool operator==(const RoutePair&) const = default;
};

// The image of a request as the saved game holds it: 47 bytes, packed.
#pragma pack(push, 1)
struct RouteRequestImage {
  int32_t obstacle1;
  uint8_t obstacleState1;
  int32_t obstacle2;
  uint8_t obstacleState2;
  uint32_t route;
  int32_t stage;
  int16_t routeType;
  int16_t noLock;
  uint8_t station;
  int32_t stationCode;
  uint32_t sectionList;
  uint32_t switchList;
  int32_t signalIndex;
  int32_t buttons;
  uint32_t manualCancelList;
};
#pragma pack(pop)
static_assert(sizeof(RouteRequestImage) == 47);

// A route request, and an entry of the auto-action list. The lists are the
// route's track sections and switches, from its end to its start; empty
// until the first try builds them.
struct RouteRequest {
  int32_t obstacle[2] = {0, 0};
  uint8_t obstacleState[2] = {0, 0};
  recstore::DbAddr route = 0;
  int32_t stage = 1;
  int16_t routeType = 7;
  int16_t noLock = 0;
  uint8_t station = 0;
  int32_t stationCode = 0;
  std::vector<RoutePair> sections;
  std::vector<RoutePair> switches;
  int32_t signalIndex = 0;
  int32_t buttons = 0;
  // The elements marked for a manual cancel with time delay.
  std::vector<uint32_t> manualCancel;

  // Remembers an element that blocks the request with its state now.
  void RememberObstacle(int32_t index);
  void RememberObstacle(int32_t index, uint8_t state);
  // Ready for another try (clears both slots when it is).
  bool Ready();
  // The record address of the first remembered element whose state has
  // not changed; 0 for none.
  recstore::DbAddr FirstObstacle() const;

  bool operator==(const RouteRequest&) const = default;
};

// The process-wide lists.
std::vector<RouteRequest>& RouteRequestList();
std::vector<RouteRequest>& AutoActionList();
// Switch record addresses, sorted.
std::vector<uint32_t>& AutoActionSwitchList();
// Forgets every request, auto-action route, double claim and departure
// route and resets the cursors (a new game).
void ClearRouteLists();

// The requests, the auto-action routes and their switches as they stand
// now, to tell later whether a command changed them and to put them back
// after its dry run (a request that a command adds only to try it and
// drop it again is no change).
class KeptRouteLists {
 public:
  KeptRouteLists();
  bool Changed() const;
  void Restore() const;

 private:
  std::vector<RouteRequest> requests_, autoActions_;
  std::vector<uint32_t> autoActionSwitches_;
};

// Route requests.
bool RemoveRouteRequest(int32_t index);
void DropRouteRequest(int32_t index, bool log);
int RouteSettingLampIndex(int station);
void RouteSettingLampOff(int station);
// 1 set (or tested), 2 an obstacle remains, 4 the signal is open and the
// switches stand, 8 no route.
int SetRouteDirect(recstore::DbAddr route, int station, bool testOnly, recstore::DbAddr* blocking);
void SetSignalRoute(const std::string& buttonName, recstore::DbAddr route, int32_t context);
bool RouteSwitchesUpToSection(recstore::DbAddr route);
void AutoActionButtonSwitchesOn(recstore::DbAddr button);
void AutoActionButtonSwitchesOff(recstore::DbAddr button);
// The route is no longer kept set by auto-action (its switches with it).
void LeaveAutoAction(recstore::DbAddr route);

// Route setting.
// The event record, when given, is written with the obstacle that a try
// finds (its state in bits 2 to 7 of the flags, its index as the object).
// Without `lock` it is the check alone: it answers the obstacle (0 none)
// and changes neither the request nor the model.
int32_t TrySetRoute(RouteRequest* request, EventBody* event, bool lock);
int32_t PositionAndLockRouteSwitches(RouteRequest& request, EventBody* event);
// The route's last track section and the element beyond its end (0: none).
void RouteEndAndBeyond(recstore::DbAddr route, recstore::DbAddr& last, recstore::DbAddr* beyond);
int32_t HaulMayEnterObstacle(recstore::DbAddr route);
int32_t HaulTrainAtEndObstacle(recstore::DbAddr route);
int32_t RouteSwitchPositionObstacle(const RouteRequest& request);
void OpenRouteSignals(recstore::DbAddr route);
void SetRouteSignals(recstore::DbAddr route, bool open);
int RouteTypeAndFirstSignal(recstore::DbAddr record, recstore::DbAddr* firstSignal);

// Route records.
recstore::DbAddr RouteOfRecord(recstore::DbAddr record);
recstore::DbAddr RouteOfButton(const std::string& name, int n);
// The route's elements in route order (from its start signal to its end).
std::vector<RoutePair> RouteObjects(recstore::DbAddr route);
// The route's buttons (BUTTON_REC) in order.
std::vector<recstore::DbAddr> RouteButtons(recstore::DbAddr route);
void ReleaseObjectClaim(recstore::DbAddr element, recstore::DbAddr claim, recstore::ObjRec& image);
void AddDoubleClaim(recstore::DbAddr element, recstore::DbAddr held, recstore::DbAddr waiting);
bool LockRouteSections(std::vector<RoutePair>& sections, int32_t& lastIndex);
int32_t SectionObstacle(const recstore::ObjRec& image, int32_t stage, const RouteRequest& request,
                        recstore::DbAddr ownClaim, recstore::DbAddr element);
int32_t LockAndOpenRoute(RouteRequest& request);
int32_t InvitationSignalIndex(const std::string& signalName);
int SignalRouteLampIndex(const std::string& signalName, recstore::ObjRec* image);
int RouteSettingLampOn(const std::string& buttonName);
int32_t SwitchSectionStateIndex(recstore::DbAddr element, const recstore::ObjRec* image);
bool IsSwitchFreeOfAutoAction(recstore::DbAddr sw);
recstore::DbAddr RouteStartingAtButton(const std::string& name);
// The auto-action button's record exists and belongs to a route (its event
// record is then written) and its element shows other than the press.
bool AutoActionButtonCheck(const std::string& name, int press);

// Routes from buttons: the "_" twin of a name (the name itself when it has
// a "_"), the button of an element ("?", "=" or "+" and its name), the
// group lamp of a button, and the departure routes.
std::string ButtonTwinName(const std::string& name);
recstore::DbAddr ButtonOfElement(recstore::DbAddr element);
bool GroupLampLit(recstore::DbAddr button);
// The "ooc_bell" lamp of the first station of the station's code that has one.
void SetOutOfCourseBellLamp(int station, bool on);
recstore::DbAddr DepartureRouteFor(recstore::DbAddr route);
recstore::DbAddr DepartureRouteOfButton(recstore::DbAddr button);
recstore::DbAddr SetRouteWithDeparture(recstore::DbAddr button, bool check);
recstore::DbAddr SetDepartureRoute(recstore::DbAddr button, bool check);
// A train occupied the section in whose cell the button lies.
void RouteButtonAtSection(const std::string& name, recstore::DbAddr button);

// The double-claim entries: element, the claim it has, the claim waiting.
struct DoubleClaim {
  uint32_t element = 0, held = 0, waiting = 0;
};
std::vector<DoubleClaim>& DoubleClaimList();
// The departure routes found through a button: button, route.
struct DepartureRoute {
  uint32_t button = 0, route = 0;
};
std::vector<DepartureRoute>& DepartureRouteList();

// The saved blocks and their names. A restore refuses a damaged block with
// the message kSavedGameRefusal and leaves the lists as they were.
inline constexpr const char* kRequestsBlockName = "Блок текущих задаваемых маршрутов";
inline constexpr const char* kAutoActionBlockName = "Вектор маршрутов АД";
inline constexpr const char* kAutoActionSwitchesBlockName = "Вектор стрелок, участвующих в АД";
inline constexpr const char* kDoubleClaimsBlockName = "Вектор объектов в двух маршрутах";
inline constexpr const char* kDeparturesBlockName = "вектор маршрутов отправления";
inline constexpr const char* kManualCancelBlockName = "Блок элементов искусственной разделки";
inline constexpr const char* kSavedGameRefusal = "Ошибка при загрузке сохраненной игры";
std::string SaveRequestBlock(const std::vector<RouteRequest>& list);
bool RestoreRequestBlock(std::string_view block, std::vector<RouteRequest>& list, std::string& error);
std::string SaveAddressBlock(const std::vector<uint32_t>& list);
bool RestoreAddressBlock(std::string_view block, std::vector<uint32_t>& list, std::string& error);
std::string SaveDoubleClaimBlock();
bool RestoreDoubleClaimBlock(std::string_view block, std::string& error);
std::string SaveDepartureBlock();
bool RestoreDepartureBlock(std::string_view block, std::string& error);

// Route setting's throw of a switch into its route position (0 started or
// not needed, else the blocking index); a section that blocks the throw is
// remembered in the request. The block system's answers for a haul beyond a
// route's end are the block's (interlocking/Blocks.h). Of another concern:
// the route that a closed signal leads.
int32_t RouteSwitchNeeded(recstore::DbAddr sw, int position, RouteRequest& request);
recstore::DbAddr RouteOfClosedSignal(recstore::DbAddr signal);
// Recomputes the state of the station object that is the current OBJ_REC
// at `object` and of the routes that depend on it.
void RouteLogicUpdateObject(recstore::DbAddr object);
