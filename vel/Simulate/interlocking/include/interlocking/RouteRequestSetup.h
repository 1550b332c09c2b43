#pragma once
// Setting up and releasing a route request, whether a route is the one set
// on its elements (procedure 101) and the trial setting of a request
// (procedure 102). Under the model lock.
#include <cstdint>

#include "interlocking/Routes.h"

// Route buttons and station buttons of the station windows' panels: each
// range ends where the next begins.
inline constexpr int32_t kFirstRouteButtonId = 4000, kFirstStationButtonId = 5000, kStationButtonIdsEnd = 6000;
inline bool IsRouteButtonId(int32_t id) { return id >= kFirstRouteButtonId && id < kFirstStationButtonId; }
inline bool IsStationButtonId(int32_t id) { return id >= kFirstStationButtonId && id < kStationButtonIdsEnd; }

// A fresh request of the station: no watched obstacle, no route, stage 1,
// route type 7, the station's number and code, empty lists and zero
// values; `noLock` holds the flag as 0 or 1.
void RouteRequestInit(RouteRequest& request, int32_t station, bool flag);
// The request's section and switch lists, which a try builds, are given
// back and left empty.
void RouteRequestFreeTexts(RouteRequest& request);
// The route setting's answer for a copy of the request at stage 4 (the
// test): 0 when the route could be set now, else its obstacle, -1 for no
// route. The request, the request lists and the model stay as they were.
int32_t TrialSetRoute(const RouteRequest& request);

// The request of a 47-byte image; the image's list fields are a peer's
// pointers and are never followed (the request's lists start empty).
RouteRequest RouteRequestFromImage(const RouteRequestImage& image);

// Procedure 101: non-zero when the route is the one recorded on its first
// element (the route is set); 0 for no route, an address that is no route,
// or another route there. Changes nothing; `value` (the route kind's low
// byte) does not enter the test.
int32_t rpcsetRouteButton(int32_t route, char value);
// Procedure 102: the trial setting of the 47-byte request image at
// `request` (size `size`); any other size gives 0. The image's list fields
// are a peer's pointers and are never followed: the try builds its own.
int32_t rpcgetRouteButtons(int32_t size, char* request);
