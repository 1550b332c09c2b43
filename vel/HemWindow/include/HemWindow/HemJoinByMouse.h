#pragma once
// Two points marked on executed threads with the graph window's band: on
// one thread they cut it, on two threads they join them along the route
// between the points, or in the locomotive mode make a locomotive thread of
// their events at a common station.
#include <cstdint>
#include <ctime>
#include <vector>

#include "wl/types.h"

class THemGlobal;

// A point on a thread: the thread, the event at the point, the point in
// the graph window's client coordinates.
#pragma pack(push, 1)
struct HemMousePoint {
  uint16_t ThId;
  int32_t index;
  int32_t x, y;
};
#pragma pack(pop)
static_assert(sizeof(HemMousePoint) == 14);

// The join-running bit of the graph's first flag word.
inline constexpr uint32_t kHemModeJoining = 0x10;

// The entry: the points may be exchanged so that the thread that ends
// earlier is the first. Unless one of them is a selected thread the
// dispatcher is asked (question 3 for a cut, 1 for a join; no by default);
// on a simulating workstation nothing follows the question. `rect` is the
// graph's rectangle between the points.
void HemJoinByMouse(THemGlobal& g, HemMousePoint& p1, HemMousePoint& p2, const wl::TRect& rect, time_t now);
// A TF_LOKOMOTIVE thread of A's station events at the station of its event
// `a` from `a` on, then B's station events there up to `b`: both events
// must be station events at one station, neither thread a selected one.
bool HemLocomotiveJoin(THemGlobal& g, uint16_t A, int32_t a, uint16_t B, int32_t b, time_t now);
// The station codes of the rows between the two points, from p1's side to
// p2's; never the same code twice in a row.
std::vector<int32_t> HemRouteRows(const THemGlobal& g, const HemMousePoint& p1, const HemMousePoint& p2);
