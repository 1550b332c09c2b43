// The route model's side of the "Setun" panels' route buttons
// (interlocking/SetunRouteButtons.h).
#include "interlocking/SetunRouteButtons.h"

#include <algorithm>
#include <cstring>

#include "RouteStore.h"
#include "Se/ObjectTable.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRequestSetup.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Exchange.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

using routestore::Members;
using routestore::Owner;

namespace {

constexpr int32_t kButtonRouteMode = 3;
constexpr int32_t kNewRequestMode = 1;
constexpr int16_t kNewRequestKind = 7;

bool RouteIsSet(const RouteRequestImage& request) {
  return request.route != 0 &&
         rpcsetRouteButton(static_cast<int32_t>(request.route), static_cast<char>(request.routeType & 0xFF)) != 0;
}

// 0: the route could be set now.
int32_t Trial(const RouteRequestImage& request) { return TrialSetRoute(RouteRequestFromImage(request)); }

// The number is appended as the character with that code, so 65 gives a name ending in "A", not in
// "65".
std::string WithLetter(const char* word, int32_t letter) { return std::string(word) + static_cast<char>(letter); }

}  // namespace

// Clearing the whole image first leaves route at 0, which the availability check reads as no
// route.
RouteRequestImage EmptySetunRequest() {
  RouteRequestImage image;
  std::memset(&image, 0, sizeof image);
  image.stage = kNewRequestMode;
  image.routeType = kNewRequestKind;
  image.noLock = 1;
  return image;
}

// With route 0 the empty request comes back as it is: stage 1, type 7, and the letter is not
// stored.
RouteRequestImage SetunRouteRequest(recstore::DbAddr route, uint8_t letter) {
  RouteRequestImage image = EmptySetunRequest();
  if (route == 0) return image;
  image.route = route;
  image.stage = kButtonRouteMode;
  image.routeType = static_cast<int16_t>(RouteTypeAndFirstSignal(route, nullptr));
  image.station = letter;
  image.buttons = 1;
  return image;
}

// Button order counts: names A, B match only a route whose own list is exactly A, B, while reverse
// looks for B, A. Candidates come from the links of the first button after any reversal. An empty
// list or one unknown name gives 0.
recstore::DbAddr RouteOfButtons(const std::vector<std::string>& names, bool reverse) {
  if (names.empty()) return 0;
  std::vector<recstore::DbAddr> buttons;
  for (const std::string& name : names) {
    const ButtonRecord button = ButtonRecord::FindByName(name, true);
    if (button.Empty()) return 0;
    buttons.push_back(button.Address);
  }
  if (reverse) std::reverse(buttons.begin(), buttons.end());
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  // The links are collected before the loop, so the owner and button reads inside it may move the
  // set's currency.
  for (const recstore::DbAddr link : Members(recstore::BUTN_BR_SET, buttons.front())) {
    const recstore::DbAddr route = Owner(recstore::ROUTE_BR_SET, link);
    if (route != 0 && RouteButtons(route) == buttons) return route;
  }
  return 0;
}

// If the first route's trial returns an obstacle, say 57, the answer is 0 unless the id is
// by-state and the second route's trial returns 0.
uint8_t SetunButtonAvailable(const RouteButtonState& state) {
  const bool byState = IsSetunByStateId(state.id);
  if (byState && (RouteIsSet(state.first) || RouteIsSet(state.second))) {
    // A set route may be cancelled unless a cancel is under way.
    if (ObjectStateByName(WithLetter("route_can_c", state.letter)) != 0) return 0;
    return ObjectStateByName(WithLetter("route_can_p", state.letter)) == 0 ? 1 : 0;
  }
  // A button without a first route counts as available, and its second route is not tried.
  if (state.first.route == 0) return 1;
  if (Trial(state.first) == 0) return 1;
  if (state.second.route == 0) return 0;
  if (byState) return Trial(state.second) == 0 ? 1 : 0;
  return 0;
}

// Answers are written into the caller's buffer, which must hold a whole number of records;
// otherwise it stays untouched and the result is 0.
int32_t rpcgetDcSetunMenu(int32_t size, char* states) {
  if (ExchangeMode() == Exchange::Pupil) return 0;
  constexpr auto kSize = static_cast<int32_t>(sizeof(RouteButtonState));
  if (states == nullptr || size <= 0 || size % kSize != 0) return 0;
  for (int32_t at = 0; at < size; at += kSize) {
    RouteButtonState state;
    // Each record is worked on as a local copy because a char buffer need not be aligned for the
    // struct.
    std::memcpy(&state, states + at, sizeof state);
    state.answer = SetunButtonAvailable(state);
    std::memcpy(states + at, &state, sizeof state);
  }
  return 1;
}
