// The route markup of the record store: which route a record belongs to,
// the buttons and elements of a route, the claims that elements carry with
// the double-claim list, the locking of a route's sections, and the lamps
// and tests that route setting asks of a signal.
#include <algorithm>
#include <cstring>
#include <utility>

#include "ButtonNames.h"
#include "RouteStore.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Blocks.h"
#include "interlocking/Routes.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace routestore {

// Collects the addresses before returning them, so callers can make other records current while
// they loop, as RouteObjects does through Owner. A null or unusable owner gives an empty list, and
// a failed read in mid-walk returns what was gathered so far.
std::vector<recstore::DbAddr> Members(int set, recstore::DbAddr owner) {
  std::vector<recstore::DbAddr> out;
  if (owner == 0 || recstore::SetCurrentOwner(set, owner) != recstore::kOk) return out;
  for (int s = recstore::FirstMember(set); s == recstore::kOk; s = recstore::NextMember(set)) {
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentMember(set, &at) != recstore::kOk) break;
    out.push_back(at);
  }
  return out;
}

// Works by moving the store's current record: the member becomes current, then its owner, whose
// address is read back. Code that relies on the current record must set it again after this call.
// 0 means a null member, a failed lookup or no owner.
recstore::DbAddr Owner(int set, recstore::DbAddr member) {
  recstore::DbAddr owner = 0;
  if (member == 0 || recstore::SetCurrentRecord(member) != recstore::kOk) return 0;
  if (recstore::FindOwner(set) != recstore::kOk) return 0;
  recstore::GetCurrentRecord(&owner);
  return owner;
}

int TypeOf(recstore::DbAddr record) {
  int type = 0;
  if (record == 0 || recstore::SetCurrentRecord(record) != recstore::kOk) return 0;
  if (recstore::CurrentRecordType(&type) != recstore::kOk) return 0;
  return type;
}

// Index 0 and indexes outside the model memory read as 0, the same value as a free element, so a
// caller can't tell the two apart from the result.
uint8_t StateAt(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index >= 1 && memory.Contains(index) ? memory.LiveView()[static_cast<size_t>(index)] : 0;
}

recstore::DbAddr RecordAtIndex(int32_t index) {
  const std::vector<uint32_t>& addresses = std::as_const(ModelMemory::Instance()).RecordAddresses();
  return index >= 1 && static_cast<size_t>(index) < addresses.size() ? addresses[static_cast<size_t>(index)] : 0;
}

int32_t IndexOf(recstore::DbAddr object) {
  recstore::ObjRec image{};
  return ReadObjectRecord(object, image) ? image.HARD_POS : 0;
}

// Writes the whole record, not just the changed field. The image has to be freshly read, or older
// values in it overwrite newer ones.
bool WriteObject(recstore::DbAddr address, const recstore::ObjRec& image) {
  return recstore::SetCurrentRecord(address) == recstore::kOk && recstore::WriteRecord(image) == recstore::kOk;
}

std::string ButtonName(recstore::DbAddr button) {
  const ButtonRecord record = ButtonRecord::Load(button);
  if (record.Empty()) return {};
  // The length is bounded by the field size because a name that fills the field may have no
  // terminating zero.
  return std::string(record.Image.BUTTON_NAME, strnlen(record.Image.BUTTON_NAME, sizeof record.Image.BUTTON_NAME));
}

}  // namespace routestore

using namespace routestore;

namespace {

// What this file keeps of the game in hand.
struct RouteRecordGame {
  std::vector<DoubleClaim> doubleClaims;
  std::vector<DepartureRoute> departures;
};
constinit const GameSlot<RouteRecordGame> kRouteRecordGameSlot("route records");
RouteRecordGame& Game() { return *kRouteRecordGameSlot; }

// SignalRouteLampIndex computes the position in this array, so the order matters: object type 7
// adds 1 and an even EXTENT_WAY adds 2. A type 7 signal with an even EXTENT_WAY gets 3,
// "route_c_p".
constexpr const char* kSettingLamps[4] = {"route_n_m", "route_n_p", "route_c_m", "route_c_p"};

}  // namespace

std::vector<DoubleClaim>& DoubleClaimList() { return Game().doubleClaims; }
std::vector<DepartureRoute>& DepartureRouteList() { return Game().departures; }

std::string RouteSettingLampName(int lamp, int station) {
  return buttonnames::WithSuffix(kSettingLamps[lamp], static_cast<unsigned char>(station));
}

// Claims may be kept as a route-object link or as the route itself. Only a link is followed to its
// owner; a record of another type comes back unchanged, without a check that it is a route.
recstore::DbAddr RouteOfRecord(recstore::DbAddr record) {
  if (record == 0) return 0;
  if (TypeOf(record) != recstore::OR__REC) return record;
  return Owner(recstore::ROUTE_OR_SET, record);
}

std::vector<RoutePair> RouteObjects(recstore::DbAddr route) {
  std::vector<RoutePair> out;
  for (const recstore::DbAddr link : Members(recstore::ROUTE_OR_SET, route))
    out.push_back({Owner(recstore::OBJ_OR_SET, link), link});
  return out;
}

std::vector<recstore::DbAddr> RouteButtons(recstore::DbAddr route) {
  std::vector<recstore::DbAddr> out;
  for (const recstore::DbAddr link : Members(recstore::ROUTE_BR_SET, route))
    out.push_back(Owner(recstore::BUTN_BR_SET, link));
  return out;
}

// The number counts from 1, and anything below 2 means the first button: 3 reads buttons[2]. A
// number past the end gives 0.
recstore::DbAddr RouteButtonAt(recstore::DbAddr route, int n) {
  const std::vector<recstore::DbAddr> buttons = RouteButtons(route);
  const size_t at = n < 2 ? 0 : static_cast<size_t>(n - 1);
  return at < buttons.size() ? buttons[at] : 0;
}

recstore::DbAddr RouteOfButton(const std::string& name, int n) {
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  if (button.Empty()) return 0;
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button.Address)) {
    // For a name starting with "=", n selects the link with that ORD_NUMBER. For other names n is
    // ignored and the first link decides.
    if (!name.empty() && name[0] == '=') {
      recstore::BrRec br{};
      if (!Read(link, br) || br.ORD_NUMBER != n) continue;
    }
    return Owner(recstore::ROUTE_BR_SET, link);
  }
  return 0;
}

int RouteTypeAndFirstSignal(recstore::DbAddr record, recstore::DbAddr* firstSignal) {
  // Cleared before the lookup, so the caller's variable holds 0 rather than an old address when
  // there is no route.
  if (firstSignal) *firstSignal = 0;
  const recstore::DbAddr route = RouteOfRecord(record);
  if (route == 0) return 0;
  recstore::RouteRec image{};
  if (!Read(route, image)) SystemFailureAt("T", "sim_rt_y", 652);
  if (firstSignal) *firstSignal = image.SEMA_FIRST;
  return image.ROUTE_TYPE;
}

// The claim may be a link or a whole route; a route matches whichever of its links the element
// holds. The caller's image is updated as well as the record, so it can look at OBJ_IN_ROUTE
// afterwards to see whether another claim remains.
void ReleaseObjectClaim(recstore::DbAddr element, recstore::DbAddr claim, recstore::ObjRec& image) {
  const bool routeClaim = TypeOf(claim) == recstore::ROUTE_REC;
  auto same = [&](uint32_t held) { return routeClaim ? RouteOfRecord(held) == claim : held == claim; };
  auto entry = std::find_if(Game().doubleClaims.begin(), Game().doubleClaims.end(),
                            [&](const DoubleClaim& d) { return d.element == element; });
  if (entry == Game().doubleClaims.end()) {
    // Without a double claim the field is cleared whatever claim was passed in; it isn't compared
    // with the one held.
    image.OBJ_IN_ROUTE = 0;
  } else {
    if (same(entry->held)) entry->held = 0;
    else if (same(entry->waiting)) entry->waiting = 0;
    if (entry->held == 0 || entry->waiting == 0) {
      // The surviving claim moves into the record and the pair is dissolved. With A held and B
      // waiting, releasing A leaves OBJ_IN_ROUTE at B; releasing B leaves it at A.
      image.OBJ_IN_ROUTE = entry->held != 0 ? entry->held : entry->waiting;
      Game().doubleClaims.erase(entry);
    }
  }
  WriteObject(element, image);
}

void AddDoubleClaim(recstore::DbAddr element, recstore::DbAddr held, recstore::DbAddr waiting) {
  if (held == waiting) return;
  // An element has at most one entry added here, since ReleaseObjectClaim looks only at the first
  // one it finds.
  if (std::any_of(Game().doubleClaims.begin(), Game().doubleClaims.end(), [&](const DoubleClaim& d) { return d.element == element; }))
    return;
  Game().doubleClaims.push_back({element, held, waiting});
}

bool LockRouteSections(std::vector<RoutePair>& sections, int32_t& lastIndex) {
  bool result = true;
  lastIndex = 0;
  // Walks backwards so that index 0, the section whose state index is handed back, is treated
  // after all the others.
  for (size_t i = sections.size(); i-- > 0;) {
    recstore::ObjRec image{};
    if (!ReadObjectRecord(sections[i].object, image)) continue;
    const uint8_t state = StateAt(image.HARD_POS);
    // An occupied section stays occupied and any other becomes locked: 0x81 turns into 1, and 0
    // into 2. A refused state makes the result false, but the walk goes on and the claims are
    // still made.
    if (!SetObjectState(image.HARD_POS, (state & 1) != 0 ? 1 : 2)) result = false;
    if (image.OBJ_IN_ROUTE != 0) {
      // The earlier route keeps the record's claim and this route's link waits in the double-claim
      // list until ReleaseObjectClaim promotes it.
      AddDoubleClaim(sections[i].object, image.OBJ_IN_ROUTE, sections[i].routeObject);
      continue;
    }
    image.OBJ_IN_ROUTE = sections[i].routeObject;
    WriteObject(sections[i].object, image);
    if (i == 0) {
      // The route's last section: the caller watches it.
      lastIndex = image.HARD_POS;
      return result;
    }
  }
  // Reached when the list is empty, or when section 0 could not be read or was already claimed.
  // The caller then gets an empty list and index 0, so there is no last section to watch.
  sections.clear();
  lastIndex = 0;
  return result;
}

// Gives the element's state index only when it has no owner in the slave set and its own first
// slave is a switch (nature 4); otherwise 0.
int32_t SwitchSectionStateIndex(recstore::DbAddr element, const recstore::ObjRec* image) {
  recstore::ObjRec own{};
  if (!image) {
    if (!ReadObjectRecord(element, own)) return 0;
    image = &own;
  }
  if (Owner(recstore::SLAVE_SET, element) != 0) return 0;
  const std::vector<recstore::DbAddr> slaves = Members(recstore::SLAVE_SET, element);
  if (slaves.empty()) return 0;
  recstore::ObjRec first{};
  if (!ReadObjectRecord(slaves.front(), first) || first.OBJ_NATURE != 4) return 0;
  return image->HARD_POS;
}

int32_t SectionObstacle(const recstore::ObjRec& image, int32_t stage, const RouteRequest& request,
                        recstore::DbAddr ownClaim, recstore::DbAddr element) {
  if (StateAt(image.HARD_POS) == 0) return 0;
  // In these cases any state but 0 is an obstacle. Elsewhere an occupied or locked section counts
  // only if a different claim of a type 7 route holds it: a plain section in state 1 with no claim
  // passes at stage 1 for a type 6 request.
  if (request.routeType == 7 || stage != 1 || SwitchSectionStateIndex(element, &image) != 0) return image.HARD_POS;
  if (image.OBJ_IN_ROUTE != 0 && image.OBJ_IN_ROUTE != ownClaim && RouteTypeAndFirstSignal(image.OBJ_IN_ROUTE, nullptr) == 7)
    return image.HARD_POS;
  return 0;
}

int32_t LockAndOpenRoute(RouteRequest& request) {
  int32_t last = 0;
  // Signals open only if every state change was accepted. The index to watch is returned either
  // way.
  if (LockRouteSections(request.sections, last)) OpenRouteSignals(request.route);
  return last;
}

int32_t InvitationSignalIndex(const std::string& signalName) {
  if (signalName.empty()) return 0;
  std::string name = signalName;
  // The last byte of a name is its station suffix, so the letters go in just before it: "N2K"
  // becomes "N2прK".
  name.insert(name.size() - 1, "пр");
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0 || image.OBJTYPE != 8) return 0;
  return StateAt(image.HARD_POS) == 0x81 ? image.HARD_POS : 0;
}

int SignalRouteLampIndex(const std::string& signalName, recstore::ObjRec* image) {
  recstore::ObjRec own{};
  if (!image) image = &own;
  if (FindObjectByName(signalName, image) == 0 || (image->OBJTYPE != 6 && image->OBJTYPE != 7)) return -1;
  const int p = image->OBJTYPE == 7 ? 1 : 0;
  return (image->EXTENT_WAY & 1) != 0 ? p : 2 + p;
}

int RouteSettingLampOn(const std::string& buttonName) {
  recstore::ObjRec image{};
  const int lamp = buttonName.size() > 1 ? SignalRouteLampIndex(buttonName.substr(1), &image) : -1;
  if (lamp < 0) {
    Mprintf("Нет маршрута!");
    return 0;
  }
  SetObjectStateByName(RouteSettingLampName(lamp, static_cast<unsigned char>(buttonName.back())), 1);
  return image.OBJTYPE;
}

bool IsSwitchFreeOfAutoAction(recstore::DbAddr sw) {
  const std::vector<uint32_t>& list = AutoActionSwitchList();
  if (list.empty()) return true;
  // The binary search needs the list to be sorted by address. The same holds for the twin below,
  // which bars the switch just as its own entry would.
  if (std::binary_search(list.begin(), list.end(), sw)) return false;
  recstore::ObjRec image{};
  if (ReadObjectRecord(sw, image) && image.TWIN != 0 && std::binary_search(list.begin(), list.end(), image.TWIN))
    return false;
  return true;
}

recstore::DbAddr RouteStartingAtButton(const std::string& name) {
  const ButtonRecord button = ButtonRecord::FindByName(name, true);
  // The name comes with a command: a button that is not there starts nothing.
  if (button.Empty()) {
    LogError("Нет кнопки %s", name.c_str());
    return 0;
  }
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, button.Address)) {
    const recstore::DbAddr route = Owner(recstore::ROUTE_BR_SET, link);
    const std::vector<recstore::DbAddr> buttons = RouteButtons(route);
    // A button may also lie in the middle or at the end of a route, and those routes are skipped.
    // The empty test must come first, because front() and begin() + 1 need at least one button.
    if (buttons.empty() || buttons.front() != button.Address) continue;
    const bool autoAction = std::any_of(buttons.begin() + 1, buttons.end(),
                                        [](recstore::DbAddr b) { return ButtonName(b).starts_with("A"); });
    if (!autoAction && RouteSwitchesUpToSection(route)) return route;
  }
  return 0;
}

void SetRouteFromSignalButton(const std::string& name, int32_t context) {
  const recstore::DbAddr route = RouteStartingAtButton(name);
  if (route != 0) SetSignalRoute(name, route, context);
}

int32_t RequestIndexOfStation(int station) {
  const std::vector<RouteRequest>& list = RouteRequestList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].station == station) return static_cast<int32_t>(i);
  // An exact station match anywhere in the list wins over a shared station code, hence the second
  // pass. Code 0 matches nothing.
  const int32_t code = StationCodeByIndex(station);
  for (size_t i = 0; i < list.size(); ++i)
    if (code != 0 && list[i].stationCode == code) return static_cast<int32_t>(i);
  return -1;
}

bool RequestHasManualCancelList(int32_t index) {
  const std::vector<RouteRequest>& list = RouteRequestList();
  return index >= 0 && static_cast<size_t>(index) < list.size() && !list[static_cast<size_t>(index)].manualCancel.empty();
}

void RouteCancelModeButton(int station, int press) {
  const std::string lamp = buttonnames::WithSuffix("route_can", static_cast<unsigned char>(station));
  const uint8_t was = ObjectStateByName(lamp);
  uint8_t value = was;
  if (StationRouteButtonMode(station) == 1) {
    // In mode 1 each press toggles between 0 and 129, while a release, or a lamp in another state
    // such as 1, changes nothing. In other modes the lamp simply follows the button.
    if (press != 0 && (was == 0 || was == 129)) value = was == 0 ? 129 : 0;
  } else {
    value = press != 0 ? 1 : 0;
  }
  if (value != was) SetLampStateByName(lamp, value);
}

void CancelPendingRequest(int32_t index) {
  std::vector<RouteRequest>& list = RouteRequestList();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  RouteRequest& request = list[static_cast<size_t>(index)];
  // Done before the route test, so a request that has no route yet still loses its obstacles.
  request.obstacle[0] = request.obstacle[1] = 0;
  if (request.route == 0) return;
  recstore::DbAddr last = 0, beyond = 0;
  RouteEndAndBeyond(request.route, last, &beyond);
  recstore::ObjRec lastImage{};
  ReadObjectRecord(last, lastImage);
  bool sameTrainEnd = false;
  if (lastImage.OBJ_IN_ROUTE != 0 && RouteTypeAndFirstSignal(lastImage.OBJ_IN_ROUTE, nullptr) == 7 &&
      RouteTypeAndFirstSignal(request.route, nullptr) == 7) {
    recstore::DbAddr otherLast = 0, otherBeyond = 0;
    RouteEndAndBeyond(RouteOfRecord(lastImage.OBJ_IN_ROUTE), otherLast, &otherBeyond);
    // If the end section is held for a type 7 route leading to the same element beyond, the block
    // call below is skipped, as that end is still in use.
    sameTrainEnd = otherBeyond == beyond;
  }
  if (!sameTrainEnd && beyond != 0) BlockTrainAtEnd(last, beyond, 0, 0);
  if (request.stage > 4) {
    const std::vector<RoutePair> objects = RouteObjects(request.route);
    for (size_t i = objects.size(); i-- > 0;) {
      recstore::ObjRec image{};
      // Only the unbroken run of switches at the tail of the route is released. The walk stops at
      // the first element that is no switch, or at a switch this route does not hold.
      if (!ReadObjectRecord(objects[i].object, image) || image.OBJ_NATURE != 4) break;
      if (RouteOfRecord(image.OBJ_IN_ROUTE) != request.route) break;
      ReleaseObjectClaim(objects[i].object, image.OBJ_IN_ROUTE, image);
    }
  }
  // Comes last because the reference to the request points into the list this call works on.
  DropRouteRequest(index, false);
}
