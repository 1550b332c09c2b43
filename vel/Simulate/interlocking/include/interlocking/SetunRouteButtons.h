#pragma once
// The route buttons of the "Setun" panels as the route model sees them: the
// requests a button keeps for its route (the 47-byte request image of
// Routes.h), the button's availability question as procedure 125 carries it,
// and the availability test. Under the model lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interlocking/Routes.h"

// Identifier ranges of the panels' route buttons.
inline constexpr int32_t kSetunByButtonsFirst = 3000;  // route by buttons
inline constexpr int32_t kSetunByStateFirst = 4000;    // set or cancel by route state
inline constexpr int32_t kSetunStationFirst = 5000;    // station openers
inline constexpr int32_t kSetunOtherFirst = 6000;      // single commands
inline constexpr int32_t kSetunRangeSize = 1000;
inline bool IsSetunByButtonsId(int32_t id) { return id >= kSetunByButtonsFirst && id < kSetunByStateFirst; }
inline bool IsSetunByStateId(int32_t id) { return id >= kSetunByStateFirst && id < kSetunStationFirst; }
inline bool IsSetunStationId(int32_t id) { return id >= kSetunStationFirst && id < kSetunOtherFirst; }

#pragma pack(push, 1)
// One button's availability question (103 bytes, little-endian). The
// request images' list fields (offsets 27 and 31 of a request) are zero on
// the wire: the trial builds its own lists.
struct RouteButtonState {
  int32_t id;
  RouteRequestImage first;
  RouteRequestImage second;
  int32_t letter;  // the station letter (a character)
  uint8_t answer;  // 1: the button may be pressed
};
#pragma pack(pop)
static_assert(sizeof(RouteButtonState) == 103);
static_assert(offsetof(RouteButtonState, first) == 4 && offsetof(RouteButtonState, second) == 51 &&
              offsetof(RouteButtonState, letter) == 98 && offsetof(RouteButtonState, answer) == 102);
static_assert(offsetof(RouteRequestImage, route) == 10 && offsetof(RouteRequestImage, stage) == 14 &&
              offsetof(RouteRequestImage, routeType) == 18 && offsetof(RouteRequestImage, noLock) == 20 &&
              offsetof(RouteRequestImage, station) == 22 && offsetof(RouteRequestImage, sectionList) == 27 &&
              offsetof(RouteRequestImage, switchList) == 31 && offsetof(RouteRequestImage, buttons) == 39);

// A request with no route: mode 1, route kind 7, the value at 20 set to 1.
RouteRequestImage EmptySetunRequest();
// The request of a button for its route (none: the empty request): mode 3,
// the route's kind, the station letter, the flag at 39 set.
RouteRequestImage SetunRouteRequest(recstore::DbAddr route, uint8_t letter);
// The route whose buttons are the named buttons in this order (reversed
// with `reverse`); 0 when a name is no button or no route has them.
recstore::DbAddr RouteOfButtons(const std::vector<std::string>& names, bool reverse);
// The availability test of one question: 1 when the button may be
// pressed.
uint8_t SetunButtonAvailable(const RouteButtonState& state);

// Procedure 125: every question of the array (size = n × 103) gets its
// answer byte; 1. A size that is no whole number of questions, and a call
// on a pupil's workstation, give 0 and change nothing.
int32_t rpcgetDcSetunMenu(int32_t size, char* states);
