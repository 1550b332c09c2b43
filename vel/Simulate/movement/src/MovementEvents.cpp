#include "movement/MovementEvents.h"

#include <map>
#include <vector>

#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

// More events of one unit in one second than any real movement makes: the
// unit's planning keeps scheduling itself for the same second.
constexpr int kUnitEventsPerSecond = 200;

}  // namespace

void ProcessDueMovementEvents() {
  MovementEvent e{};
  // A unit caught in such a loop has the rest of its events of the second
  // put off to the next one, with a line in the error log, so that the
  // simulation step returns.
  std::map<int32_t, int> executed;
  std::vector<MovementEvent> postponed;
  while (MovementEventQueue::Instance().PopDueMovementEvent(SimSecond(), e)) {
    if (++executed[e.unit] > kUnitEventsPerSecond) {
      if (executed[e.unit] == kUnitEventsPerSecond + 1)
        LogError("ПЕ по адресу %d: больше %d событий за секунду %d, остальные отложены", static_cast<int>(e.unit),
                 kUnitEventsPerSecond, static_cast<int>(SimSecond()));
      postponed.push_back(e);
      continue;
    }
    // A unit's address may be stale (a restored block): no record there, or
    // one of another type, is an answer here, not a stop.
    CPe unit;
    {
      const DbSlotHold expected(recstore::kBadAddress, recstore::kBadField);
      unit = CPe(static_cast<recstore::DbAddr>(e.unit));
    }
    if (!unit.Bound()) {
      // A restored block may name a unit that is gone: the event has no one
      // to act on.
      LogError("Событие %s на %d: нет ПЕ по адресу %d", MovementEventTypeName(e.type), static_cast<int>(e.second),
               static_cast<int>(e.unit));
      continue;
    }
    ExecuteMovementEvent(unit, e.exact, e.type, e.value1, e.value2);
  }
  for (const MovementEvent& p : postponed)
    MovementEventQueue::Instance().SmenaMS(p.unit, p.type, SimSecond() + 1, p.value1, p.value2, 0.0, p.value3);
}

uint8_t ExecuteMovementEvent(CPe& unit, double exact, int32_t type, int32_t value1, int32_t value2) {
  unit.viewTime = exact > 0.0 ? exact : static_cast<double>(SimSecond());
  // The layout's own two act whatever the unit's state.
  if (type == 28) {
    OnSendModelSpeed(unit);
    return 0;
  }
  if (type == 29) {
    OnLayoutWaitTimeout(unit, value1 != 0);
    return 0;
  }
  // A unit frozen for the layout is left alone; its events are lost.
  if ((unit.FEATURES & kUnitFrozenForLayout) != 0) return 0;
  switch (type) {
    case 1: OnPassSwitchByHead(unit, value1); break;
    case 2: OnPassSwitchByBrakeShoe(unit, value1); break;
    case 3: OnHeadEvent(unit); break;
    case 4: OnTailEvent(unit); break;
    case 5: OnReachVLimit(unit); break;
    case 6:
    case 20: OnChangeSpeed(unit); break;
    case 7: OnStop(unit); break;
    case 8: OnStopCloseToUnit(unit); break;
    case 9: DvigPE_BeginMove1(unit, value1); break;
    case 10: OnBackRequest(unit); break;
    case 11: OnEndStop(unit, value1); break;
    case 12: OnVisibleTrain(unit, value1); break;
    case 13: OnSetOnSortingWay(unit); break;
    case 14: OnTakeAwayFromHumpWay(unit); break;
    case 15: OnLeaveHump(unit); break;
    case 16: OnShunting(unit); break;
    case 17: OnPartForcibly(unit, value1, value2); break;
    case 18:
      AlignToSecond(unit, value1);
      CollisionEvent(unit, value1);
      break;
    case 19: Derail(unit); break;
    case 21: Runaway(unit); break;
    case 22: FinishCheckUp(unit); break;
    case 23: OnHeadSectionEvent(unit); break;
    case 25: OnTailSectionEvent(unit); break;
    default: break;  // 24 and 26 are markers; 27 and others are no type
  }
  return 0;
}

const char* MovementEventTypeName(int32_t type) {
  static const char* const kNames[] = {
      "MS_PASS_SWITCH_BYHEAD",         "MS_PASS_SWITCH_BYBREAKSHOE",  "MS_GOLOVA",
      "MS_HVOST",                      "MS_REACH_VLIMIT",             "MS_CHANGESPEED",
      "MS_OSTANOV",                    "MS_OSTANOV_CLOSE_TO_PE",      "MS_START",
      "MS_BACK",                       "MS_END_STOP",                 "MS_VISIBLE_TRAIN",
      "MS_SETPE_ON_SORTSTATION_WAY",   "MS_TAKEAWAY_CARS_FROM_HILLWAY", "MS_LEAVE_HILL",
      "MS_SHUNTING",                   "MS_PART_FORCIBLY",            "MS_FORCE_BOOM",
      "MS_OVERTAIL",                   "MS_OBLIGATORY_RECALC",        "MS_SUDDEN_START",
      "MS_FINISH_CHECKUP",             "MS_GOLOVA_SECTION",           "MS_WAIT_USED_SECTION",
      "MS_HVOST_SECTION",              "MS_WAIT_EMPTY_SECTION",       nullptr,
      "MS_SEND_MODEL_SPEED",           "MS_STOP_WAITING_MAKET",
  };
  if (type < 1 || type > 29 || kNames[type - 1] == nullptr) return "неизвестно";
  return kNames[type - 1];
}
