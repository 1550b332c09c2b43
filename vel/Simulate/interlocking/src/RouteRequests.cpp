// Route requests: the entry of a route button by button, the per-second
// retry of waiting requests, the routes under auto-action that set again
// once their train has gone, the removal of a request and the setting of
// one route at once for the rest of the program.
#include <algorithm>

#include "ButtonNames.h"
#include "interlocking/InterlockingCommands.h"
#include "RouteStore.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRequestSetup.h"
#include "interlocking/Routes.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "qzlib/GameSlots.h"

using namespace routestore;

namespace {

// What this file keeps of the game in hand.
struct RouteRequestState {
  // Requests still being entered or waiting for a retry. Functions here address them by index or
  // reference, and an append or erase invalidates both, so nothing may touch a held reference
  // after a request has been removed.
  std::vector<RouteRequest> requests;
  std::vector<RouteRequest> autoActions;
  // Switch records at the ends of routes under auto-action. It must be sorted before a removal,
  // which searches by bisection, and it may hold the same address more than once, one entry for
  // each addition.
  std::vector<uint32_t> autoActionSwitches;
  // Both cursors are advanced modulo the current list size before use, so a value left over from a
  // longer list still lands in range: cursor 4 with two entries left gives (4 + 1) % 2 = 1.
  uint32_t retryCursor = 0;
  uint32_t checkCursor = 0;
};
constinit const GameSlot<RouteRequestState> kRouteRequestStateSlot("route requests");
RouteRequestState& Game() { return *kRouteRequestStateSlot; }

// Event codes. With kEventRoute the flags tell what happened: 1 when a request is dropped or a
// pending cancellation is withdrawn, 2 when the last button has been entered. With
// kEventAutoAction the flag is 1 for a press and 0 for a release.
constexpr int kEventRoute = 7;
constexpr int kEventAutoAction = 10;
// More routes than this holding the elements of one route is a damaged markup.
constexpr size_t kHolderLimit = 30;

// The context is inverted on its way in: context 0 gives noLock 1, and another value gives noLock
// 0, which lets RemoveRouteRequest lock the route and open its signals.
RouteRequest NewRequest(int station, int32_t stage, int32_t context) {
  RouteRequest r;
  RouteRequestInit(r, station, context == 0);
  r.stage = stage;
  return r;
}

}  // namespace

void WriteRouteEvent(int station, int code, uint32_t flags, uint32_t value) {
  EventBody body = MakeEventBody(kEventCommand, code);
  body.flags = flags;
  body.value = static_cast<int32_t>(value);
  SetEventStation(body, station);
  EventPro::Instance().Add(body);
}

void RouteRequest::RememberObstacle(int32_t index) { RememberObstacle(index, StateAt(index)); }

// Index 0 marks a free slot, so the first free one is taken. When both are in use the first is
// overwritten: with 5 and 9 held, a new 12 leaves 12 and 9. The state is kept beside the index
// because Ready and FirstObstacle compare it with the present one.
void RouteRequest::RememberObstacle(int32_t index, uint8_t state) {
  const int slot = obstacle[0] == 0 ? 0 : obstacle[1] == 0 ? 1 : 0;
  obstacle[slot] = index;
  obstacleState[slot] = state;
}

// A request is worth another try when it has no obstacle, or when at least one obstacle has left
// its remembered state, whichever way it changed. A true answer also empties both slots, so a
// second call at once returns true again, and a caller that tries and fails has to remember the
// new obstacle itself.
bool RouteRequest::Ready() {
  bool ready = obstacle[0] == 0 && obstacle[1] == 0;
  for (int i = 0; i < 2 && !ready; ++i)
    if (obstacle[i] != 0 && StateAt(obstacle[i]) != obstacleState[i]) ready = true;
  if (ready) obstacle[0] = obstacle[1] = 0;
  return ready;
}

// Gives the record of the first obstacle that is still in its remembered state. One that has
// changed since no longer counts as blocking, and 0 means that neither slot holds such an
// obstacle.
recstore::DbAddr RouteRequest::FirstObstacle() const {
  for (int i = 0; i < 2; ++i)
    if (obstacle[i] != 0 && StateAt(obstacle[i]) == obstacleState[i])
      return RecordAtIndex(obstacle[i]);
  return 0;
}

// Takes full copies of the three lists, so that Restore can put them back after work that may
// alter them. The two cursors are not kept, since their modulo step copes with a list of another
// length.
KeptRouteLists::KeptRouteLists()
    : requests_(Game().requests), autoActions_(Game().autoActions), autoActionSwitches_(Game().autoActionSwitches) {}

bool KeptRouteLists::Changed() const {
  return Game().requests != requests_ || Game().autoActions != autoActions_ ||
         Game().autoActionSwitches != autoActionSwitches_;
}

// Assigns only when something differs. The assignment replaces the elements, so references into
// the live lists must not be held across this call.
void KeptRouteLists::Restore() const {
  if (!Changed()) return;
  Game().requests = requests_;
  Game().autoActions = autoActions_;
  Game().autoActionSwitches = autoActionSwitches_;
}

std::vector<RouteRequest>& RouteRequestList() { return Game().requests; }
std::vector<RouteRequest>& AutoActionList() { return Game().autoActions; }
std::vector<uint32_t>& AutoActionSwitchList() { return Game().autoActionSwitches; }

// The double claims and departure routes live in lists of their own but are emptied together with
// these, so that no entry outlives the requests it was made beside.
void ClearRouteLists() {
  Game().requests.clear();
  Game().autoActions.clear();
  Game().autoActionSwitches.clear();
  DoubleClaimList().clear();
  DepartureRouteList().clear();
  Game().retryCursor = Game().checkCursor = 0;
}

bool RouteRequestsExist() { return !Game().requests.empty(); }
bool SetRoutesExist() { return !Game().autoActions.empty(); }

// Returns -1 when no lamp is lit. At most one of the four should be lit at a station; with more,
// the failure is reported and the highest lit index is the one kept.
int RouteSettingLampIndex(int station) {
  int lit = 0, index = -1;
  for (int i = 0; i < 4; ++i)
    if (ObjectStateByName(RouteSettingLampName(i, station)) != 0) {
      ++lit;
      index = i;
    }
  if (lit > 1) SystemFailureFmt("Горят <%d> ламп задания маршрута!", lit);
  return index;
}

void RouteSettingLampOff(int station) {
  const int lamp = RouteSettingLampIndex(station);
  if (lamp >= 0) SetObjectStateByName(RouteSettingLampName(lamp, station), 0);
}

// Ends a request without setting its route. A request that has no route yet is left untouched. The
// event and the lamps come first because they read the request, which is gone or replaced
// afterwards.
void DropRouteRequest(int32_t index, bool log) {
  if (index < 0 || static_cast<size_t>(index) >= Game().requests.size()) return;
  RouteRequest& request = Game().requests[static_cast<size_t>(index)];
  if (request.route == 0) return;
  if (log) WriteRouteEvent(request.station, kEventRoute, 1, request.route);
  if (StationRouteButtonMode(request.station) != 1) RouteSettingLampOff(request.station);
  for (const recstore::DbAddr button : RouteButtons(request.route)) SetObjectStateByName(ButtonName(button), 0);
  // A request with manual cancel data is not erased: its place in the list is kept and it goes
  // back to stage 1 with that data moved over.
  if (request.manualCancel.empty()) {
    RouteRequestFreeTexts(request);
    Game().requests.erase(Game().requests.begin() + index);
    return;
  }
  // NewRequest turns context 0 into noLock 1, so the flag is passed inverted to come out
  // unchanged: noLock 1 becomes context 0 and then noLock 1 again.
  RouteRequest fresh = NewRequest(request.station, 1, request.noLock != 0 ? 0 : 1);
  fresh.stationCode = request.stationCode;
  fresh.manualCancel = std::move(request.manualCancel);
  request = std::move(fresh);
}

// The finish for a route that has been tried with success. Locking and opening must come before
// the drop, because the drop erases or resets the request that LockAndOpenRoute works on. Button
// mode 3 and a noLock request skip that step and are only dropped.
bool RemoveRouteRequest(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Game().requests.size()) return false;
  RouteRequest& request = Game().requests[static_cast<size_t>(index)];
  if (StationRouteButtonMode(request.station) != 3 && request.noLock == 0) LockAndOpenRoute(request);
  DropRouteRequest(index, true);
  return true;
}

// The stage-2 press: the first route record of the button that continues
// the buttons entered so far, each earlier one's lamp lit.
static bool ContinueRequest(RouteRequest& request, const ButtonRecord& button) {
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button.Address)) {
    recstore::BrRec br{};
    // A candidate record must stand at the position now due, which equals the number of buttons
    // already entered, and the lamp of the button before it must be lit.
    if (!Read(link, br) || br.ORD_NUMBER != request.buttons || StateAt(br.HP_PREV_LAMP) == 0) continue;
    const recstore::DbAddr route = Owner(recstore::ROUTE_BR_SET, link);
    const std::vector<recstore::DbAddr> links = Members(recstore::ROUTE_BR_SET, route);
    const auto at = std::find(links.begin(), links.end(), link);
    if (at == links.end()) continue;
    // The same button can belong to several routes, so the lamps recorded before this position are
    // checked too. Number 0 is passed over because its HP_PREV_LAMP does not belong to an earlier
    // button; it holds the lamp of the last one.
    bool earlierLit = true;
    for (auto it = links.begin(); it != at && earlierLit; ++it) {
      recstore::BrRec earlier{};
      Read(*it, earlier);
      if (earlier.ORD_NUMBER != 0 && StateAt(earlier.HP_PREV_LAMP) == 0) earlierLit = false;
    }
    if (!earlierLit) continue;
    request.route = route;
    recstore::BrRec lit{};
    // The lamp of a button is stored in the record that follows it, and that of the last button in
    // the first record. For a route with records 0, 1 and 2, the second press lights the lamp
    // named in record 2 and returns false; the third lights the one named in record 0 and returns
    // true.
    const bool last = at + 1 == links.end();
    Read(last ? links.front() : *(at + 1), lit);
    ModelMemory& memory = ModelMemory::Instance();
    if (lit.HP_PREV_LAMP >= 1 && memory.Contains(lit.HP_PREV_LAMP)) {
      memory.LiveView()[static_cast<size_t>(lit.HP_PREV_LAMP)] = 0x81;
      PassStateToLayout(lit.HP_PREV_LAMP, 0x81);
    }
    ++request.buttons;
    return last;
  }
  return false;
}

// Takes one button press. Index -1 starts a new request, another index continues that one. Stage 1
// picks the route by its first button, stage 2 follows the further buttons, and stage 3 means the
// entry is complete and the route can be tried. A press at a later stage does nothing.
void AddRouteButton(const std::string& name, int32_t index, int32_t context) {
  if (name.empty()) return;
  // The last character of a button name is its station. The cast keeps a byte above 127 positive,
  // for example 0xC0 as 192, where a signed char would give -64.
  const int station = static_cast<unsigned char>(name.back());
  if (index == -1) {
    Game().requests.push_back(NewRequest(station, 1, context));
    index = static_cast<int32_t>(Game().requests.size() - 1);
  }
  if (index < 0 || static_cast<size_t>(index) >= Game().requests.size()) return;
  RouteRequest& request = Game().requests[static_cast<size_t>(index)];
  bool complete = false;
  if (request.stage == 1) {
    const recstore::DbAddr route = RouteOfButton(name, request.buttons);
    if (route == 0) return;
    if (RouteSettingLampIndex(station) >= 0) {
      LogError("Уже задается один маршрут, пытаемся задать второй на станции %d", station);
      return;
    }
    request.route = route;
    request.routeType = static_cast<int16_t>(RouteSettingLampOn(ButtonName(RouteButtonAt(route, 1))));
    SetObjectStateByName(name, 0x81);
    // A route with a single button is complete at once. It is not tried here: it goes to stage 3
    // without an obstacle, so RetryRouteRequest takes it up on its turn.
    request.stage = RouteButtons(route).size() == 1 ? 3 : 2;
    request.buttons = 1;
    return;
  }
  if (request.stage != 2) return;
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  if (button.Empty()) return;
  complete = ContinueRequest(request, button);
  if (!complete) return;
  WriteRouteEvent(request.station, kEventRoute, 2, request.route);
  request.stage = 3;
  // The flag is taken again from the press that completes the entry, so the last button's context
  // decides about locking, not that of the first.
  request.noLock = context == 0 ? 1 : 0;
  EventBody event = MakeEventBody(kEventCommand, kEventRoute);
  event.value = static_cast<int32_t>(request.route);
  SetEventStation(event, request.station);
  // The result 0 means the route can be finished, a positive one is the index of the obstacle to
  // wait for, and a negative one leaves the request waiting with no obstacle added here. In button
  // mode 3 the request stays as TrySetRoute left it.
  const int32_t result = TrySetRoute(&request, &event, true);
  if (StationRouteButtonMode(request.station) == 3) return;
  if (result == 0)
    RemoveRouteRequest(index);
  else if (result > 0)
    request.RememberObstacle(result);
}

// Handles one request per call, in turn, so a blocked one does not hold up the rest. Requests
// still being entered (stage below 3) and those whose obstacles have not changed use up their turn
// without a try. True means a route was set and its request removed.
bool RetryRouteRequest() {
  if (Game().requests.empty()) return false;
  Game().retryCursor = (Game().retryCursor + 1) % static_cast<uint32_t>(Game().requests.size());
  RouteRequest& request = Game().requests[Game().retryCursor];
  if (request.stage < 3 || !request.Ready()) return false;
  if (TrySetRoute(&request, nullptr, true) != 0) return false;
  RemoveRouteRequest(static_cast<int32_t>(Game().retryCursor));
  return true;
}

// Tries one auto-action route per call, in turn. The entry stays in the list after success, which
// is what lets the route be set again later; only its obstacles and its section and switch lists
// are updated.
void CheckSetRoute() {
  if (Game().autoActions.empty()) return;
  Game().checkCursor = (Game().checkCursor + 1) % static_cast<uint32_t>(Game().autoActions.size());
  RouteRequest& entry = Game().autoActions[Game().checkCursor];
  // The try runs on a copy, so whatever TrySetRoute changes in the request does not reach the kept
  // entry, apart from the lists taken over below.
  RouteRequest copy = entry;
  if (!copy.Ready()) return;
  entry.obstacle[0] = entry.obstacle[1] = 0;
  // An empty section list marks an entry that has not been tried yet. The lists found by the first
  // try are kept, and later copies start with them already filled.
  const bool built = entry.sections.empty();
  const int32_t result = TrySetRoute(&copy, nullptr, true);
  if (built) {
    entry.sections = copy.sections;
    entry.switches = copy.switches;
  }
  if (result != 0) {
    if (result > 0) entry.RememberObstacle(result);
    return;
  }
  // Setting can succeed and locking still fail. Signals are opened only when LockRouteSections
  // agrees, and a nonzero index it reports is remembered, so the next try waits for that element
  // to change.
  int32_t last = 0;
  if (LockRouteSections(copy.sections, last)) OpenRouteSignals(entry.route);
  if (last != 0) entry.RememberObstacle(last);
}

// Walks back from the end of the route to its last section (nature 1) and checks the switches
// passed on the way. Only the low two bits of a state give the position: 0x81 & 3 is 1 and matches
// OR_STATE 1. A route without a section gives false.
bool RouteSwitchesUpToSection(recstore::DbAddr route) {
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image)) continue;
    if (image.OBJ_NATURE == 1) return true;
    recstore::OrRec link{};
    Read(objects[i].routeObject, link);
    if (image.OBJ_NATURE == 4 && (StateAt(image.HARD_POS) & 3) != link.OR_STATE) return false;
  }
  return false;
}

// Returns 1 when the signal was handled without a new route being needed, otherwise 0. A request
// in the middle of button entry (stage 2) blocks it. For nature 8 it opens nothing and only
// reports whether the state is 0.
int32_t ReopenSignal(const std::string& signalName, int32_t index) {
  if (index != -1 && index >= 0 && static_cast<size_t>(index) < Game().requests.size() &&
      Game().requests[static_cast<size_t>(index)].stage == 2)
    return 0;
  recstore::ObjRec image{};
  const recstore::DbAddr signal = FindObjectByName(signalName, &image);
  if (signal == 0) return 0;
  if (image.OBJ_NATURE == 8) return StateAt(image.HARD_POS) == 0 ? 1 : 0;
  const recstore::DbAddr route = RouteOfRecord(RouteOfClosedSignal(signal));
  if (route == 0) return 0;
  TimedCommandKind kind = RouteTypeAndFirstSignal(route, nullptr) == 7 ? TimedCommandKind::RouteCancelTrain
                                                                       : TimedCommandKind::RouteCancelShunting;
  // The owning object overrides the choice by route type: when its low state bit is 0, the
  // cancellation is looked for in the queue as RouteCancelFree. The kind must match the queued
  // one, since Remove searches by kind and route together.
  recstore::ObjRec master{};
  if (ReadObjectRecord(Owner(recstore::SLAVE_SET, signal), master) && (StateAt(master.HARD_POS) & 1) == 0)
    kind = TimedCommandKind::RouteCancelFree;
  // The event and the lamp are touched only if a cancellation was really waiting. The signal is
  // opened below in either case.
  if (TimedCommandQueue::Instance().Remove(kind, static_cast<int32_t>(route))) {
    const int station = static_cast<unsigned char>(signalName.back());
    WriteRouteEvent(station, kEventRoute, 1, route);
    const char* lamp = kind == TimedCommandKind::RouteCancelTrain      ? "route_can_p"
                       : kind == TimedCommandKind::RouteCancelShunting ? "route_can_m"
                                                                       : "route_can_c";
    SetLampStateByName(buttonnames::WithSuffix(lamp, static_cast<unsigned char>(station)), 0);
  }
  o_base element(signal);
  ClassifyObject(element);
  SetSignalOpen(element, true);
  return 1;
}

// Sets a route from the button of a signal, whose name is the button name without its first
// character. There is one attempt only: reopening the signal is tried first, then setting the
// route, and a request that fails is erased instead of waiting for a retry.
void SetSignalRoute(const std::string& buttonName, recstore::DbAddr route, int32_t context) {
  recstore::ObjRec signal{};
  const std::string signalName = buttonName.size() > 1 ? buttonName.substr(1) : std::string();
  if (SignalRouteLampIndex(signalName, &signal) < 0) {
    Mprintf("При кнопке %s нет светофора!", buttonName.c_str());
    return;
  }
  RouteRequest request = NewRequest(static_cast<unsigned char>(buttonName.back()), 3, context);
  request.buttons = 1;
  request.routeType = signal.OBJTYPE;
  request.route = route;
  Game().requests.push_back(std::move(request));
  const int32_t index = static_cast<int32_t>(Game().requests.size() - 1);
  if (ReopenSignal(signalName, -1) != 0) {
    Game().requests.erase(Game().requests.begin() + index);
    return;
  }
  if (TrySetRoute(&Game().requests[static_cast<size_t>(index)], nullptr, true) == 0)
    RemoveRouteRequest(index);
  else
    Game().requests.erase(Game().requests.begin() + index);
}

// Auto-action.

namespace {

// Appends or removes the switches at the end of the route.
void AutoActionSwitchesOf(recstore::DbAddr route, bool add) {
  if (route == 0) SystemFailureAt("A", "sim_rt_y", __LINE__);
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image) || image.OBJ_NATURE != 4) break;
    if (add) {
      Game().autoActionSwitches.push_back(objects[i].object);
    } else {
      auto at = std::lower_bound(Game().autoActionSwitches.begin(), Game().autoActionSwitches.end(), objects[i].object);
      if (at != Game().autoActionSwitches.end() && *at == objects[i].object) Game().autoActionSwitches.erase(at);
      if (Game().autoActionSwitches.empty()) break;
    }
  }
}

// True when the sections and switches of the route are held by some route and the switches stand
// as the route needs them. The holders may be routes other than the one asked about; they are
// merged into the collected list, which must come in sorted and stays sorted without duplicates.
bool IsRouteFullySet(recstore::DbAddr route, std::vector<recstore::DbAddr>& collected) {
  std::vector<recstore::DbAddr> holders;
  const std::vector<RoutePair> objects = RouteObjects(route);
  for (size_t i = objects.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(objects[i].object, image)) return false;
    recstore::OrRec link{};
    Read(objects[i].routeObject, link);
    if (image.OBJ_NATURE == 1) {
      if (image.OBJ_IN_ROUTE == 0) return false;
    } else if (image.OBJ_NATURE == 4) {
      if ((StateAt(image.HARD_POS) & 3) != link.OR_STATE || image.OBJ_IN_ROUTE == 0) return false;
    } else {
      SystemFailureAt("A", "sim_rt_y", __LINE__);
    }
    const recstore::DbAddr holder = RouteOfRecord(image.OBJ_IN_ROUTE);
    // Neighbouring elements mostly share a holder, so only a change of holder adds an entry. The
    // limit therefore counts changes along the route, and a holder met again after another one
    // counts twice.
    if (holders.empty() || holders.back() != holder) {
      if (holders.size() == kHolderLimit) SystemFailureAt("A", "sim_rt_y", __LINE__);
      holders.push_back(holder);
    }
  }
  // Merging waits until the whole route has passed, so a route that fails part way adds nothing to
  // the collected list.
  for (const recstore::DbAddr h : holders)
    if (!std::binary_search(collected.begin(), collected.end(), h))
      collected.insert(std::lower_bound(collected.begin(), collected.end(), h), h);
  return true;
}

// A route already in the list is skipped before its switches are appended, so a repeat does not
// add them twice. The new entry starts at stage 3, with no buttons to enter. Sorting the switches
// is left to the caller.
void AutoActionAdd(recstore::DbAddr route) {
  if (std::any_of(Game().autoActions.begin(), Game().autoActions.end(), [&](const RouteRequest& r) { return r.route == route; }))
    return;
  AutoActionSwitchesOf(route, true);
  RouteRequest entry;
  entry.stage = 3;
  entry.route = route;
  recstore::DbAddr signal = 0;
  RouteTypeAndFirstSignal(route, &signal);
  entry.signalIndex = signal != 0 ? IndexOf(signal) : 0;
  Game().autoActions.push_back(std::move(entry));
}

void AutoActionRemove(recstore::DbAddr route) {
  AutoActionSwitchesOf(route, false);
  auto at = std::find_if(Game().autoActions.begin(), Game().autoActions.end(), [&](const RouteRequest& r) { return r.route == route; });
  if (at != Game().autoActions.end()) Game().autoActions.erase(at);
}

void ButtonRouteSwitches(recstore::DbAddr button, bool add) {
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button))
    AutoActionSwitchesOf(Owner(recstore::ROUTE_BR_SET, link), add);
  if (add) std::sort(Game().autoActionSwitches.begin(), Game().autoActionSwitches.end());
}

}  // namespace

void AutoActionButtonSwitchesOn(recstore::DbAddr button) { ButtonRouteSwitches(button, true); }
void LeaveAutoAction(recstore::DbAddr route) { AutoActionRemove(route); }
void AutoActionButtonSwitchesOff(recstore::DbAddr button) { ButtonRouteSwitches(button, false); }

// True when the press would change the button's state, so a press on a button already at 1 gives
// false. The event is written before that comparison and so records a press without effect as
// well.
bool AutoActionButtonCheck(const std::string& name, int press) {
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  if (button.Empty() || Members(recstore::BUTN_BR_SET, button.Address).empty()) return false;
  WriteRouteEvent(static_cast<unsigned char>(name.back()), kEventAutoAction, press != 0 ? 1 : 0, button.Address);
  return ObjectStateByName(name) != (press != 0 ? 1 : 0);
}

void AutoActionButton(const std::string& name, int press) {
  if (!AutoActionButtonCheck(name, press)) return;
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  // Every route of the button must be fully set before anything changes; one that is not leaves
  // the lists and the lamp as they were. What is then added or removed are the routes holding the
  // elements, not necessarily the button's own.
  std::vector<recstore::DbAddr> collected;
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button.Address))
    if (!IsRouteFullySet(Owner(recstore::ROUTE_BR_SET, link), collected)) return;
  for (const recstore::DbAddr route : collected) {
    if (press != 0)
      AutoActionAdd(route);
    else
      AutoActionRemove(route);
  }
  // Additions were appended in route order; the sort restores the order that the bisection in
  // AutoActionSwitchesOf relies on.
  if (press != 0) std::sort(Game().autoActionSwitches.begin(), Game().autoActionSwitches.end());
  SetLampStateByName(name, press != 0 ? 1 : 0);
}

// Answers 8 for an address that is no route, 1 when the route can be set or only a test was asked
// for, 4 when its signal is already open with the switches in place, and 2 when something stands
// in the way. It adds nothing to the request list.
int SetRouteDirect(recstore::DbAddr route, int station, bool testOnly, recstore::DbAddr* blocking) {
  if (blocking) *blocking = 0;
  {
    // The address comes with a telecontrol command: one that is no record
    // is an answer, not a stop.
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
    if (route == 0 || TypeOf(route) != recstore::ROUTE_REC) return 8;
  }
  RouteRequest request = NewRequest(station, 3, 0);
  request.noLock = 1;
  request.buttons = 1;
  request.route = route;
  recstore::DbAddr signal = 0;
  request.routeType = static_cast<int16_t>(RouteTypeAndFirstSignal(route, &signal));
  int result = 1;
  if (!testOnly) {
    // The route's first signal, where it has one of a known kind: a route
    // from outside without it is tried as a route whose signal is closed,
    // never a stop.
    o_base element(signal);
    // An open signal means the route may already stand, so only its switches are compared. The
    // first one out of position turns the 4 into 2, and both the obstacle found for that switch
    // and the signal are remembered.
    if (signal != 0 && ClassifyFromOutside(element) && SignalIsOpen(element)) {
      result = 4;
      for (const RoutePair& p : RouteObjects(route)) {
        recstore::ObjRec image{};
        recstore::OrRec link{};
        if (!ReadObjectRecord(p.object, image) || (image.OBJ_NATURE & 4) == 0) continue;
        Read(p.routeObject, link);
        if ((StateAt(image.HARD_POS) & 3) == link.OR_STATE) continue;
        const int32_t obstacle = RouteSwitchNeeded(p.object, link.OR_STATE, request);
        if (obstacle != 0) request.RememberObstacle(obstacle);
        request.RememberObstacle(element.HARD_POS);
        result = 2;
        break;
      }
    } else {
      const int32_t obstacle = TrySetRoute(&request, nullptr, false);
      if (obstacle != 0) {
        if (obstacle > 0) request.RememberObstacle(obstacle);
        result = 2;
      }
    }
  }
  // The obstacle is looked up again by its state, so the caller can get result 2 together with a
  // blocking address of 0 when no remembered obstacle still holds.
  if (blocking) *blocking = request.FirstObstacle();
  return result;
}
