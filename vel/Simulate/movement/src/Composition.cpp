/*
 * Finds free train numbers, joins the consists of two trains, and checks and announces cuts
 * between members. Members belong to their unit through WL_SET, and the store works on a current
 * owner, member and record that its calls move, so the order of calls in MergeTrains matters. Cuts
 * are named by the member behind them, which makes the first member of a unit no valid place for
 * one.
 */
#include "movement/Composition.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "Layout/LayoutTrains.h"
#include "UnitStore.h"
#include "movement/CPe.h"
#include "movement/CarViews.h"
#include "movement/MovementCycle.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {

bool NumberCarried(int32_t number) {
  CPe unit;
  return unit.FindByNumber(number);
}

}  // namespace

// Returns the first number in random order that no unit carries, or 0 when all are taken, so
// callers must test for 0 before using it.
int32_t RandomFreeTrainNumber() {
  // A shuffled range instead of repeated draws: a full range ends the
  // search after one look at each number.
  std::vector<int32_t> order(static_cast<size_t>(kHighestFreeTrainNumber - kLowestFreeTrainNumber + 1));
  std::iota(order.begin(), order.end(), kLowestFreeTrainNumber);
  std::mt19937 draw(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::shuffle(order.begin(), order.end(), draw);
  for (const int32_t n : order)
    if (!NumberCarried(n)) return n;
  LogError("Нет свободного номера поезда от %d до %d", static_cast<int>(kLowestFreeTrainNumber),
           static_cast<int>(kHighestFreeTrainNumber));
  return 0;
}

bool MergeTrains(recstore::DbAddr first, recstore::DbAddr second) {
  if (static_cast<int32_t>(first) <= 0 || static_cast<int32_t>(second) <= 0 || first == second) return false;
  recstore::PeRec a{}, b{};
  if (!ReadUnitRecord(first, a) || !ReadUnitRecord(second, b)) return false;
  // Only the first record receives the summed length, mass and shoe count; the second keeps its
  // own figures and is not deleted here.
  a.LEN_PE = static_cast<int16_t>(a.LEN_PE + b.LEN_PE);
  a.MASSA_PE = static_cast<int16_t>(a.MASSA_PE + b.MASSA_PE);
  a.DRAGS_COUNT_PE = static_cast<decltype(a.DRAGS_COUNT_PE)>(a.DRAGS_COUNT_PE + b.DRAGS_COUNT_PE);
  if (!WriteUnitRecord(first, a)) return false;
  StoreTolerance hold;
  for (;;) {
    // Each pass takes the front member of the second train and hangs it behind the last of the
    // first, so the order is kept: A B and C D become A B C, then A B C D. Owner and member are
    // selected anew because every pass moves the store's current positions.
    if (recstore::SetCurrentOwner(recstore::WL_SET, second) != recstore::kOk) break;
    if (recstore::FirstMember(recstore::WL_SET) != recstore::kOk) break;  // no member left
    recstore::DbAddr member = 0;
    if (recstore::GetCurrentMember(recstore::WL_SET, &member) != recstore::kOk) break;
    if (recstore::SetCurrentRecord(member) != recstore::kOk || recstore::Disconnect(recstore::WL_SET) != recstore::kOk) break;
    if (recstore::SetCurrentOwner(recstore::WL_SET, first) != recstore::kOk) break;
    recstore::LastMember(recstore::WL_SET);
    if (recstore::SetCurrentRecord(member) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk) break;
  }
  return true;
}

int32_t CPe::CheckUnitAt(int32_t index) const {
  const std::vector<Member> members = Members();
  // Code 1 answers for a unit with fewer than two members, a missing head or tail section, or an
  // index outside the list; otherwise the securing check supplies the code.
  if (members.size() < 2 || index < 0 || G_PE == 0 || H_PE == 0) return 1;
  if (static_cast<size_t>(index) >= members.size()) return 1;
  return UncouplingSecuringCode(*this, members[static_cast<size_t>(index)].address);
}

void CPe::ReportUncoupling(recstore::DbAddr unit) const {
  if (!Bound() || unit == 0) return;
  const std::vector<Member> members = Members();
  const auto at = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.address == unit; });
  // A cut needs a member on both sides, so an unknown member or the first one sends nothing to the
  // layout.
  if (at == members.end() || at == members.begin()) return;
  const std::unique_ptr<CBaseCar> before = MakeCarView(std::prev(at)->address);
  const std::unique_ptr<CBaseCar> cut = MakeCarView(unit);
  if (!before || !cut) return;
  // The rear coupler of the member before the cut and the front one of the
  // member at it open together.
  CouplerSwitch rear{}, front{};
  before->CouplerCommand(rear, false);
  cut->CouplerCommand(front, true);
  const LayoutUncouplePair pair{rear.address, rear.function, front.address, front.function};
  LayoutUncouple(&pair);
}
