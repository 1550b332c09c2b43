// Routes that start at a button: the held route button of a station whose
// "=" buttons are held, group buttons that switch a group of route buttons
// on, and the departure routes that continue a route, reached through the
// "_" twin of its button.
#include <algorithm>

#include "ButtonNames.h"
#include "RouteStore.h"
#include "Se/Adjacency.h"
#include "Se/ObjectTable.h"
#include "Se/Signals.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/HeldButtons.h"
#include "interlocking/RouteRequestSetup.h"
#include "interlocking/Routes.h"
#include "qzlib/error.h"

using namespace routestore;

namespace {

// This is the state of the "route_can" lamp in which a press of a held route button cancels a
// route instead of setting one.
constexpr uint8_t kCancelMode = 129;

// The button's members in BUTN_BR_SET are link records, and the route is each link's owner in
// ROUTE_BR_SET. The set's order is kept, and callers that stop at the first match depend on it.
std::vector<recstore::DbAddr> RoutesOfButton(recstore::DbAddr button) {
  std::vector<recstore::DbAddr> routes;
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button))
    if (const recstore::DbAddr route = Owner(recstore::ROUTE_BR_SET, link); route != 0) routes.push_back(route);
  return routes;
}

// The element at the button's cell of the given type and nature; none is
// an empty element.
o_base ElementAtButton(const ButtonRecord& button, int type, int nature) {
  if (button.Empty() || !button.Station) return o_base();
  return o_base(*button.Station, button.Image.BUTTON_X, button.Image.BUTTON_Y, type, nature);
}

// A new request of the button's station for the route, stage 3.
RouteRequest& AppendRequest(const std::string& buttonName, recstore::DbAddr route) {
  // The request's button code is the name's last character, taken as unsigned so that codes above
  // 127 do not turn negative. The returned reference holds only until the list next grows or loses
  // this entry.
  RouteRequest r;
  RouteRequestInit(r, buttonName.empty() ? 0 : static_cast<unsigned char>(buttonName.back()), false);
  r.stage = 3;
  r.buttons = 1;
  r.route = route;
  RouteRequestList().push_back(std::move(r));
  return RouteRequestList().back();
}

// The route-setting lamp of the route's first signal goes on.
void LightFirstSignalLamp(recstore::DbAddr route, int station) {
  recstore::DbAddr signal = 0;
  RouteTypeAndFirstSignal(route, &signal);
  recstore::ObjRec image{};
  // The name may fill OBJNAME without an end zero, hence the bounded length below.
  if (!ReadObjectRecord(signal, image)) return;
  const int lamp = SignalRouteLampIndex(std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME)), nullptr);
  if (lamp >= 0) SetObjectStateByName(RouteSettingLampName(lamp, station), 1);
}

// Tries the last request of the list: set, it leaves the list; its
// switches still being thrown, it stays with the lamp of its first signal
// lit; otherwise it is dropped. True when set or staying.
bool TryLastRequest() {
  // The list must not be empty, so this is called straight after AppendRequest.
  std::vector<RouteRequest>& list = RouteRequestList();
  const int32_t index = static_cast<int32_t>(list.size() - 1);
  RouteRequest& request = list.back();
  if (TrySetRoute(&request, nullptr, true) == 0) {
    RemoveRouteRequest(index);
    return true;
  }
  // AppendRequest starts at stage 3, so a failed try that left the request at 3 or 4 is dropped,
  // while one that reached 5 stays in the list.
  if (request.stage > 4) {
    LightFirstSignalLamp(request.route, request.station);
    return true;
  }
  list.pop_back();
  return false;
}

// Whether the signal of the button (its name without the first character)
// shows open; a button without such a signal is logged and counts as open,
// so that nothing is set through it.
bool ButtonSignalOpen(const std::string& buttonName) {
  recstore::ObjRec image{};
  const recstore::DbAddr signal = buttonName.size() > 1 ? FindObjectByName(buttonName.substr(1), &image) : 0;
  if (signal == 0 || image.OBJ_NATURE != 2 || (image.OBJTYPE != 6 && image.OBJTYPE != 7 && image.OBJTYPE != 8)) {
    LogError("При кнопке %s нет светофора для маршрута отправления", buttonName.c_str());
    return true;
  }
  // A signal of type 8 shows open as 129, types 6 and 7 as 1.
  return StateAt(image.HARD_POS) == (image.OBJTYPE == 8 ? 129 : 1);
}

}  // namespace

// For example "%N1" gives "%_N1". A name that already has a "_" anywhere comes back unchanged, so
// looking up the twin of a twin finds the same button.
std::string ButtonTwinName(const std::string& name) {
  if (name.empty() || name.find('_') != std::string::npos) return name;
  return name.substr(0, 1) + "_" + name.substr(1);
}

recstore::DbAddr ButtonOfElement(recstore::DbAddr element) {
  recstore::ObjRec image{};
  if (!ReadObjectRecord(element, image)) return 0;
  // The element's nature picks the button's first character: an element "N1" of nature 2 is looked
  // up as "=N1". Other natures have no button and give 0.
  const char* prefix = image.OBJ_NATURE == 1 ? "?" : image.OBJ_NATURE == 2 ? "=" : image.OBJ_NATURE == 4 ? "+" : nullptr;
  if (!prefix) return 0;
  const std::string name = prefix + std::string(image.OBJNAME, strnlen(image.OBJNAME, sizeof image.OBJNAME));
  return ButtonRecord::FindByName(name, true).Address;
}

void SetOutOfCourseBellLamp(int station, bool on) {
  // One station code can cover several station numbers. The first number that has a bell lamp is
  // served and the rest are left alone.
  for (const uint8_t number : StationNumbersOfCode(StationCodeByIndex(station))) {
    recstore::ObjRec image{};
    if (FindObjectRecordByName(buttonnames::WithSuffix("ooc_bell", number), &image) == 0) continue;
    SetObjectState(image.HARD_POS, on ? 1 : 0);
    return;
  }
}

recstore::DbAddr GroupRouteOfButton(recstore::DbAddr button) {
  // A group route has at least two buttons and no members in ROUTE_OR_SET. SetRouteWithDeparture
  // and DepartureRouteFor skip routes without such members, so a group route is never set as a
  // path.
  for (const recstore::DbAddr route : RoutesOfButton(button))
    if (RouteButtons(route).size() > 1 && Members(recstore::ROUTE_OR_SET, route).empty()) return route;
  return 0;
}

bool GroupLampLit(recstore::DbAddr button) {
  const recstore::DbAddr group = GroupRouteOfButton(button);
  // The group's state is kept on the first button of its route, not on the button asked about.
  return group != 0 && ObjectStateByName(ButtonName(RouteButtonAt(group, 1))) != 0;
}

void HeldRouteButtonAction(const std::string& name, int press) {
  if (name.empty()) return;
  const int station = static_cast<unsigned char>(name.back());
  const std::string cancelLamp = buttonnames::WithSuffix("route_can", static_cast<unsigned char>(station));
  HeldButtonList& held = HeldButtonList::Instance();
  if (press == 0) {
    // In cancel mode the press did not light the route-setting lamp, so the release leaves that
    // lamp alone.
    if (ObjectStateByName(cancelLamp) != kCancelMode) RouteSettingLampOff(station);
    SetObjectStateByName(name, 0);
    held.Remove(name);
    return;
  }
  held.Add(name, StationCodeByIndex(station));
  if (ObjectStateByName(cancelLamp) == kCancelMode) {
    SetObjectStateByName(name, 1);
    recstore::DbAddr signal = 0;
    // The signal stays 0 when the button starts no route, and then nothing is cancelled although
    // the button shows pressed.
    RouteTypeAndFirstSignal(RouteStartingAtButton(name), &signal);
    o_base element(signal);
    if (signal != 0 && IsClassifiable(element)) {
      ClassifyObject(element);
      if (SignalIsOpen(element)) CancelRouteFromSignal(name);
    }
    return;
  }
  recstore::ObjRec image{};
  // A button that already shows 1 stops here, so a repeated press does not start setting the route
  // again.
  if (FindObjectRecordByName(name, &image) != 0 && StateAt(image.HARD_POS) == 1) return;
  RouteSettingLampOn(name);
  SetObjectStateByName(name, 1);
  const recstore::DbAddr route = RouteStartingAtButton(name);
  recstore::DbAddr signal = 0;
  const int type = RouteTypeAndFirstSignal(route, &signal);
  // The lamps are already lit at this point: a button without a route of type 6 or 7 still shows
  // as pressed, but sets nothing.
  if (route == 0 || (type != 6 && type != 7)) return;
  if (RouteOfClosedSignal(signal) != 0) SetLampStateByName(cancelLamp, 0);
  SetSignalRoute(name, route, 1);
}

// Finds the route that continues the given one: its first signal must belong to the given route's
// last section and have the section beyond as the second of its track sections. The match is
// remembered with the twin button, or with the route's own first button when there is no twin, for
// DepartureRouteOfButton to find later.
recstore::DbAddr DepartureRouteFor(recstore::DbAddr route) {
  recstore::DbAddr last = 0, beyond = 0;
  RouteEndAndBeyond(route, last, &beyond);
  if (beyond == 0) return 0;
  recstore::DbAddr button = RouteButtonAt(route, 1);
  const ButtonRecord twin = ButtonRecord::FindByName(ButtonTwinName(ButtonName(button)), true);
  if (!twin.Empty()) button = twin.Address;
  for (const recstore::DbAddr candidate : RoutesOfButton(button)) {
    if (Members(recstore::ROUTE_OR_SET, candidate).empty()) continue;
    recstore::DbAddr signal = 0;
    RouteTypeAndFirstSignal(candidate, &signal);
    if (signal == 0 || Owner(recstore::SLAVE_SET, signal) != last) continue;
    o_base element(signal);
    if (!IsClassifiable(element)) continue;
    ClassifyObject(element);
    if (o_sema(element).TrackSection().second != beyond) continue;
    DepartureRouteList().push_back({button, candidate});
    return candidate;
  }
  return 0;
}

// Tries three sources in turn: the remembered pair, the route that holds a section next to the
// button's track, and last the plain button's route. The last one is more than a lookup, since it
// can add a request and set a route.
recstore::DbAddr DepartureRouteOfButton(recstore::DbAddr button) {
  std::vector<DepartureRoute>& list = DepartureRouteList();
  const auto found = std::find_if(list.begin(), list.end(), [&](const DepartureRoute& d) { return d.button == button; });
  if (found != list.end()) return found->route;
  const ButtonRecord record = ButtonRecord::Load(button);
  const o_base track = ElementAtButton(record, 0, 1);
  if (track.Address() == 0) return 0;
  const NeighbourPair sides = AdjacencyNeighbours(track.Address());
  recstore::DbAddr taken = 0;
  for (const recstore::DbAddr side : {sides.first, sides.second}) {
    recstore::ObjRec image{};
    // Neighbours of type 1 are passed over, and the first other one decides even if no route holds
    // it.
    if (side != 0 && ReadObjectRecord(side, image) && image.OBJTYPE != 1) {
      taken = side;
      break;
    }
  }
  recstore::ObjRec image{};
  if (taken != 0 && ReadObjectRecord(taken, image) && image.OBJ_IN_ROUTE != 0)
    return DepartureRouteFor(RouteOfRecord(image.OBJ_IN_ROUTE));
  const std::string name = ButtonName(button);
  if (name.find('_') == std::string::npos || name.size() < 2) return 0;
  // Dropping the second character turns "%_N1" back into "%N1".
  const ButtonRecord plain = ButtonRecord::FindByName(name.substr(0, 1) + name.substr(2), true);
  return plain.Empty() ? 0 : SetRouteWithDeparture(plain.Address, false);
}

// With check set, nothing happens unless the group lamp is lit. The result is the departure route,
// so 0 can also mean that the first route was set but has no continuation.
recstore::DbAddr SetRouteWithDeparture(recstore::DbAddr button, bool check) {
  if (check && !GroupLampLit(button)) return 0;
  const std::string name = ButtonName(button);
  if (name.empty() || ButtonSignalOpen(name)) return 0;
  const ButtonRecord twin = ButtonRecord::FindByName(ButtonTwinName(name), true);
  if (!twin.Empty()) {
    // Anything but state 0 on the element at the twin's cell stops the setting before a request is
    // made.
    const o_base atTwin = ElementAtButton(twin, 0, 0);
    if (atTwin.Address() != 0 && StateAt(atTwin.HARD_POS) != 0) return 0;
  }
  for (const recstore::DbAddr route : RoutesOfButton(button)) {
    if (Members(recstore::ROUTE_OR_SET, route).empty()) continue;
    AppendRequest(name, route);
    // A route that cannot be set has already left the list, so the next one is tried. The first
    // that is set or waits for its switches ends the search.
    if (!TryLastRequest()) continue;
    // With a twin the departure route is only remembered, to be set from the twin. Without one it
    // is set at once from this button.
    return twin.Empty() ? SetDepartureRoute(button, false) : DepartureRouteFor(route);
  }
  return 0;
}

recstore::DbAddr SetDepartureRoute(recstore::DbAddr button, bool check) {
  if (check && !GroupLampLit(button)) return 0;
  const recstore::DbAddr departure = DepartureRouteOfButton(button);
  if (departure == 0) return 0;
  std::vector<DepartureRoute>& list = DepartureRouteList();
  // The pairs of this route go before the attempt, whatever its outcome, including those
  // remembered for other buttons. The address returned below tells which route was tried, not that
  // it was set.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const DepartureRoute& d) { return d.route == departure; }),
             list.end());
  AppendRequest(ButtonName(button), departure);
  TryLastRequest();
  return departure;
}

void RouteButtonAtSection(const std::string& name, recstore::DbAddr button) {
  // "%_N1" sets the departure route and "%N1" the route leading to it, both only while the group
  // lamp is lit.
  if (name.size() > 1 && name[1] == '_')
    SetDepartureRoute(button, true);
  else
    SetRouteWithDeparture(button, true);
}

void GroupRouteButton(const std::string& name, int press) {
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  if (button.Empty()) return;
  const recstore::DbAddr group = GroupRouteOfButton(button.Address);
  if (!AutoActionButtonCheck(name, press) || group == 0) return;
  const std::vector<recstore::DbAddr> members = RouteButtons(group);
  // One plain "%" member whose signal has an invitation index refuses the whole press or release,
  // so this runs before any lamp or switch changes.
  for (const recstore::DbAddr member : members) {
    const std::string memberName = ButtonName(member);
    if (memberName.size() > 1 && memberName[0] == '%' && memberName[1] != '_' &&
        InvitationSignalIndex(memberName.substr(1)) != 0)
      return;
  }
  SetLampStateByName(name, press != 0 ? 1 : 0);
  // Goes from the last button back and stops at the first name without "%": for G, %N1, %N2 it
  // handles %N2, then %N1, and ends at G.
  for (size_t i = members.size(); i-- > 0;) {
    const std::string memberName = ButtonName(members[i]);
    if (memberName.empty() || memberName[0] != '%') break;
    if (press == 0) {
      AutoActionButtonSwitchesOff(members[i]);
      continue;
    }
    AutoActionButtonSwitchesOn(members[i]);
    // A track that already shows 1 gets its route now. The lamp check is skipped because this
    // press is itself what switches the group on.
    const o_base track = ElementAtButton(ButtonRecord::Load(members[i]), 1, 1);
    if (track.Address() == 0 || StateAt(track.HARD_POS) != 1) continue;
    if (memberName.size() > 1 && memberName[1] == '_')
      SetDepartureRoute(members[i], false);
    else
      SetRouteWithDeparture(members[i], false);
  }
}
