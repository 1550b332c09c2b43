/*
 * Joins or cuts threads from two points picked with the mouse on the graph. The entry point checks
 * both picks, puts the thread that ends earlier first, asks the user, and then cuts one thread,
 * builds a locomotive thread, or combines two threads along the station rows between the points.
 * The joining bit in the shared options is set just before the join and must be cleared on each
 * path after that. The route helper turns the vertical span between the points into the station
 * codes that the combining step takes.
 */
#include "HemWindow/HemJoinByMouse.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemThreadDialogs.h"
#include "HemWindow/HemThreadOperations.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelLock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/timedbox.h"

namespace {

// Null when no layout is registered or its edit column has no window yet, so callers test the
// result before sending it anything.
THemLayoutEdit* EditPane(THemGlobal& g) {
  auto* layout = dynamic_cast<THemLayoutGraph*>(g.layoutWindow);
  THemLayoutEdit* column = layout ? layout->Column() : nullptr;
  return column && column->IsWindow() ? column : nullptr;
}

// The pane lets go of the first point it held.
void ReleaseFirstPoint(THemGlobal& g) {
  if (THemLayoutEdit* pane = EditPane(g)) pane->ClearPick();
}

// A thread returned from here has at least one fact event, which is what makes reading
// ArrayBody[fact - 1] valid in the caller.
const HemThread* WithFacts(THemGlobal& g, uint16_t id) {
  const HemThread* t = g.vReal.FindById(id);
  return t && t->fact > 0 && t->ArrayBody ? t : nullptr;
}

}  // namespace

// Rows are walked from the top, and the list starts at the row that spans the upper point. With
// rows 5, 7 and 9 at y 0, 40 and 80, each 10 high, p1.y = 85 and p2.y = 5 collect 5, 7, 9; the
// reversal then gives 9, 7, 5, the order from p1 to p2.
std::vector<int32_t> HemRouteRows(const THemGlobal& g, const HemMousePoint& p1, const HemMousePoint& p2) {
  const int32_t y1 = p1.y, y2 = p2.y;  // packed fields, by value
  const int32_t upper = std::min(y1, y2), lower = std::max(y1, y2);
  std::vector<int32_t> codes;
  for (const HemStationRow& r : g.stationRows) {
    if (codes.empty()) {
      if (r.y >= 0 && r.y <= upper && r.y + r.height >= upper && r.FirstESR != 0) codes.push_back(r.FirstESR);
      continue;
    }
    if (r.y < 0 || r.y >= lower - 1) break;
    if (r.FirstESR != 0 && r.FirstESR != codes.back()) codes.push_back(r.FirstESR);
    if (r.SecondESR != 0 && r.SecondESR != codes.back()) codes.push_back(r.SecondESR);
  }
  if (upper == p2.y) std::reverse(codes.begin(), codes.end());
  return codes;
}

// The new thread takes A's events from a on, as long as they stay at the station, then B's events
// at that station up to b. A and B themselves stay unchanged. Both indexes must name fact events
// at one station, and neither thread may be selected; otherwise nothing is added.
bool HemLocomotiveJoin(THemGlobal& g, uint16_t A, int32_t a, uint16_t B, int32_t b, time_t now) {
  const HemThread* ta = g.vReal.FindById(A);
  const HemThread* tb = g.vReal.FindById(B);
  if (!ta || !tb || g.IsSelectedThread(A) || g.IsSelectedThread(B) || a < 0 || b < 0) return false;
  if (a >= ta->fact || b >= tb->fact || !ta->ArrayBody || !tb->ArrayBody) return false;
  const HemEvent& ea = ta->ArrayBody[a];
  const HemEvent& eb = tb->ArrayBody[b];
  if (!ea.IsStationEvent() || !eb.IsStationEvent() || ea.ESR != eb.ESR) return false;
  const int32_t station = ea.ESR;
  std::vector<HemEvent> events;
  for (int32_t i = a; i < ta->fact; ++i) {
    const HemEvent& e = ta->ArrayBody[i];
    if (!e.IsStationEvent() || e.ESR != station) break;
    events.push_back(e);
  }
  for (int32_t i = 0; i <= b && i < tb->fact; ++i) {
    const HemEvent& e = tb->ArrayBody[i];
    if (e.IsStationEvent() && e.ESR == station) events.push_back(e);
  }
  CNetFuncSync inside;
  HemThread t;
  t.Init(int32_t(events.size()), 0, events.data());
  const int32_t index = g.vReal.Add(t);
  if (index < 0) return false;
  HemThread& made = *g.vReal.At(index);
  made.flags_data |= TF_LOKOMOTIVE;
  int32_t spanStop = -1;
  HemNormalize(made, nullptr, spanStop, now);
  HemRefreshThread(made, TF_NEED_BUILD_IMAGE);
  return true;
}

void HemJoinByMouse(THemGlobal& g, HemMousePoint& p1, HemMousePoint& p2, const wl::TRect& area, time_t now) {
  const HemThread* first = WithFacts(g, p1.ThId);
  const HemThread* second = WithFacts(g, p2.ThId);
  if (!first || !second) return ReleaseFirstPoint(g);
  // The thread that ends earlier comes first; the points keep their places.
  if (second->ArrayBody[second->fact - 1].Moment < first->ArrayBody[first->fact - 1].Moment) {
    // The points are packed: their fields are swapped by value.
    const HemMousePoint first = p1;
    p1.ThId = p2.ThId;
    p1.index = p2.index;
    p2.ThId = first.ThId;
    p2.index = first.index;
  }
  const bool same = p1.ThId == p2.ThId;
  // No question is put when either thread is already selected.
  if (!g.IsSelectedThread(p1.ThId) && !g.IsSelectedThread(p2.ThId) && HemAskQuestion(g, same ? 3 : 1, area) != wl::IDOK)
    return ReleaseFirstPoint(g);
  // Both ids are looked up again after the question, since the pointers taken before it may no
  // longer fit the threads.
  if (!WithFacts(g, p1.ThId) || !WithFacts(g, p2.ThId)) return ReleaseFirstPoint(g);
  if (IsSimulatorMode()) return;
  if (same) {
    HemCutThread(g, p1.ThId, p1.index, p2.index, now);
    return ReleaseFirstPoint(g);
  }
  HemCombineRequest request = HemCombineRequest::OfEvents(g, p1.ThId, p1.index, p2.ThId, p2.index, false);
  if (request.Refused(g)) {
    HemCombineMessage(request.first.status | request.second.status | request.result);
    return ReleaseFirstPoint(g);
  }
  HemCombineCheck(g, request);
  if (request.Refused(g) && HemCombineMessage(request.first.status | request.second.status | request.result) == 2)
    return;
  g.options |= kHemModeJoining;
  // In bind mode a locomotive thread is made instead of a combined one, and the two threads stay
  // separate.
  if (g.options & kHemModeBind) {
    HemLocomotiveJoin(g, request.first.ThId, request.first.junction, request.second.ThId, request.second.junction, now);
    g.options &= ~kHemModeJoining;
    return ReleaseFirstPoint(g);
  }
  const HemThread* keep = g.vReal.FindById(request.second.ThId);
  // The second thread's number wins when it has one; a number of 0 leaves the first thread's.
  request.keepNumber = keep && keep->TrainNumber() != 0 ? request.second.ThId : request.first.ThId;
  std::vector<int32_t> route = HemRouteRows(g, p1, p2);
  // The route came in the order from p1 to p2; when p1 lies further right it is turned round, so
  // that it runs from left to right on the time axis.
  if (p1.x > p2.x) std::reverse(route.begin(), route.end());
  if (HemCombineThreads(g, request, route, now)) {
    g.SelectThread(request.first.ThId);
    if (THemLayoutEdit* pane = EditPane(g)) {
      // The pane owns the record once it is posted.
      auto record = std::make_unique<HemPickRecord>(HemPickRecord{g.editPaneThreadId, -1, -1, -1});
      if (wl::PostMessage(pane->GetHandle(), kHemMsgNewThreadPoint, 0, reinterpret_cast<wl::LPARAM>(record.get()),
                          [](wl::LPARAM l) { delete reinterpret_cast<HemPickRecord*>(l); }))
        record.release();
    }
  }
  g.options &= ~kHemModeJoining;
  ReleaseFirstPoint(g);
}
