/*
 * Plans and runs the shunting of wagons between a yard's fronts and its exhibit tracks. PlanSide
 * turns a selection into steps grouped by front number in yard.plan; StartWork marks the wagons
 * and queues a task for the first front. When that task fires, CompleteFrontWork pops the front,
 * moves its wagons and queues the next, until the plan is empty. The first plan entry is therefore
 * the front in work, and pausing, resuming and time queries rely on that. Tasks carry the yard's
 * address as their value, so a yard must stay in place while one is queued.
 */
#include "TrnYards/ShuntingWork.h"

#include <algorithm>
#include <map>
#include <set>

#include "Simulate/TQueueQuery.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

namespace {

void FrontWorkTask(TQueueValue value) { CompleteFrontWork(*reinterpret_cast<TDescrShipYard*>(value)); }

void CancelNoticeTask(TQueueValue value) { SendSidingMessage(reinterpret_cast<const TDescrShipYard*>(value), 5, 0); }

void StartNoticeTask(TQueueValue value) {
  auto& yard = *reinterpret_cast<TDescrShipYard*>(value);
  // Mode 3 also stores the plan's wagons in yard.workWagons, from which later journal entries take
  // their list, so it has to run while the plan still holds them all.
  std::vector<int32_t> wagons = WorkWagonList(yard, 3);
  yard.JournalEvent("Начало маневровой работы", &wagons, 3, true);
  SendSidingMessage(&yard, 3, 0);
}

TQueueValue ValueOf(const TDescrShipYard& yard) { return reinterpret_cast<TQueueValue>(&yard); }

// Callback and value are matched together, so another yard's front work stays queued. With nothing
// queued this does nothing.
void RemoveFrontWork(TDescrShipYard& yard) {
  if (QueueTask* task = TQueueQuery::Instance().FindByCallback(FrontWorkTask, ValueOf(yard)))
    TQueueQuery::Instance().Remove(task->id);
}

// The wagons of one track in the order of their positions.
void SortByPosition(std::vector<PnpWagon>& wagons) {
  std::stable_sort(wagons.begin(), wagons.end(), [](const PnpWagon& a, const PnpWagon& b) {
    return qz::Value(a.record.NPP_WAG) < qz::Value(b.record.NPP_WAG);
  });
}

void MarkSelection(TDescrShipYard& yard, int32_t side, const std::vector<int32_t>& selection) {
  const std::set<int32_t> chosen(selection.begin(), selection.end());
  auto mark = [&](TPathYard& track) {
    track.Reload();
    // Wagons outside the selection are reset to 0, so marks of an earlier choice do not linger and
    // count as departures in PlanSide.
    for (PnpWagon& wagon : track.wagons) wagon.SetMarkAndTime(chosen.count(wagon.address) ? 1 : 0, 0);
  };
  if (side != kSideExhibit)
    for (auto& [number, front] : yard.fronts) mark(front);
  if (side != kSideFronts)
    for (auto& [number, track] : yard.exhibitTracks) mark(track);
}

}  // namespace

// ---------------------------------------------------------------- plan

void AddPlanStep(WorkPlan& plan, int32_t front, int32_t kind, const std::vector<int32_t>& units) {
  // Leaving before plan[front] is touched keeps fronts without steps out of the plan, so a result
  // of 0 from PlanFirstEntry means an empty plan.
  if (units.empty()) return;
  plan[front].push_back(PlanStep{kind, units});
}

void MergePlan(WorkPlan& into, const WorkPlan& from) {
  for (const auto& [front, steps] : from)
    for (const PlanStep& step : steps) AddPlanStep(into, front, step.kind, step.units);
}

// Returns the number of steps, not of wagons, and joins the units of all steps in step order:
// steps {11, 12} and {15} give 2 and the units 11, 12, 15. On an empty plan it returns 0 and
// leaves both outputs as they were.
int32_t PlanFirstEntry(const WorkPlan& plan, int32_t* front, std::vector<int32_t>* units) {
  if (plan.empty()) return 0;
  const auto& [number, steps] = *plan.begin();
  if (front) *front = number;
  if (units) {
    units->clear();
    for (const PlanStep& step : steps) units->insert(units->end(), step.units.begin(), step.units.end());
  }
  return static_cast<int32_t>(steps.size());
}

int32_t PopPlanEntry(WorkPlan& plan, int32_t* front, std::vector<int32_t>* units) {
  const int32_t steps = PlanFirstEntry(plan, front, units);
  if (!plan.empty()) plan.erase(plan.begin());
  return steps;
}

// Front -1 stands for all fronts, here and in PlanWagons.
int32_t CountPlanSteps(const WorkPlan& plan, int32_t front) {
  int32_t steps = 0;
  for (const auto& [number, entry] : plan)
    if (front == -1 || number == front) steps += static_cast<int32_t>(entry.size());
  return steps;
}

std::vector<int32_t> PlanWagons(const WorkPlan& plan, int32_t front) {
  std::vector<int32_t> units;
  for (const auto& [number, entry] : plan)
    if (front == -1 || number == front)
      for (const PlanStep& step : entry) units.insert(units.end(), step.units.begin(), step.units.end());
  return units;
}

// ---------------------------------------------------------------- work

bool SelectionBelongsToYard(TDescrShipYard& yard, const std::vector<int32_t>& selection) {
  std::set<int32_t> members;
  yard.RefreshTracks();
  for (const auto& [number, front] : yard.fronts)
    for (const PnpWagon& wagon : front.wagons) members.insert(wagon.address);
  for (const auto& [number, track] : yard.exhibitTracks)
    for (const PnpWagon& wagon : track.wagons) members.insert(wagon.address);
  // A selection longer than the membership must hold a foreign or repeated key.
  if (selection.size() > members.size()) return false;
  std::set<int32_t> seen;
  // A repeated key is refused too, as PlanSide would count that wagon twice against the capacity.
  // An empty selection passes.
  for (int32_t key : selection)
    if (!members.count(key) || !seen.insert(key).second) return false;
  return true;
}

// Cuts the units into steps, each a run of wagons at adjacent positions of one track with one
// destination. Wagons leaving a front become kind 1 under that front's number, wagons from an
// exhibit track kind 2 under the number of the front they go to. Positions 1, 2 and 4 of a front
// with one target give two steps, 1-2 and 4. On failure the plan may already hold some steps.
bool BuildPlan(TDescrShipYard& yard, const std::vector<int32_t>& units, WorkPlan& plan) {
  std::map<int32_t, std::vector<PnpWagon>> groups;
  for (int32_t key : units) {
    PnpWagon wagon(key);
    if (!wagon.Valid()) return false;
    groups[wagon.Owner()].push_back(wagon);
  }
  for (auto& [owner, wagons] : groups) {
    // The selection comes in any order, while the test for adjacency below needs rising positions.
    SortByPosition(wagons);
    TShippingFront* front = yard.FindFrontByConsist(owner);
    const bool exhibit = yard.FindExhibitTrackByConsist(owner) != nullptr;
    if (!front && !exhibit) {
      LogError("ПНП \"%s\": вагон по адресу %d стоит не на пути грузового двора", yard.name.c_str(),
               wagons.front().address);
      return false;
    }
    std::vector<int32_t> run;
    int32_t runFront = 0, runTarget = 0, previous = 0;
    auto close = [&] {
      if (!run.empty()) AddPlanStep(plan, front ? front->number : runFront, front ? 1 : 2, run);
      run.clear();
    };
    for (const PnpWagon& wagon : wagons) {
      const int32_t position = qz::Value(wagon.record.NPP_WAG);
      int32_t targetFront = 0;
      if (!front) {
        const TShippingFront* to = yard.FindFrontByConsist(wagon.Target());
        if (!to) {
          LogError("ПНП \"%s\": цель вагона по адресу %d не фронт", yard.name.c_str(), wagon.address);
          return false;
        }
        targetFront = to->number;
      }
      const bool continues = !run.empty() && position == previous + 1 &&
                             (front ? wagon.Target() == runTarget : targetFront == runFront);
      if (!continues) {
        // The finished run is filed under the old runFront, so it is closed before that is
        // overwritten.
        close();
        runFront = targetFront;
        runTarget = wagon.Target();
      }
      run.push_back(wagon.address);
      previous = position;
    }
    // The last run has no following wagon to close it.
    close();
  }
  return true;
}

// Returns the planned duration in seconds, or 0 when the selection is refused. An empty selection
// also gives 0, yet it passes the checks and so removes the steps and marks of its side.
int32_t PlanSide(TDescrShipYard& yard, const std::vector<int32_t>& selection, int32_t side) {
  if (side < kSideBoth || side > kSideExhibit || !SelectionBelongsToYard(yard, selection)) return 0;
  // Targets: a front's wagon goes to exhibit track 0, an exhibit wagon to
  // the first front of its type.
  const TExhibitPath* exhibit = yard.FindExhibitTrack(0);
  std::map<int32_t, int32_t> arrivals, departures;
  for (int32_t key : selection) {
    PnpWagon wagon(key);
    const int32_t owner = wagon.Owner();
    int32_t target = 0;
    if (yard.FindFrontByConsist(owner)) {
      if (!exhibit) return 0;
      target = exhibit->record;
    } else {
      const std::vector<TShippingFront*> fronts = yard.FrontsForWagonType(wagon.WagonType());
      if (fronts.empty()) return 0;
      target = fronts.front()->record;
    }
    // BuildPlan opens the wagons anew by address and reads these targets, so they have to be set
    // before it runs.
    wagon.SetTarget(target);
    ++arrivals[target];
    ++departures[owner];
  }
  std::set<int32_t> tracks;
  for (const auto& [track, count] : arrivals) tracks.insert(track);
  for (const auto& [track, count] : departures) tracks.insert(track);
  for (int32_t record : tracks) {
    TPathYard* track = yard.FindFrontByConsist(record);
    if (!track) track = yard.FindExhibitTrackByConsist(record);
    if (!track) return 0;
    track->Reload();
    // A track that only loses wagons starts from 0 arrivals. Wagons with mark 1 count as leaving:
    // with 4 arriving and 8 standing, 3 of them marked, the load is 4 + 5 = 9 and fits a capacity
    // of 10.
    int32_t load = arrivals[record];
    for (const PnpWagon& wagon : track->wagons)
      if (wagon.Mark() != 1) ++load;
    if (load > track->capacity) return 0;
  }
  // Built apart from yard.plan, so that a failure in BuildPlan leaves the stored plan as it was.
  WorkPlan steps;
  if (!BuildPlan(yard, selection, steps)) return 0;
  if (side == kSideBoth) {
    yard.plan.clear();
  } else {
    // Step kinds share their values with the sides, so only this side's steps are replaced. A
    // front left without steps is erased, otherwise it would read as an empty plan once it came
    // first.
    for (auto it = yard.plan.begin(); it != yard.plan.end();) {
      auto& entry = it->second;
      entry.erase(std::remove_if(entry.begin(), entry.end(), [side](const PlanStep& s) { return s.kind == side; }),
                  entry.end());
      it = entry.empty() ? yard.plan.erase(it) : std::next(it);
    }
  }
  MergePlan(yard.plan, steps);
  MarkSelection(yard, side, selection);
  return CountPlanSteps(steps, -1) * kPlanStepSeconds;
}

bool StartWork(TDescrShipYard& yard, const std::vector<int32_t>& selection) {
  if (PlanSide(yard, selection, kSideBoth) == 0) return false;
  TQueueQuery::Instance().Add(1, StartNoticeTask, ValueOf(yard), 1);
  yard.servedFronts.clear();
  // All planned wagons get mark 2 without an end time; ScheduleWagons then gives one to the first
  // front's wagons alone.
  for (int32_t unit : PlanWagons(yard.plan, -1)) PnpWagon(unit).SetMarkAndTime(2, 0);
  const int32_t steps = PlanFirstEntry(yard.plan, nullptr, nullptr);
  ScheduleWagons(yard, TQueueQuery::Now() + steps * kPlanStepSeconds);
  QueueFrontWork(yard, steps * kPlanStepSeconds);
  return true;
}

// The wagons of an entry share one end time, which lets ContinueWork and FrontWorkTime read it
// from the first of them.
void ScheduleWagons(TDescrShipYard& yard, int32_t time) {
  std::vector<int32_t> units;
  PlanFirstEntry(yard.plan, nullptr, &units);
  for (int32_t unit : units) PnpWagon(unit).SetMarkAndTime(2, time);
}

// The delay is raised to at least 1 second, also when ContinueWork passes a remainder of 0.
void QueueFrontWork(TDescrShipYard& yard, int32_t seconds) {
  TQueueQuery::Instance().Add(std::max<int32_t>(1, seconds), FrontWorkTask, ValueOf(yard), 1);
}

bool FrontWorkPending(const TDescrShipYard& yard) {
  return TQueueQuery::Instance().FindByCallback(FrontWorkTask, ValueOf(yard)) != nullptr;
}

void CompleteFrontWork(TDescrShipYard& yard) {
  int32_t number = 0;
  std::vector<int32_t> units;
  if (PopPlanEntry(yard.plan, &number, &units) == 0 || units.empty()) {
    LogError("ПНП \"%s\": окончание работы на фронте без плана", yard.name.c_str());
    return;
  }
  yard.servedFronts.push_back(number);
  for (int32_t unit : units) PnpWagon(unit).MoveToTarget();
  // The ready count sent below has to see the wagons on their new tracks.
  yard.RefreshTracks();
  SendSidingMessage(&yard, 4, number);
  SendSidingMessage(&yard, 6, yard.ReadyWagonCount());
  // The finished entry is already popped, so the first one is now the next front.
  if (const int32_t steps = PlanFirstEntry(yard.plan, nullptr, nullptr); steps > 0) {
    ScheduleWagons(yard, TQueueQuery::Now() + steps * kPlanStepSeconds);
    QueueFrontWork(yard, steps * kPlanStepSeconds);
  } else {
    SendSidingMessage(&yard, 5, -1);
    std::vector<int32_t> wagons = WorkWagonList(yard, 4);
    yard.AddEntry("Конец маневровой работы", WagonSummaryText(&wagons), 4);
    yard.CountEvent(&wagons, 4);
    SendSidingMessage(&yard, 7, -1);
  }
  // Reached after either branch, so the last front also gets its cargo entry when it is busy.
  if (TShippingFront* front = yard.FindFront(number)) {
    front->Reload();
    if (front->IsBusy()) {
      yard.AddEntry("Начало грузовых операций на фронте\"" + front->Title() + "\"", WagonSummaryText(&units), 7);
      yard.CountEvent(&units, 7);
      SendSidingMessage(&yard, 7, -1);
    }
  }
}

void PauseWork(TDescrShipYard& yard) {
  // A queued task would finish the front during the pause, and FrontWorkPending tells running from
  // paused by that task.
  RemoveFrontWork(yard);
  std::vector<int32_t> wagons = WorkWagonList(yard, 6);
  yard.JournalEvent("Остановка маневровой работы", &wagons, 6, false);
  std::vector<int32_t> units;
  PlanFirstEntry(yard.plan, nullptr, &units);
  for (int32_t unit : units) PnpWagon(unit).EndTimeToRemaining();
}

void ContinueWork(TDescrShipYard& yard) {
  std::vector<int32_t> wagons = WorkWagonList(yard, 6);
  yard.JournalEvent("Продолжение маневровой работы", &wagons, 6, false);
  std::vector<int32_t> units;
  if (PlanFirstEntry(yard.plan, nullptr, &units) == 0 || units.empty()) return;
  // Read before the conversion, while the field still holds seconds left. Work due at 1000 and
  // paused at 940 holds 60; continued at 2000 it is due at 2060 and the task is queued for 60
  // seconds.
  const int32_t remaining = PnpWagon(units.front()).EndTime();
  for (int32_t unit : units) PnpWagon(unit).EndTimeToAbsolute();
  QueueFrontWork(yard, remaining);
}

void CancelWork(TDescrShipYard& yard) {
  std::vector<int32_t> wagons = WorkWagonList(yard, 4);
  yard.JournalEvent("Отмена маневровой работы", &wagons, 4, false);
  std::vector<int32_t> units;
  // Popping to the end clears the task of each planned wagon and leaves the plan empty.
  while (PopPlanEntry(yard.plan, nullptr, &units) > 0)
    for (int32_t unit : units) PnpWagon(unit).ClearTask();
  RemoveFrontWork(yard);
  TQueueQuery::Instance().Add(1, CancelNoticeTask, ValueOf(yard), 1);
}

// For a front that is not first this is the duration of its own steps, without the wait for the
// fronts ahead of it; a front outside the plan gives 0.
int32_t FrontWorkTime(TDescrShipYard& yard, int32_t front) {
  int32_t first = 0;
  std::vector<int32_t> units;
  if (PlanFirstEntry(yard.plan, &first, &units) == 0) return 0;
  if (front != first) return CountPlanSteps(yard.plan, front) * kPlanStepSeconds;
  if (units.empty()) return 0;
  const int32_t time = PnpWagon(units.front()).EndTime();
  // A paused work holds remaining seconds; a running one (its task queued)
  // the absolute second, told as the seconds still to go.
  if (FrontWorkPending(yard)) return std::max<int32_t>(0, time - TQueueQuery::Now());
  return time;
}

int32_t WorkingFront(TDescrShipYard& yard) {
  int32_t front = 0;
  std::vector<int32_t> units;
  if (PlanFirstEntry(yard.plan, &front, &units) == 0 || units.empty()) return 0;
  // A plan that is only chosen carries mark 1, so it yields 0 until StartWork sets 2.
  return PnpWagon(units.front()).Mark() == 2 ? front : 0;
}

// Mode 3 stores the plan's wagons and returns them, mode 6 returns the stored list unchanged, and
// mode 4 hands it over and leaves it empty, so a second call with 4 gets nothing. Other modes give
// an empty list.
std::vector<int32_t> WorkWagonList(TDescrShipYard& yard, int32_t mode) {
  switch (mode) {
    case 3:
      yard.workWagons = PlanWagons(yard.plan, -1);
      return yard.workWagons;
    case 4: {
      std::vector<int32_t> wagons;
      wagons.swap(yard.workWagons);
      return wagons;
    }
    case 6: return yard.workWagons;
    default: return {};
  }
}
