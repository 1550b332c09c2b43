/*
 * Keeps the list of siding operators and turns changes to it into messages for the yards. Adding
 * and removing a record both end in a notification, which queues a message when the record is of
 * kind 1. Releasing a participant removes its records the same way and may set a yard's waiting
 * plan going again.
 */
#include "TrnYards/SidingOperators.h"

#include <algorithm>

#include "Simulate/TQueueQuery.h"
#include "TrnYards/ShuntingWork.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<std::vector<SidingOperatorRecord>> kOperators("siding operators");

}  // namespace

const std::vector<SidingOperatorRecord>& SidingOperators() { return *kOperators; }

void AddSidingOperator(const SidingOperatorRecord& record) {
  kOperators->push_back(record);
  NotifySidingOperatorChange(record);
}

void RemoveSidingOperator(const SidingOperatorRecord& record) {
  auto& list = *kOperators;
  // One equal record goes at most, and the notification below follows even when none matched.
  if (const auto it = std::find(list.begin(), list.end(), record); it != list.end()) list.erase(it);
  NotifySidingOperatorChange(record);
}

// A yard that is not found is queued as null; SendSidingMessage then returns false and records
// nothing.
void NotifySidingOperatorChange(const SidingOperatorRecord& record) {
  if (record.kind != 1) return;
  const TDescrShipYard* yard = FindShipYardByName(record.siding, false);
  // The yard lives as long as the game whose queue runs the task.
  TQueueQuery::Instance().Add(
      1, [](TQueueValue value) { SendSidingMessage(reinterpret_cast<const TDescrShipYard*>(value), 2, 0); },
      reinterpret_cast<TQueueValue>(yard), 1);
}

const std::string* SidingOperatorName(const std::string& siding, int32_t kind) {
  for (const SidingOperatorRecord& record : *kOperators)
    if (record.siding == siding && record.kind == kind) return &record.operatorName;
  return nullptr;
}

void ReleaseSidingsOf(const std::string& participant) {
  // The matches are copied first, because RemoveSidingOperator erases from the list this loop
  // walks.
  std::vector<SidingOperatorRecord> gone;
  for (const SidingOperatorRecord& record : *kOperators)
    if (record.operatorName == participant) gone.push_back(record);
  for (const SidingOperatorRecord& record : gone) {
    RemoveSidingOperator(record);
    TDescrShipYard* yard = FindShipYardByName(record.siding, false);
    if (record.kind == 1 && yard && !yard->plan.empty() && !FrontWorkPending(*yard)) ContinueWork(*yard);
  }
}
