// The model interface's routines of the cargo yards' pseudo-consists and
// shunting work. Keys and counts a caller sends are read within their
// bounds; a selection is planned only when every key is a wagon of that
// yard (ShuntingWork.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Simulate/TQueueQuery.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/ShuntingWork.h"
#include "TrnYards/SidingRegistry.h"

namespace {

constexpr size_t kKeyBound = 1024;

// Null for a null key and for a name the registry doesn't find, so callers test one result for
// both. At most kKeyBound bytes of the key are read, even if no terminator comes before that.
TDescrShipYard* Yard(const char* key) {
  if (!key) return nullptr;
  return FindShipYardByName(std::string(key, strnlen(key, kKeyBound)), false);
}

std::vector<int32_t> Keys(int32_t count, const int32_t* keys) {
  if (count <= 0 || !keys) return {};
  return std::vector<int32_t>(keys, keys + count);
}

// The queue carries a plain value, so a yard travels through it as its own address. YardOf undoes
// exactly this cast and may be given only what ValueOf made.
TQueueValue ValueOf(TDescrShipYard* yard) { return reinterpret_cast<TQueueValue>(yard); }
TDescrShipYard& YardOf(TQueueValue value) { return *reinterpret_cast<TDescrShipYard*>(value); }

}  // namespace

int32_t rpcshipFindYardRecord(const char* key, int32_t number, int32_t kind, int32_t* out4) {
  *out4 = 0;
  const TDescrShipYard* yard = Yard(key);
  if (!yard) return 0;
  *out4 = PnpUnit::Find(yard->sidingKey, number, kind);
  return *out4 != 0 ? 1 : 0;
}

int32_t rpcshipSetYardData(const char* key, int32_t count, const int32_t* keys) {
  TDescrShipYard* yard = Yard(key);
  if (!yard || count <= 0 || !keys) return 0;
  StartWork(*yard, Keys(count, keys));
  return 1;
}

// Unlike in rpcshipSetYardData, an empty selection is not refused here: a count of 0 or null keys
// reaches PlanSide as an empty vector, and its answer is returned as it is.
int32_t rpcshipSetFrontData(const char* key, int32_t side, int32_t count, const int32_t* keys) {
  TDescrShipYard* yard = Yard(key);
  if (!yard) return 0;
  return PlanSide(*yard, Keys(count, keys), side);
}

int32_t rpcshipNotify(const char* key) {
  TDescrShipYard* yard = Yard(key);
  if (!yard) return 0;
  // The journal entry is written by the callback handed to the queue, so the answer 1 says only
  // that the event was handed over.
  TQueueQuery::Instance().Add(
      1,
      [](TQueueValue value) {
        YardOf(value).JournalEvent("Уведомление о предстоящей маневровой работе.", nullptr, 1, true);
      },
      ValueOf(yard), 1);
  return 1;
}

int32_t rpcshipCheck(const char* key) {
  TDescrShipYard* yard = Yard(key);
  return yard && WorkingFront(*yard) != 0 ? 1 : 0;
}

int32_t rpcshipWorkStart(const char* key, int32_t count, int32_t* times) {
  TDescrShipYard* yard = Yard(key);
  if (!yard || !times || count != static_cast<int32_t>(yard->fronts.size())) return 0;
  // Served and planned fronts are copied before PauseWork gets the yard, so the answers describe
  // the work as it stood before the pause.
  const std::vector<int32_t> served = yard->servedFronts;
  std::vector<int32_t> planned;
  for (const auto& [front, steps] : yard->plan) planned.push_back(front);
  PauseWork(*yard);
  // Fronts count from 1, the slots of times from 0. With three fronts, front 1 served and front 2
  // planned, times[0] becomes -1, times[1] the work time of front 2, and times[2] keeps the
  // caller's value.
  for (int32_t front = 1; front <= count; ++front) {
    if (std::find(served.begin(), served.end(), front) != served.end())
      times[front - 1] = -1;
    else if (std::find(planned.begin(), planned.end(), front) != planned.end())
      times[front - 1] = FrontWorkTime(*yard, front);
  }
  return 1;
}

int32_t rpcshipGetState(const char* key) {
  TDescrShipYard* yard = Yard(key);
  if (!yard) return 0;
  yard->RefreshTracks();
  return yard->ShipYardWithoutLocomotive() ? 0 : 1;
}

int32_t rpcshipTaskUpdate(const char* key) {
  // An unknown yard is passed over in silence and still answers 1.
  if (TDescrShipYard* yard = Yard(key)) ContinueWork(*yard);
  return 1;
}

int32_t rpcshipEscWork(const char* key) {
  if (TDescrShipYard* yard = Yard(key)) CancelWork(*yard);
  return 1;
}

int32_t rpcshipMessage(const char* key, int32_t front) {
  TDescrShipYard* yard = Yard(key);
  TShippingFront* found = yard ? yard->FindFront(front) : nullptr;
  if (!found) return 0;
  // The queued value is the front itself, not its yard, so it must not be read back with YardOf.
  TQueueQuery::Instance().Add(
      1, [](TQueueValue value) { reinterpret_cast<TShippingFront*>(value)->SendCompletionMessage(); },
      reinterpret_cast<TQueueValue>(found), 1);
  return 1;
}

int32_t rpcshipOut(const char* key) {
  TDescrShipYard* yard = Yard(key);
  if (!yard) return 0;
  TQueueQuery::Instance().Add(
      1, [](TQueueValue value) { YardOf(value).LeaveToStation(); }, ValueOf(yard), 1);
  return 1;
}
